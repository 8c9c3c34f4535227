#include "output/ChartModel.h"

#include <gtest/gtest.h>

#include "output/TrafficCharts.h"

namespace quarn {
namespace {

const ChartRect kClient{0, 0, 700, 400};

ChartModel WithPoints(int points, int labels) {
    ChartModel model;
    for (int i = 0; i < points; ++i)
        model.AddDatasetValue(0, i % 7 * 10.0);
    for (int i = 0; i < labels; ++i)
        model.SetXLabel(i, std::to_string(i));
    model.SetDatasetLabel(0, "Hits");
    return model;
}

std::vector<int> WrittenIndexes(const ChartModel& model) {
    std::vector<int> indexes;
    for (const ChartLabel& label : model.XLabelTexts(model.CalcLayout(kClient)))
        indexes.push_back(label.index);
    return indexes;
}

TEST(ChartLayout, LabelsAreThinnedByTheirNumber) {
    struct Case {
        int labels;
        int every; // written label distance
    } cases[] = {{12, 1}, {30, 3}, {100, 5}};
    for (const Case& c : cases) {
        const std::vector<int> written = WrittenIndexes(WithPoints(c.labels, c.labels));
        ASSERT_FALSE(written.empty()) << c.labels;
        for (std::size_t i = 0; i < written.size(); ++i)
            EXPECT_EQ(written[i], static_cast<int>(i) * c.every) << c.labels;
        EXPECT_EQ(written.size(), static_cast<std::size_t>((c.labels + c.every - 1) / c.every)) << c.labels;
    }
}

TEST(ChartLayout, LabelsCountDaysAcrossMonthEnds) {
    struct Case {
        int year, month, day;
        std::vector<std::string> texts;
    } cases[] = {
        {2008, 1, 30, {"8/1/30", "8/1/31", "8/2/1"}}, {2008, 2, 28, {"8/2/28", "8/2/29", "8/3/1"}},
        {2009, 2, 27, {"9/2/27", "9/2/28", "9/3/1"}}, {2009, 12, 31, {"9/12/31", "10/1/1", "10/1/2"}},
        {2009, 4, 29, {"9/4/29", "9/4/30", "9/5/1"}},
    };
    for (const Case& c : cases) {
        ChartModel model = WithPoints(3, 3);
        model.SetStartDate(c.year, c.month, c.day);
        std::vector<std::string> texts;
        for (const ChartLabel& label : model.XLabelTexts(model.CalcLayout(kClient)))
            texts.push_back(label.text);
        EXPECT_EQ(texts, c.texts) << c.year << "/" << c.month << "/" << c.day;
    }
}

TEST(ChartLayout, VerticalGridSkipsOddPointsFromFiftyOne) {
    const ChartModel model;
    EXPECT_EQ(model.VerticalGridPoints(40).size(), 40u);
    const std::vector<int> sixty = model.VerticalGridPoints(60);
    EXPECT_EQ(sixty.size(), 30u);
    for (int i : sixty)
        EXPECT_EQ(i % 2, 0);
    ChartModel stepped;
    stepped.SetXLabelStep(5);
    EXPECT_EQ(stepped.VerticalGridPoints(20), (std::vector<int>{0, 5, 10, 15}));
}

TEST(ChartLayout, IntegerLayoutOfTitledChart) {
    ChartModel model = WithPoints(10, 10);
    model.title = "Hits";
    model.leftMargin = 20;
    const ChartLayout layout = model.CalcLayout(kClient);
    EXPECT_EQ(layout.inner, (ChartRect{7, 4, 693, 396}));
    EXPECT_EQ(layout.halfStep, 34); // 686 / 10 = 68, halved
    EXPECT_EQ(layout.chart, (ChartRect{61, 99, 639, 396}));
    EXPECT_EQ(layout.xAxisBase, 99 + 297 * 90 / 100);
    EXPECT_EQ(layout.plot, (ChartRect{61, 109, 639, layout.xAxisBase - 20}));
    EXPECT_EQ(layout.Spacing(10), 578 / 9);
    EXPECT_EQ(layout.min, 0.0);
    EXPECT_EQ(layout.max, 100.0);
    model.currentCurveName = "second line";
    EXPECT_EQ(model.CalcLayout(kClient).chart.top, 99 + 16);
}

TEST(ChartLayout, GapIsCrossedWithoutHotSpot) {
    ChartModel model;
    for (double v : {10.0, kChartGap, 30.0, 40.0})
        model.AddDatasetValue(0, v);
    const ChartLayout layout = model.CalcLayout(kClient);
    const ChartPolyline line = model.LinePoints(layout, 0);
    ASSERT_EQ(line.points.size(), 3u);
    ASSERT_EQ(line.hotSpots.size(), 3u);
    EXPECT_EQ(line.hotSpots[1].point, 2);
    EXPECT_EQ(line.points[1][0], layout.PointX(2, 4)); // the line goes straight on to point 2
    const int x = line.points[0][0], y = line.points[0][1];
    EXPECT_EQ(line.hotSpots[0].rect, (ChartRect{x - 2, y - 3, x + 2, y + 3}));
}

TEST(ChartLayout, NoPointAndOnePointGiveFiniteLayouts) {
    for (int points : {0, 1}) {
        ChartModel model = WithPoints(points, points);
        model.title = "Title";
        const ChartLayout layout = model.CalcLayout(kClient);
        EXPECT_EQ(layout.halfStep, 0) << points;
        EXPECT_GT(layout.plot.Width(), 0) << points;
        EXPECT_EQ(layout.Spacing(points), layout.plot.Width()) << points;
        const ChartPolyline line = model.LinePoints(layout, 0);
        ASSERT_EQ(line.points.size(), static_cast<std::size_t>(points));
        if (points == 1) {
            EXPECT_EQ(line.points[0][0], layout.plot.left);
        }
        EXPECT_EQ(model.XLabelTexts(layout).size(), static_cast<std::size_t>(points));
        EXPECT_TRUE(model.VerticalGridPoints(points).size() == static_cast<std::size_t>(points));
    }
}

TEST(ChartLayout, SettersClampAndRefuse) {
    ChartModel model;
    model.SetDatasetPenSize(0, 0);
    EXPECT_EQ(model.curves[0].PenSize(), 1);
    model.SetDatasetPenSize(0, 25);
    EXPECT_EQ(model.curves[0].PenSize(), 10);
    model.SetDatasetPenSize(0, 5);
    EXPECT_EQ(model.curves[0].PenSize(), 5);
    model.SetYGridLineCount(101);
    EXPECT_EQ(model.YGridLines(), 100);
    model.SetYGridLineCount(-3);
    EXPECT_EQ(model.YGridLines(), 0);
    model.SetXLabelStep(0);
    EXPECT_EQ(model.XLabelStep(), 1);
    EXPECT_FALSE(model.SetFixedPercentScale(0.0));
    EXPECT_FALSE(model.SetFixedPercentScale(-1.0));
    EXPECT_EQ(model.FixedScale(), 10.0);
    EXPECT_FALSE(model.SetDatasetColor(10, 1));
    EXPECT_FALSE(model.SetDatasetLabel(10, "x"));
    EXPECT_FALSE(model.AddDatasetValue(-1, 1.0));
    EXPECT_EQ(model.CurveCount(), 0);
    double v = 0;
    EXPECT_FALSE(model.GetDatasetValue(0, 0, v));
    model.AddDatasetValue(0, 4.0);
    EXPECT_FALSE(model.SetDatasetValue(0, 1, 2.0));
    EXPECT_TRUE(model.GetDatasetValue(0, 0, v));
    EXPECT_EQ(v, 4.0);
    std::string text;
    EXPECT_FALSE(model.GetXLabel(0, text));
    model.SetXLabel(3, "3");
    EXPECT_EQ(model.XLabels().size(), 4u);
    EXPECT_TRUE(model.SetDatasetLabel(2, "c"));
    EXPECT_EQ(model.CurveCount(), 3);
    double lo = 0, hi = 0;
    EXPECT_FALSE(ChartDataset{}.GetMinMax(lo, hi));
}

TEST(ChartLayout, RoundedTotalRoundsOneHalfDown) {
    struct Case {
        double in;
        std::int64_t out;
    } cases[] = {{2.5, 2}, {2.6, 3}, {2.0, 2}, {0.4, 0}};
    for (const Case& c : cases) {
        ChartModel model;
        model.SetRoundedTotal(c.in);
        EXPECT_EQ(model.RoundedTotal(), c.out) << c.in;
    }
}

TEST(ChartLayout, HistoryReferenceAndAxisValues) {
    EXPECT_EQ(HistoryReferenceValue(243.7), 250);
    EXPECT_EQ(HistoryReferenceValue(240.0), 240);
    EXPECT_EQ(HistoryReferenceValue(240.5), 240);
    EXPECT_EQ(HistoryReferenceValue(240.6), 250);
    EXPECT_EQ(HistoryReferenceValue(0.0), 0);
    std::vector<std::int64_t> labels;
    for (int k = 0; k <= 10; ++k)
        labels.push_back(HistoryYLabelValue(k, 10, 0.0, 100.0, 250));
    EXPECT_EQ(labels, (std::vector<std::int64_t>{0, 25, 50, 75, 100, 125, 150, 175, 200, 225, 250}));
    EXPECT_EQ(HistoryYLabelValue(1, 0, 0.0, 100.0, 250), 0);
}

TEST(ChartLayout, NormalizeEdges) {
    struct Case {
        std::vector<double> in, out;
    } cases[] = {
        {{0, 0, 0}, {0, 0, 0}},
        {{7, 7, 7}, {0, 0, 0}},
        {{-2, 0, 2}, {0, 50, 100}},
        {{-4, -2, 0}, {-4, -2, 0}}, // largest is 0: left as it is
    };
    for (auto& c : cases) {
        NormalizeToPercentOfRange(c.in.data(), c.in.size());
        EXPECT_EQ(c.in, c.out);
    }
}

TEST(ChartLayout, TitlesAreDecodedUnderTheUnicodeSwitch) {
    struct Case {
        std::string in;
        bool decode;
        std::string out;
    } cases[] = {
        {"Pages:/%e2%82%acuro%c5%a0", true, "Pages:/\x80uro\x8A"}, // to the 8-bit code page
        {"Pages:/%e2%82%acuro%c5%a0", false, "Pages:/%e2%82%acuro%c5%a0"},
        {"100%", true, "100%"},                               // a lone percent stays
        {"a%00b", true, "a%00b"},                             // never a NUL
        {std::string(600, 'x'), true, std::string(511, 'x')}, // the title's 512 bytes
        {std::string(600, 'x'), false, std::string(600, 'x')},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChartTitleText(c.in, c.decode), c.out) << c.in;
}

} // namespace
} // namespace quarn
