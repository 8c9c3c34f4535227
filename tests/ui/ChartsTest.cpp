#include <QApplication>
#include <QClipboard>
#include <QColorDialog>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "ChartsFixture.h"
#include "Screenshots.h"
#include "TempDir.h"
#include "output/RowCharts.h"
#include "ui/CChartViewer.h"
#include "ui/CHMXChart.h"
#include "ui/CHMXChart2.h"
#include "ui/HistoryChartWindow.h"
#include "util/SiteContext.h"

namespace quarn {
namespace {

using test::Charts;
using test::SaveScreenshot;

// A history of `days` days from 30 January 2008 with one curve per name, scaled to 0..100.
DailyHistoryChart History(int days, const std::vector<std::string>& names, bool zeros = false) {
    DailyHistoryChart chart;
    chart.drawable = true;
    chart.startYear = 2008;
    chart.startMonth = 1;
    chart.startDay = 30;
    chart.title = "Visits per Page:/index.html";
    for (std::size_t c = 0; c < names.size(); ++c) {
        HistoryDataset data;
        data.label = names[c];
        for (int d = 0; d < days; ++d)
            data.values.push_back(zeros ? 0.0
                                        : 50.0 + 45.0 * std::sin(d * 0.4 + static_cast<double>(c) * 1.3));
        chart.datasets.push_back(std::move(data));
    }
    for (int d = 0; d < days; ++d) {
        chart.xLabels.push_back(std::to_string(d));
        chart.dayClickPathIds.push_back({100 + d, 200 + d});
    }
    return chart;
}

void Activate(QComboBox& selector, int position) {
    selector.setCurrentIndex(position);
    emit selector.activated(position);
}

QPoint CentreOf(const ChartHotSpot& spot) {
    return {(spot.rect.left + spot.rect.right) / 2, (spot.rect.top + spot.rect.bottom) / 2};
}

TEST_F(Charts, ChartWindowDrawsCurvesAndOpensThePointsVisitors) {
    std::uint32_t background = kDefaultChartBackground;
    auto window = MakeHistoryChartWindow(
        History(30, {"Nb Hits (including images): max=90, min =2", "Nb Visits: max=30, min =1", "Nb Pages"}),
        &background);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    ASSERT_EQ(window->Selector()->count(), 4);
    EXPECT_EQ(window->Selector()->itemText(1), "Nb Hits (including images)");
    window->Render();
    EXPECT_EQ(window->HotSpots().size(), 90u);
    SaveScreenshot(*window, "chart-window");
    EXPECT_GE(window->width(), 300);
    EXPECT_GE(window->height(), 200);

    std::vector<std::int32_t> opened;
    window->onPointDetails = [&](const std::vector<std::int32_t>& visitors, const std::string&) {
        opened = visitors;
    };
    const ChartHotSpot spot = window->HotSpots()[4];
    QTest::mouseClick(window->ChartArea(), Qt::LeftButton, Qt::NoModifier, CentreOf(spot));
    EXPECT_EQ(opened, (std::vector<std::int32_t>{100 + spot.point, 200 + spot.point}));
    opened.clear();
    QTest::mouseClick(window->ChartArea(), Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
    EXPECT_TRUE(opened.empty());

    // The background colour goes back into the document's colour.
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->setCurrentColor(QColor(10, 20, 30));
        dialog->accept();
    });
    window->BackgroundButton()->click();
    EXPECT_EQ(background, ChartRgb(10, 20, 30));
    EXPECT_EQ(window->Model().background, ChartRgb(10, 20, 30));

    test::TempDir dir;
    const auto bmp = dir / "Chart.bmp";
    ASSERT_TRUE(window->SaveBitmapFile(bmp));
    QFile file(QString::fromStdString(bmp.string()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.read(2), QByteArray("BM"));
    const QImage saved(QString::fromStdString(bmp.string()));
    EXPECT_EQ(saved.size(), window->ChartArea()->size());
    EXPECT_EQ(saved.pixelColor(1, 1), QColor(10, 20, 30));
    EXPECT_FALSE(window->SaveBitmapFile(dir / "no-such-folder" / "Chart.bmp"));

    // "Copy to File" asks for the name, "Chart" with the bitmap ending by default.
    const auto chosen = dir / "chosen";
    QTimer::singleShot(0, [&chosen] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->defaultSuffix(), "bmp");
        dialog->selectFile(QString::fromStdString(chosen.string()));
        static_cast<QDialog*>(dialog)->accept();
    });
    window->SaveButton()->click();
    EXPECT_TRUE(std::filesystem::exists(dir / "chosen.bmp"));

    window->CopyToClipboard();
    const QImage copied = QApplication::clipboard()->image();
    EXPECT_EQ(copied.size(), window->ChartArea()->size());
}

TEST_F(Charts, CurveSelectorKeepsPreviousCurvesOnYes) {
    std::uint32_t background = kDefaultChartBackground;
    auto window = MakeHistoryChartWindow(History(12, {"Hits: max=9", "Visits", "Pages"}), &background);
    std::vector<std::string> questions;
    bool answer = true;
    window->ask = [&](const std::string& text) {
        questions.push_back(text);
        return answer;
    };
    Activate(*window->Selector(), 2);
    EXPECT_EQ(window->Model().DrawnCurves(), (std::vector<int>{1}));
    EXPECT_TRUE(questions.empty());
    Activate(*window->Selector(), 1);
    EXPECT_EQ(questions, (std::vector<std::string>{"Keep previous curve:Visits on the same graph?"}));
    EXPECT_EQ(window->Model().DrawnCurves(), (std::vector<int>{0, 1}));
    EXPECT_EQ(window->Model().curves[0].values.size(), 12u);
    EXPECT_EQ(window->Model().curves[2].values.size(), 0u);
    window->Render();
    // Legends in slots 0 and 1: both curves have their hot spots.
    EXPECT_EQ(window->HotSpots().size(), 24u);
    answer = false;
    Activate(*window->Selector(), 3);
    EXPECT_EQ(questions.back(), "Keep previous curves on the same graph?");
    EXPECT_EQ(window->Model().DrawnCurves(), (std::vector<int>{2}));
    Activate(*window->Selector(), 0);
    EXPECT_EQ(window->Model().DrawnCurves(), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(window->Model().curves[2].colour, ChartRgb(255, 20, 147));
}

TEST_F(Charts, OnePointAndZeroCurvesDrawWithoutFault) {
    std::uint32_t background = kDefaultChartBackground;
    auto one = MakeHistoryChartWindow(History(1, {"Hits"}), &background);
    one->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(one.get()));
    one->Render();
    ASSERT_EQ(one->HotSpots().size(), 1u);
    SaveScreenshot(*one, "chart-window-one-point");

    auto zeros = MakeHistoryChartWindow(History(20, {"Hits", "Visits"}, true), &background);
    zeros->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(zeros.get()));
    zeros->Render();
    EXPECT_EQ(zeros->HotSpots().size(), 40u);
    SaveScreenshot(*zeros, "chart-window-zeros");

    auto none = MakeHistoryChartWindow(History(0, {}), &background);
    none->Render();
    EXPECT_TRUE(none->HotSpots().empty());
}

TEST_F(Charts, InboundAndOutboundHistory) {
    CHMXChart2 window;
    const int days = 30;
    std::vector<std::vector<double>> inbound(2), outbound(4);
    for (int d = 0; d < days; ++d) {
        inbound[0].push_back(d == 12 ? 243.7 : 100 + 80 * std::sin(d * 0.3));
        inbound[1].push_back(40 + 30 * std::cos(d * 0.5));
        for (std::size_t k = 0; k < outbound.size(); ++k)
            outbound[k].push_back(10.0 * static_cast<double>(k + 1) + d);
    }
    window.SetHistoryData(inbound, outbound, days);
    window.SetCurveNames({"All referrers (42.00 %)", "google.com (20.00 %)"},
                         {"/a.html", "/b.html", "/c.html", "/d.html"});
    window.inboundTitle = "Inbound clicks to /index.html";
    window.inboundSecondLine = "with its 5 most important referrers";
    window.outboundTitle = "Outbound clicks from /index.html";
    window.outboundSecondLine = "(total may be greater than 100%, see help)";
    window.Model().leftMargin = 20;
    window.Model().SetStartDate(2008, 1, 30);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(window.BackgroundButton(), nullptr);
    ASSERT_EQ(window.Selector()->count(), 2);

    Activate(*window.Selector(), 0);
    EXPECT_EQ(window.Model().RoundedTotal(), 250);
    EXPECT_EQ(window.Model().CurveCount(), 2);
    EXPECT_EQ(window.Model().curveNames[1], "google.com (20.00 %)");
    EXPECT_DOUBLE_EQ(window.Model().curves[0].values[12], 243.7 * 100 / 250);
    EXPECT_EQ(window.Model().title, "Inbound clicks to /index.html");
    std::vector<std::int64_t> labels;
    for (int k = 0; k <= window.Model().YGridLines(); ++k)
        labels.push_back(
            HistoryYLabelValue(k, window.Model().YGridLines(), 0, 100, window.Model().RoundedTotal()));
    EXPECT_EQ(labels, (std::vector<std::int64_t>{0, 25, 50, 75, 100, 125, 150, 175, 200, 225, 250}));
    SaveScreenshot(window, "chart-inbound-outbound");

    // An outbound table larger than the inbound one has a working copy of its own size.
    Activate(*window.Selector(), 1);
    EXPECT_EQ(window.Model().CurveCount(), 4);
    EXPECT_EQ(window.Model().RoundedTotal(), 70); // 40 + 29 = 69
    EXPECT_EQ(window.Model().currentCurveName, "(total may be greater than 100%, see help)");
    window.Render();
    EXPECT_EQ(window.HotSpots().size(), 4u * days);

    CHMXChart2 noOutbound;
    noOutbound.SetHistoryData(inbound, {}, days);
    Activate(*noOutbound.Selector(), 1);
    EXPECT_EQ(noOutbound.Model().CurveCount(), 0);
    noOutbound.Render();
    EXPECT_TRUE(noOutbound.HotSpots().empty());
}

TEST_F(Charts, TitlesAreDecodedUnderTheUnicodeSwitch) {
    const bool before = CurrentSite().unicodeCharset;
    for (const bool unicode : {false, true}) {
        CurrentSite().unicodeCharset = unicode;
        const char* expected = unicode ? "Visits per Page:/\x80uro" : "Visits per Page:/%e2%82%acuro";
        DailyHistoryChart chart = History(5, {"Nb Hits"});
        chart.title = "Visits per Page:/%e2%82%acuro";
        EXPECT_EQ(MakeHistoryChartWindow(chart, nullptr)->Model().title, expected);
        CHMXChart2 window;
        window.inboundTitle = "Inbound clicks to /%e2%82%acuro";
        window.OnSelectDirection(0);
        EXPECT_EQ(window.Model().title, unicode ? "Inbound clicks to /\x80uro" : window.inboundTitle);
    }
    CurrentSite().unicodeCharset = before;
}

TEST_F(Charts, ViewerStretchesRowChartPictures) {
    test::TempDir dir;
    std::string error;
    const auto pages = dir / "pages.gif";
    ASSERT_TRUE(WriteRowChart(MakePagesChart(PagesSample{{1, 40}, {2, 25}, {3, 12}, {5, 9}, {8, 4}, {12, 2}}),
                              pages, error))
        << error;
    CChartViewer pagesViewer(pages);
    EXPECT_TRUE(pagesViewer.HasPicture());
    EXPECT_EQ(pagesViewer.windowTitle(), "Chart -Nb of Pages Visited Afterward");
    pagesViewer.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pagesViewer));
    SaveScreenshot(pagesViewer, "chart-viewer-pages");

    const auto minutes = dir / "minutes.gif";
    const auto chart =
        MakeDurationChart(DurationSample{{20, 45, 70, 90, 130, 200, 260, 400, 610, 900, 1300}, 2});
    ASSERT_TRUE(chart);
    ASSERT_TRUE(WriteRowChart(*chart, minutes, error)) << error;
    CChartViewer minutesViewer(minutes);
    minutesViewer.SetMinutesCaption(true);
    EXPECT_EQ(minutesViewer.windowTitle(), "Chart -Nb of Minutes per Session");
    minutesViewer.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&minutesViewer));
    SaveScreenshot(minutesViewer, "chart-viewer-minutes");

    EXPECT_EQ(CChartViewer(pages, kPeriodChartViewer).windowTitle(), "Chart -Traffic by Periods");
    EXPECT_EQ(CChartViewer(pages, kInboundChartViewer).windowTitle(), "Chart -Nb Hits and Inbound Clicks");
    std::ofstream(dir / "broken.gif") << "not a picture";
    CChartViewer broken(dir / "broken.gif");
    EXPECT_FALSE(broken.HasPicture());
    broken.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&broken));
}

} // namespace
} // namespace quarn
