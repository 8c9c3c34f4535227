#include "output/TrafficCharts.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "ReportStoreFixture.h"

namespace quarn {
namespace {

using test::Definition;
using test::GoalValue;
using test::ReadReport;
using test::ReportStore;
using test::Row;

constexpr int kHour = 82, kPages = 0, kHits = 79, kKb = 78, kDay = 89, kVisits = 81;
const ChartPeriod kPeriod{"2009/3/1", "2009/3/31"};

// A report table written to a store and read back.
struct Table {
    Table(int id, std::vector<FieldReportsDefinition> columns, const std::vector<Row>& rows)
        : d(Definition(id, std::move(columns))) {
        store.Write(d, rows);
        store.Close();
        read.emplace(store.path, d);
        EXPECT_TRUE(read->rows) << read->reader.failure().message;
    }
    ChartTable chart() const { return {&*read->reader, &*read->rows}; }
    ReportStore store;
    GlobalReportsDefinition d;
    std::optional<ReadReport> read;
};

TEST(TrafficCharts, HourlyKilobytesAreDrawnAtAQuarterOfTheHitsTotal) {
    struct Case {
        const char* what;
        double kbPerHour;
        long hitsPerHour;
        float expected;
    } cases[] = {
        {"a quarter already: unchanged", 2.5, 10, 2.5f},
        {"equal totals: divided by 4", 10.0, 10, 2.5f},
        {"no hits: divided by 4", 8.0, 0, 2.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Row> rows;
        for (long h = 0; h < 24; ++h)
            rows.push_back({h, c.hitsPerHour, c.kbPerHour});
        Table t(5, {{kHour, "Hour"}, {kHits, "Nb Hits"}, {kKb, "Kb"}}, rows);
        const ChartGif chart = MakeHourlyTrafficChart(t.chart(), kPeriod);
        ASSERT_EQ(chart.series.size(), 2u);
        EXPECT_FLOAT_EQ(chart.series[1][7], c.expected);
        EXPECT_FLOAT_EQ(chart.series[0][7], static_cast<float>(c.hitsPerHour));
    }
}

TEST(TrafficCharts, HourlySeriesFollowTheColumnOrder) {
    Table t(5,
            {{kHour, "Hour"},
             {-1, "%", true},
             {kPages, "Nb Pages Viewed"},
             {kVisits, "Visits"},
             {kHits, "Nb Hits"}},
            {{3L, 5L, 1L, 9L}, {23L, 7L, 1L, 11L}});
    const ChartGif c = MakeHourlyTrafficChart(t.chart(), kPeriod);
    EXPECT_EQ(c.width, 512);
    EXPECT_EQ(c.height, 240);
    EXPECT_EQ(c.chartType, kChartBar);
    EXPECT_EQ(c.stacking, kStackBeside);
    EXPECT_EQ(c.title + c.subtitle, "Traffic Per Hour\nfrom 2009/3/1 to 2009/3/31");
    EXPECT_EQ(c.xTitle, "Time (hour)");
    ASSERT_EQ(c.labels.size(), 24u);
    EXPECT_EQ(c.labels[0], "0");
    EXPECT_EQ(c.labels[23], "23");
    ASSERT_EQ(c.series.size(), 2u);
    EXPECT_EQ(c.series[0][3], 5.0f); // pages first
    EXPECT_EQ(c.series[1][23], 11.0f);
    EXPECT_EQ(c.series[0][4], 0.0f);
    ASSERT_EQ(c.notes.size(), 2u);
    EXPECT_EQ(c.notes[0].text, "Nb Pages Viewed");
    EXPECT_EQ(c.notes[0].colour, 0x8080FFu);
    EXPECT_EQ(c.notes[0].point, 20.0f);
    EXPECT_EQ(c.notes[1].colour, 0xFF8080u);
}

TEST(TrafficCharts, HourlyTableWithoutTheHourFirstIsAReportError) {
    Table t(5, {{kHits, "Nb Hits"}, {kHour, "Hour"}}, {{4L, 3L}});
    EXPECT_THROW(MakeHourlyTrafficChart(t.chart(), kPeriod), ChartError);
}

std::string DayKey(int index) {
    // Days from 2009/01/01 on, all within 2009.
    static const int monthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int m = 0, d = index;
    while (d >= monthDays[m])
        d -= monthDays[m++];
    char text[32];
    std::snprintf(text, sizeof text, "2009/%02d/%02d", m + 1, d + 1);
    return text;
}

TEST(TrafficCharts, DailyChartDrawsTheLast121DaysWithoutTotal) {
    std::vector<Row> rows{{std::string("Total"), 1L, 999999L, 1.0, 1L}};
    for (int i = 199; i >= 0; --i)
        rows.push_back({DayKey(i), 1L, long(i), double(i) / 4.0, 2L});
    Table t(4, {{kDay, "Day"}, {kVisits, "Visits"}, {kHits, "Nb Hits"}, {kKb, "Kb"}, {kPages, "Pages"}},
            rows);
    const ChartGif c = MakeDailyTrafficChart(t.chart(), kPeriod, kExportChartDays);
    EXPECT_EQ(c.width, 800);
    EXPECT_EQ(c.height, 440);
    EXPECT_EQ(c.chartType, kChartLine);
    EXPECT_EQ(c.xTitle, "Day (dd/mm)");
    ASSERT_EQ(c.labels.size(), 121u);
    // Day 79 of 2009 is 21 March.
    EXPECT_EQ(c.labels.front(), "21/03");
    EXPECT_EQ(c.labels.back(), "19/07");
    ASSERT_EQ(c.series.size(), 3u);
    EXPECT_EQ(c.series[0].front(), 79.0f);
    EXPECT_EQ(c.series[0].back(), 199.0f);
    EXPECT_FLOAT_EQ(c.series[1].back(), 199.0f / 4.0f); // a quarter already
    EXPECT_EQ(c.notes[0].text, "Nb Hits");
    EXPECT_EQ(c.notes[1].text, "Kb");
    EXPECT_EQ(c.notes[2].text, "Nb Pages");
    EXPECT_EQ(c.notes[0].point, 60.0f);
}

TEST(TrafficCharts, ChartsAreDrawnFromTheStoreAndAMissingTableDrawsNothing) {
    ReportStore store;
    const auto hourly = Definition(5, {{kHour, "Hour"}, {kHits, "Nb Hits"}});
    std::vector<Row> rows;
    for (long h = 0; h < 24; ++h)
        rows.push_back({h, 10 + h});
    store.Write(hourly, rows);
    store.Close();
    EXPECT_TRUE(BuildHourlyTrafficChart(store.path, hourly, store.dir / "hourly.gif", kPeriod));
    EXPECT_EQ(test::ReadFileBytes(store.dir / "hourly.gif").substr(0, 4), "GIF8");
    const auto daily = Definition(4, {{kDay, "Day"}, {kHits, "Nb Hits"}});
    EXPECT_FALSE(BuildDailyTrafficChart(store.path, daily, store.dir / "daily.gif", kPeriod, 121));
    EXPECT_FALSE(std::filesystem::exists(store.dir / "daily.gif"));
}

TEST(TrafficCharts, HistoryChartSpansEveryDayBetweenTheFirstAndTheLast) {
    Table t(4, {{kDay, "Day"}, {kVisits, "Nb Visits"}, {kHits, "Nb Hits"}, {kKb, "Kb"}},
            {{std::string("2009/03/04"), 30L, 50L, 2.5},
             {std::string("2009/03/01"), 10L, 20L, 1.5},
             {std::string("Total"), 40L, 70L, 4.0}});
    t.d.title = "Daily";
    std::vector<std::string> asked;
    const auto chart = MakeDailyHistoryChart(t.chart(), t.d, GoalState{}, [&](const std::string& day) {
        asked.push_back(day);
        return std::vector<std::int32_t>{static_cast<std::int32_t>(asked.size())};
    });
    ASSERT_TRUE(chart.drawable);
    EXPECT_EQ(chart.xLabels, (std::vector<std::string>{"0", "1", "2", "3"}));
    EXPECT_EQ(chart.startYear, 2009);
    EXPECT_EQ(chart.startMonth, 3);
    EXPECT_EQ(chart.startDay, 1);
    ASSERT_EQ(chart.datasets.size(), 3u); // the fields after the day
    EXPECT_EQ(chart.datasets[0].label, "Nb Visits: max=30, min =0");
    EXPECT_EQ(chart.datasets[1].label, "Nb Hits(including images): max=50, min =0");
    EXPECT_EQ(chart.datasets[1].values, (std::vector<double>{40.0, 0.0, 0.0, 100.0}));
    EXPECT_EQ(chart.datasets[2].label, "Kb: max=2.50, min =0.00");
    ASSERT_EQ(chart.dayClickPathIds.size(), 4u);
    EXPECT_TRUE(chart.dayClickPathIds[1].empty());
    EXPECT_EQ(chart.dayClickPathIds[3], std::vector<std::int32_t>{1});
    EXPECT_EQ(chart.title, "Daily");
}

TEST(TrafficCharts, HistoryOfOneDayAsksForTwoPoints) {
    Table t(4, {{kDay, "Day"}, {kVisits, "Nb Visits"}, {kHits, "Nb Hits"}},
            {{std::string("2009/03/04"), 30L, 50L}, {std::string("Total"), 30L, 50L}});
    const auto chart = MakeDailyHistoryChart(t.chart(), t.d, GoalState{}, nullptr);
    EXPECT_FALSE(chart.drawable);
    EXPECT_EQ(chart.message, kTwoPointsNeededMessage);
}

TEST(TrafficCharts, HistoryGoalColumnsKeptAsCountsRoundHalfUp) {
    constexpr int kGoal = 0x2000 + 7;
    Table t(4, {{kDay, "Day"}, {kVisits, "Nb Visits"}, {kGoal, "Sale"}},
            {{std::string("2009/03/01"), 1L, GoalValue{2.5, 20}},    // 0.5 goes up
             {std::string("2009/03/02"), 1L, GoalValue{10.0, 14}}}); // 1.4 goes down
    GoalState goals;
    ActionDef g;
    g.id = 7;
    g.b_percent = false;
    goals.goals.push_back(g);
    auto chart = MakeDailyHistoryChart(t.chart(), t.d, goals, nullptr);
    ASSERT_EQ(chart.datasets.size(), 2u);
    EXPECT_EQ(chart.datasets[1].label, "Sale: max=1, min =1");
    goals.goals[0].b_percent = true;
    chart = MakeDailyHistoryChart(t.chart(), t.d, goals, nullptr);
    EXPECT_EQ(chart.datasets[1].label, "Sale: max=10.00, min =2.50");
}

TEST(TrafficCharts, NormalizeToPercentOfRange) {
    struct Case {
        std::vector<double> in, out;
    } cases[] = {
        {{2, 4, 6}, {0, 50, 100}},
        {{5, 5}, {0, 0}},
        {{0.0005, 0}, {0.0005, 0}}, // largest within 0.001 of 0: unchanged
        {{}, {}},
    };
    for (auto& c : cases) {
        NormalizeToPercentOfRange(c.in.data(), c.in.size());
        EXPECT_EQ(c.in, c.out);
    }
}

} // namespace
} // namespace quarn
