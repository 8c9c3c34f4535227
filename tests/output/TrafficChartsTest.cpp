#include "output/TrafficCharts.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "ChartTableFixture.h"
#include "TempDir.h"
#include "reports/ResultTables.h"

namespace quarn {
namespace {

using test::ChartTableFixture;

constexpr int kHour = 82, kPages = 0, kHits = 79, kKb = 78, kDay = 89, kVisits = 81;
const ChartPeriod kPeriod{"2009/3/1", "2009/3/31"};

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
        ChartTableFixture t({{kHour, "Hour"}, {kHits, "Nb Hits"}, {kKb, "Kb"}});
        for (long h = 0; h < 24; ++h) t.Add({h, c.hitsPerHour, c.kbPerHour});
        const ChartGif chart = MakeHourlyTrafficChart({t.rows.get(), &t.columns}, kPeriod);
        ASSERT_EQ(chart.series.size(), 2u);
        EXPECT_FLOAT_EQ(chart.series[1][7], c.expected);
        EXPECT_FLOAT_EQ(chart.series[0][7], static_cast<float>(c.hitsPerHour));
    }
}

TEST(TrafficCharts, HourlySeriesFollowTheColumnOrder) {
    ChartTableFixture t({{kHour, "Hour"}, {-1, "%"}, {kPages, "Nb Pages Viewed"}, {kVisits, "Visits"}, {kHits, "Nb Hits"}});
    t.Add({3L, 5L, 1L, 9L});
    t.Add({23L, 7L, 1L, 11L});
    const ChartGif c = MakeHourlyTrafficChart({t.rows.get(), &t.columns}, kPeriod);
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
    ChartTableFixture t({{kHits, "Nb Hits"}, {kHour, "Hour"}});
    t.Add({4L, 3L});
    EXPECT_THROW(MakeHourlyTrafficChart({t.rows.get(), &t.columns}, kPeriod), ChartError);
}

std::string DayKey(int index) {
    // Days from 2009/01/01 on, all within 2009.
    static const int monthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int m = 0, d = index;
    while (d >= monthDays[m]) d -= monthDays[m++];
    char text[32];
    std::snprintf(text, sizeof text, "2009/%02d/%02d", m + 1, d + 1);
    return text;
}

TEST(TrafficCharts, DailyChartDrawsTheLast121DaysWithoutTotal) {
    ChartTableFixture t({{kDay, "Day"}, {kVisits, "Visits"}, {kHits, "Nb Hits"}, {kKb, "Kb"}, {kPages, "Pages"}});
    t.Add({std::string("Total"), 1L, 999999L, 1.0, 1L});
    for (int i = 199; i >= 0; --i) t.Add({DayKey(i), 1L, long(i), double(i) / 4.0, 2L});
    const ChartGif c = MakeDailyTrafficChart({t.rows.get(), &t.columns}, kPeriod, kExportChartDays);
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
    test::TempDir dir;
    DBInterface store;
    const auto path = dir / "General.db";
    ASSERT_EQ(store.createDatabase(path), 0);
    ASSERT_EQ(store.openDatabase(path), 0);
    const std::vector<FieldReportsDefinition> hourly{{kHour, "Hour"}, {kHits, "Nb Hits"}};
    ResultTable table;
    ASSERT_TRUE(CreateResultTable(store, path, 5, hourly, table));
    for (int h = 0; h < 24; ++h) {
        auto row = table.NewRow(h + 1);
        DBResultSet one(table.fields);
        one.appendValues(row.data());
        one.moveFirst();
        one.setLong(1, h);
        one.setLong(2, 10 + h);
        ASSERT_EQ(store.insertRecords(path, "r_5", one), 0);
    }
    EXPECT_TRUE(BuildHourlyTrafficChart(store, path, "r_5", dir / "hourly.gif", hourly, kPeriod));
    EXPECT_EQ(test::ReadFileBytes(dir / "hourly.gif").substr(0, 4), "GIF8");
    EXPECT_FALSE(BuildDailyTrafficChart(store, path, "r_4", dir / "daily.gif", hourly, kPeriod, 121));
    EXPECT_FALSE(std::filesystem::exists(dir / "daily.gif"));
}

TEST(TrafficCharts, HistoryChartSpansEveryDayBetweenTheFirstAndTheLast) {
    ChartTableFixture t({{kDay, "Day"}, {kVisits, "Nb Visits"}, {kHits, "Nb Hits"}, {kKb, "Kb"}});
    t.Add({std::string("2009/03/04"), 30L, 50L, 2.5});
    t.Add({std::string("2009/03/01"), 10L, 20L, 1.5});
    t.Add({std::string("Total"), 40L, 70L, 4.0});
    GlobalReportsDefinition d;
    d.title = "Daily";
    d.columns = t.columns;
    std::vector<std::string> asked;
    const auto chart = MakeDailyHistoryChart({t.rows.get(), &t.columns}, d, GoalState{}, [&](const std::string& day) {
        asked.push_back(day);
        return std::vector<std::int32_t>{static_cast<std::int32_t>(asked.size())};
    });
    ASSERT_TRUE(chart.drawable);
    EXPECT_EQ(chart.xLabels, (std::vector<std::string>{"0", "1", "2", "3"}));
    EXPECT_EQ(chart.startYear, 2009);
    EXPECT_EQ(chart.startMonth, 3);
    EXPECT_EQ(chart.startDay, 1);
    ASSERT_EQ(chart.datasets.size(), 3u); // fields 2 and on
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
    ChartTableFixture t({{kDay, "Day"}, {kVisits, "Nb Visits"}, {kHits, "Nb Hits"}});
    t.Add({std::string("2009/03/04"), 30L, 50L});
    t.Add({std::string("Total"), 30L, 50L});
    GlobalReportsDefinition d;
    const auto chart = MakeDailyHistoryChart({t.rows.get(), &t.columns}, d, GoalState{}, nullptr);
    EXPECT_FALSE(chart.drawable);
    EXPECT_EQ(chart.message, kTwoPointsNeededMessage);
}

TEST(TrafficCharts, HistoryGoalColumnsKeptAsCountsRoundHalfUp) {
    constexpr int kGoal = 0x2000 + 7;
    ChartTableFixture t({{kDay, "Day"}, {kVisits, "Nb Visits"}, {kGoal, "Sale"}});
    auto addGoal = [&](const char* day, const char* rate, std::int32_t count) {
        t.Add({std::string(day), 1L, std::string(rate)});
        unsigned char cell[kGoalCellWidth] = {};
        PutGoalCell(cell, std::strtod(rate, nullptr), false, count);
        t.rows->setField(cell, 3);
    };
    addGoal("2009/03/01", "  2.50", 20); // 0.5 goes up
    addGoal("2009/03/02", " 10.00", 14); // 1.4 goes down
    GlobalReportsDefinition d;
    GoalState goals;
    ActionDef g;
    g.id = 7;
    g.b_percent = false;
    goals.goals.push_back(g);
    auto chart = MakeDailyHistoryChart({t.rows.get(), &t.columns}, d, goals, nullptr);
    ASSERT_EQ(chart.datasets.size(), 2u);
    EXPECT_EQ(chart.datasets[1].label, "Sale: max=1, min =1");
    goals.goals[0].b_percent = true;
    chart = MakeDailyHistoryChart({t.rows.get(), &t.columns}, d, goals, nullptr);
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
