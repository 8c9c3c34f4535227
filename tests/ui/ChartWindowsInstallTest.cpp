#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <gtest/gtest.h>

#include "ChartsFixture.h"
#include "Screenshots.h"
#include "ScriptedMessages.h"
#include "TempDir.h"
#include "app/CDaoViewDoc.h"
#include "reports/PageHistory.h"
#include "store/Calendar.h"
#include "store/DBInterface.h"
#include "ui/CChartViewer.h"
#include "ui/CDaoListView.h"
#include "ui/CHMXChart.h"
#include "ui/CHMXChart2.h"
#include "ui/ChartWindowsInstall.h"
#include "ui/ReportListModel.h"

namespace quarn {
namespace {

using test::Charts;
using namespace test; // the fixture's column codes

TEST_F(Charts, PeriodChartOfHourlyAndDailyReports) {
    CDaoListView view(doc);
    InstallChartWindows(view, doc, hooks);
    doc.currentReportId = 5;
    view.ShowReport(5);
    PressKey(view, Qt::Key_F8);
    ASSERT_EQ(titles, (std::vector<std::string>{"Chart -Traffic by Periods"}));
    EXPECT_EQ(pictures, (std::vector<bool>{true}));
    EXPECT_FALSE(std::filesystem::exists(doc.GetDataFolder() / kPeriodChartPicture)) << "deleted once shown";

    doc.currentReportId = 4;
    view.ShowReport(4);
    PressKey(view, Qt::Key_F8);
    ASSERT_EQ(titles.size(), 2u);
    EXPECT_EQ(titles[1], "Historical Chart");
    EXPECT_EQ(hotSpots, 3u * 30u);

    // A report of neither kind: nothing.
    doc.currentReportId = 21;
    PressKey(view, Qt::Key_F8);
    EXPECT_EQ(titles.size(), 2u);
    EXPECT_TRUE(messages.shown().empty());
}

TEST_F(Charts, PagesChartOfARowAndNothingForARowWithoutData) {
    {
        DBInterface db;
        ASSERT_EQ(db.openDatabase(doc.resultStorePath), 0);
        const FieldList fields{PrimaryKeyField(), FieldDescriptor(FT_TEXT, 16, "KEY"),
                               FieldDescriptor(FT_NUMERIC, 4, "NB_PAGES"), FieldDescriptor(FT_NUMERIC, 4, "NB_USERS")};
        ASSERT_EQ(db.createTable(doc.resultStorePath, "F_AVG_NB_PAGES_PER_VIS_VALUES", fields), 0);
        DBResultSet set(fields);
        const std::vector<unsigned char> zero(static_cast<std::size_t>(set.getRecordSize()), 0);
        const std::pair<int, int> pairs[] = {{1, 5}, {2, 3}, {6, 1}};
        for (std::size_t i = 0; i < 3; ++i) set.appendValues(zero.data());
        set.moveFirst();
        std::int32_t key = 0;
        for (const auto& [pages, users] : pairs) {
            set.setLong(0, ++key);
            set.setText(1, PagesChartKey(4, 2));
            set.setLong(2, pages);
            set.setLong(3, users);
            set.moveNext();
        }
        ASSERT_EQ(db.insertRecords(doc.resultStorePath, "F_AVG_NB_PAGES_PER_VIS_VALUES", set), 0);
        ASSERT_EQ(db.createIndex(doc.resultStorePath, "F_AVG_NB_PAGES_PER_VIS_VALUES", 1, true, true), 0);
        db.closeDatabase(doc.resultStorePath);
    }
    doc.currentReportId = 4;
    ListViewRow row(4, 0);
    row.primaryKey = 2;
    row.SetCell("2008/1/2", 0);
    RowActionRequest request;
    request.shownReport = 4;
    request.rows = {&row};
    request.column = 1;
    ShowDistributionChart(doc, request, hooks);
    ASSERT_EQ(titles, (std::vector<std::string>{"Chart -Nb of Pages Visited Afterward"}));
    EXPECT_EQ(pictures, (std::vector<bool>{true}));
    EXPECT_TRUE(std::filesystem::exists(doc.GetDataFolder() / kRowChartPicture)) << "the row chart stays";

    row.primaryKey = 3; // no distribution stored
    ShowDistributionChart(doc, request, hooks);
    // The average session time column: no click-path store, no chart.
    Def(4).columns.push_back({kTimeCode, "Avg Time"});
    request.column = 4;
    ShowDistributionChart(doc, request, hooks);
    EXPECT_EQ(titles.size(), 1u);
    EXPECT_TRUE(messages.shown().empty());
}

TEST_F(Charts, ReferrerHistoryOfAPageBehindItsAlias) {
    std::tm date{};
    date.tm_year = 108;
    date.tm_mday = 20;
    const std::int32_t first = DateToSeconds(date);
    PageHistoryMap inbound, outbound;
    for (int d = 0; d < 10; ++d) {
        PageDayCounts& day = inbound[7][first + d * kSecondsPerDay];
        day.count = 20 + d;
        day.keys = {{3, 5 + d % 3}, {static_cast<std::int32_t>(kOutsideReferrerKeyBit | 1u), 8}};
        outbound[7][first + d * kSecondsPerDay].keys = {{3, 2 + d % 4}};
    }
    const auto folder = doc.cumulativeStorePath.parent_path();
    ASSERT_TRUE(WritePageHistoryFile(folder / kPagesInboundsFileName, inbound, first + 9 * kSecondsPerDay));
    ASSERT_TRUE(WritePageHistoryFile(folder / kPagesOutboundsFileName, outbound, first + 9 * kSecondsPerDay));
    doc.pageNameToId = {{"/real.html", 7}, {"/other.html", 3}};
    doc.pageIdToName = {{7, "/real.html"}, {3, "/other.html"}};
    doc.inboundBlockOffsets = IndexPageHistoryFile(folder / kPagesInboundsFileName);
    doc.outboundBlockOffsets = IndexPageHistoryFile(folder / kPagesOutboundsFileName);

    std::vector<std::string> seen;
    hooks.run = [&](QDialog& window) {
        auto& chart = dynamic_cast<CHMXChart2&>(window);
        seen.push_back(chart.Model().title);
        seen.push_back(chart.Model().curveNames[1]);
        EXPECT_EQ(chart.Model().XLabels().size(), 10u);
        EXPECT_EQ(chart.Model().StartDay(), 20);
        EXPECT_EQ(chart.OutboundCount(), 1);
    };
    ListViewRow row(3, 0);
    row.SetCell("/real.html", 0);
    row.SetShownText("Home page", 0);
    RowActionRequest request;
    request.shownReport = 6;
    request.rows = {&row};
    CDaoListView view(doc);
    InstallChartWindows(view, doc, hooks);
    ASSERT_TRUE(view.Handlers().Installed(RowAction::ReferrerHistory));
    view.Handlers().Run({6, {RowAction::ReferrerHistory}, {&row}});
    EXPECT_EQ(seen, (std::vector<std::string>{"Inbound clicks to /real.html", "1 (32.65 %)"}));

    ListViewRow unknown(3, 0);
    unknown.SetCell("/none.html", 0);
    view.Handlers().Run({6, {RowAction::ReferrerHistory}, {&unknown}});
    EXPECT_EQ(seen.size(), 2u);
}

} // namespace
} // namespace quarn
