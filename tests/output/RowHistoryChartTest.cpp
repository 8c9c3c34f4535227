#include "output/RowHistoryChart.h"

#include <gtest/gtest.h>

#include <ctime>

#include "store/Calendar.h"

namespace quarn {
namespace {

std::int32_t At(int day, int hour) {
    std::tm date{};
    date.tm_year = 109;
    date.tm_mon = 2;
    date.tm_mday = day;
    date.tm_hour = hour;
    return DateToSeconds(date);
}

// A session of page 5 on a day of March 2009, with its page hits.
RowHistorySession Session(std::int32_t id, int day, std::uint16_t flags, std::int32_t pages, int pageHits) {
    RowHistorySession s;
    s.id = id;
    s.flags = flags;
    s.pages = pages;
    s.firstDate = At(day, 10);
    for (int h = 0; h < pageHits; ++h) s.hits.push_back({At(day, 10) + h * 60, h % 2 == 0 ? 5 : 6, {}});
    return s;
}

GlobalReportsDefinition Definition(std::vector<FieldReportsDefinition> columns) {
    GlobalReportsDefinition d;
    d.columns = std::move(columns);
    return d;
}

TEST(RowHistoryChart, SeriesOfTheColumnsAtMostTen) {
    const auto series = RowHistorySeriesOf(Definition(
        {{2, "Page"}, {79, "Nb Hits"}, {0x2005, "Sale"}, {32, "Avg Pages"}, {100, "% returning visitors"}, {3, "x"}}));
    ASSERT_EQ(series.size(), 3u);
    EXPECT_EQ(series[0].kind, RowSeriesKind::Hits);
    EXPECT_EQ(series[1].kind, RowSeriesKind::AvgPages);
    EXPECT_EQ(series[2].kind, RowSeriesKind::Returning);
    std::vector<FieldReportsDefinition> many{{2, "Page"}};
    for (int i = 0; i < 12; ++i) many.push_back({81, "Visits " + std::to_string(i)});
    EXPECT_EQ(RowHistorySeriesOf(Definition(many)).size(), 10u);
    EXPECT_TRUE(RowHistorySeriesOf(Definition({{10, "File"}, {0, "Nb Pages"}})).empty());
}

TEST(RowHistoryChart, DayTableOfThePagesSessions) {
    const auto series = RowHistorySeriesOf(
        Definition({{2, "Page"}, {79, "Nb Hits"}, {32, "Avg Pages"}, {100, "% returning visitors"}, {135, "% cookies"}}));
    const RowHistoryKey key{2, 5, "/index.html"};
    RowHistoryDays days;
    // The 1st: four sessions, one returning and one with a cookie; the 2nd: none; the 3rd: one.
    AddRowHistorySession(days, series, key, Session(1, 1, 2, 4, 3));
    AddRowHistorySession(days, series, key, Session(2, 1, 0, 2, 1));
    RowHistorySession withCookie = Session(3, 1, 0, 3, 2);
    withCookie.cookie = 17;
    AddRowHistorySession(days, series, key, withCookie);
    AddRowHistorySession(days, series, key, Session(4, 1, 0, 1, 0)); // no hit: dated by its first date
    AddRowHistorySession(days, series, key, Session(5, 3, 0, 5, 4));
    RowHistorySession skipped = Session(6, 1, 2, 9, 9);
    skipped.address = -1;
    AddRowHistorySession(days, series, key, skipped);

    const DailyHistoryChart chart = MakeRowHistoryChart(days, series, "Pages:/index.html", 6);
    ASSERT_TRUE(chart.drawable) << chart.message;
    EXPECT_EQ(chart.startDay, 1);
    EXPECT_EQ(chart.xLabels, (std::vector<std::string>{"0", "1", "2"}));
    ASSERT_EQ(chart.datasets.size(), 4u);
    EXPECT_EQ(chart.datasets[0].label, "Nb Hits(including images): max=4, min =0"); // 2 + 1 + 1 page hits
    EXPECT_EQ(chart.datasets[1].label, "Avg Pages: max=5.00, min =0.00");
    EXPECT_EQ(chart.datasets[2].label, "% returning visitors: max=25.00, min =0.00"); // 1 of 4
    EXPECT_EQ(chart.datasets[3].label, "% cookies: max=25.00, min =0.00");
    EXPECT_EQ(chart.datasets[2].values, (std::vector<double>{100, 0, 0})); // the gap day is 0
    EXPECT_EQ(chart.dayClickPathIds[0], (std::vector<std::int32_t>{1, 3}));
    EXPECT_TRUE(chart.dayClickPathIds[1].empty());

    // Reports of files and referrers count their hits without the images note.
    EXPECT_EQ(MakeRowHistoryChart(days, series, "t", 7).datasets[0].label, "Nb Hits: max=4, min =0");
}

TEST(RowHistoryChart, OneDayGivesTheTwoPointsMessage) {
    const auto series = RowHistorySeriesOf(Definition({{2, "Page"}, {81, "Nb Visits"}}));
    RowHistoryDays days;
    AddRowHistorySession(days, series, {2, 5, ""}, Session(1, 4, 0, 1, 2));
    AddRowHistorySession(days, series, {2, 5, ""}, Session(2, 4, 0, 1, 2));
    const DailyHistoryChart chart = MakeRowHistoryChart(days, series, "t", 6);
    EXPECT_FALSE(chart.drawable);
    EXPECT_EQ(chart.message, "Sorry, you need at least two points to draw a graph.");
    EXPECT_FALSE(MakeRowHistoryChart({}, series, "t", 6).drawable);
}

TEST(RowHistoryChart, ReferrerRowsCountTheirReferrersHits) {
    const auto series = RowHistorySeriesOf(Definition({{4, "Referrer"}, {79, "Nb Hits"}}));
    RowHistorySession s = Session(1, 1, 0, 1, 0);
    s.hits = {{At(1, 9), 5, "example.com"}, {At(1, 9) + 5, 5, "www.example.com"}, {At(2, 9), 5, "other.org"}};
    RowHistoryDays days;
    AddRowHistorySession(days, series, {4, -1, "www.example.com"}, s);
    const DailyHistoryChart chart = MakeRowHistoryChart(days, series, "t", 9);
    ASSERT_TRUE(chart.drawable);
    EXPECT_EQ(chart.datasets[0].label, "Nb Hits(including images): max=2, min =0");
}

} // namespace
} // namespace quarn
