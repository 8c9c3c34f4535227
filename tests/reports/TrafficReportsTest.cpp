#include <gtest/gtest.h>

#include "ReportRowsSupport.h"
#include "reports/TrafficReports.h"

namespace quarn {
namespace {

using test::At;
using test::HitSpec;

// Columns of the standard definitions (day, hour, weekday key first).
const std::vector<int> kDailyColumns = {89, 81, 79, 0, 78, 116, 100};
const std::vector<int> kHourlyColumns = {82, 81, 79, 0, 78, 100};
const std::vector<int> kWeekdayColumns = {115, 81, 79, 0, 78, 100};

class TrafficReports : public test::ReportRowsTest {};

TEST(TrafficCalendar, NextDayAndCivilWeekday) {
    struct Step {
        int day, month, year, nextDay, nextMonth, nextYear;
    } steps[] = {
        {28, 1, 2009, 1, 2, 2009}, {28, 1, 2008, 29, 1, 2008}, {29, 1, 2008, 1, 2, 2008},
        {30, 3, 2008, 1, 4, 2008}, {31, 11, 2008, 1, 0, 2009}, {30, 0, 2008, 31, 0, 2008},
        {31, 0, 2009, 1, 1, 2009}, {30, 10, 108, 1, 11, 108},
    };
    for (const Step& s : steps) {
        int d = s.day, m = s.month, y = s.year;
        NextDay(d, m, y);
        EXPECT_EQ(std::tie(d, m, y), std::tie(s.nextDay, s.nextMonth, s.nextYear)) << s.day << "/" << s.month;
    }
    struct Date {
        int year, month, day, weekday;
    } dates[] = {
        {2009, 3, 1, 0}, {2000, 2, 29, 2},  {2024, 3, 31, 0}, {2010, 10, 31, 0},
        {1992, 1, 1, 3}, {2031, 12, 31, 3}, {2009, 3, 7, 6},  {2009, 1, 30, 5},
    };
    for (const Date& d : dates)
        EXPECT_EQ(CivilWeekday(d.year, d.month, d.day), d.weekday) << d.year << "-" << d.month;
}

TEST(TrafficCalendar, AolScaleDividesOnlyByAUsableRest) {
    struct Case {
        double ratio, scale;
    } cases[] = {{0.0, 1.0}, {0.5, 2.0}, {0.75, 4.0}, {0.99995, 1.0}, {1.0, 1.0}, {1.5, 1.0}};
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(AolScale(c.ratio), c.scale) << c.ratio;
}

TEST(TrafficCalendar, DayRangeRunsThroughMonthAndYearEnds) {
    EXPECT_EQ(DayEnds(At(2008, 12, 30, 8), At(2009, 1, 2, 20)),
              (std::vector<std::int32_t>{At(2008, 12, 31), At(2009, 1, 1), At(2009, 1, 2), At(2009, 1, 3)}));
    EXPECT_EQ(DayEnds(At(2009, 3, 7, 1), At(2009, 3, 7, 23)), (std::vector<std::int32_t>{At(2009, 3, 8)}));
    EXPECT_EQ(DayEnds(At(2009, 3, 15), At(2010, 3, 10)).size(), 361u);
    EXPECT_TRUE(DayEnds(At(2009, 3, 8), At(2009, 3, 7)).empty());
}

TEST_F(TrafficReports, DailyRowsPlaceVisitsAndHitsOnTheirDays) {
    const ResultTable t = Table(4, kDailyColumns);
    definition_.excludeSpider = true;
    Add({{At(2009, 1, 30, 10, 0), 1}, {At(2009, 1, 30, 10, 2), 2, false}, {At(2009, 1, 30, 10, 5), 3}});
    // Across midnight: the visit, its time and its returning mark on the first day; hits per day.
    Add({{At(2009, 1, 31, 23, 50), 2}, {At(2009, 1, 31, 23, 55), 1}, {At(2009, 2, 1, 0, 10), 4}}).returning =
        true;
    Add({{At(2009, 2, 2, 9), 5}, {At(2009, 2, 2, 9, 1), 5}}).aol = true;
    Add({{At(2009, 2, 2, 10), 7}}).spider = true;
    Add({{At(2009, 2, 1, 12), 1}});
    ReportRunInputs in = Inputs(At(2009, 1, 30, 10), At(2009, 2, 2, 10));
    in.aolRatio = 0.5;
    in.sessionNumberBase = 9;
    const ReportOutput out = BuildDailyReport(t, definition_, in);

    struct Row {
        const char* day;
        int visits, hits, pages;
        double kiloBytes;
        const char* time;
        const char* share;
        int divisor;
    } rows[] = {
        {"2009/01/30", 2, 3, 2, 6.0, "5:00", "0.00", 2},  {"2009/01/31", 2, 2, 2, 3.0, "20:00", "50.00", 2},
        {"2009/02/01", 2, 2, 2, 5.0, "    -", "0.00", 2}, {"2009/02/02", 0, 2, 2, 10.0, "    -", "0.00", 0},
        {"Total", 6, 9, 8, 24.0, "12:30", "16.67", 6},
    };
    ASSERT_EQ(out.rows.size(), std::size(rows));
    for (std::size_t i = 0; i < out.rows.size(); ++i) {
        const auto& r = out.rows[i];
        const Row& e = rows[i];
        EXPECT_EQ(le::GetI32(r.data()), static_cast<std::int32_t>(i + 1));
        EXPECT_EQ(Text(t, r, 89), e.day);
        EXPECT_EQ(Int(t, r, 81), e.visits) << e.day;
        EXPECT_EQ(Int(t, r, 79), e.hits) << e.day;
        EXPECT_EQ(Int(t, r, 0), e.pages) << e.day;
        EXPECT_DOUBLE_EQ(Real(t, r, 78), e.kiloBytes) << e.day;
        EXPECT_EQ(Text(t, r, 116), e.time) << e.day;
        EXPECT_EQ(Returning(t, r), std::make_pair(std::string(e.share), e.divisor)) << e.day;
    }
    // One entry per day row, none for the total; the session numbers follow the store's base.
    EXPECT_TRUE(out.hasReferenceBlock);
    EXPECT_FALSE(out.writeTotals);
    EXPECT_EQ(out.references, (RefRows{{1, {10}}, {2, {11}}, {3, {14}}, {4, {}}}));
}

TEST_F(TrafficReports, DailyEstimatePlaceholderAndEmptyScans) {
    const ResultTable t = Table(4, kDailyColumns);
    for (int i = 0; i < 4; ++i)
        Add({{At(2009, 3, 7, 10 + i)}});
    ReportRunInputs in = Inputs(At(2009, 3, 7, 10), At(2009, 3, 7, 13));
    in.aolRatio = 0.5;
    const ReportOutput out = BuildDailyReport(t, definition_, in);
    ASSERT_EQ(out.rows.size(), 2u);
    EXPECT_EQ(Int(t, out.rows[0], 81), 8);
    EXPECT_EQ(out.references.at(1), (std::vector<std::int32_t>{-1, 0, 1, 2, 3}));

    // No record, or a range that ends before it starts: an empty table and an empty block.
    for (std::int32_t last : {-1, At(2009, 3, 6)}) {
        const ReportOutput none = BuildDailyReport(t, definition_, Inputs(At(2009, 3, 7, 10), last));
        EXPECT_TRUE(none.rows.empty());
        EXPECT_TRUE(none.references.empty());
        EXPECT_TRUE(none.hasReferenceBlock);
    }
}

TEST_F(TrafficReports, HourlyRowsAverageOverTheDays) {
    const ResultTable t = Table(5, kHourlyColumns);
    std::vector<HitSpec> nine, eleven;
    for (int i = 0; i < 9; ++i)
        nine.push_back({At(2009, 3, 1, 10, i)});
    for (int i = 0; i < 11; ++i)
        eleven.push_back({At(2009, 3, 2, 23, i)});
    Add(nine);
    Add(eleven).returning = true;
    sessions_.back().netPages = 5; // pages stop at the session's net count
    Add({{At(2009, 3, 3, 10, 55)}, {At(2009, 3, 3, 11, 5)}, {At(2009, 3, 3, 11, 20)}});
    ReportRunInputs in = Inputs(At(2009, 3, 1), At(2009, 3, 4, 23, 59)); // 4 days
    in.aolRatio = 0.5;
    const ReportOutput out = BuildHourlyReport(t, definition_, in);
    ASSERT_EQ(out.rows.size(), 24u);
    struct Row {
        int hour, visits, hits, pages;
        double kiloBytes;
        const char* share;
        int divisor;
    } rows[] = {
        {0, 0, 0, 0, 0.0, "0.00", 0},
        {10, 1, 2, 2, 2.5, "0.00", 2}, // 4 scaled visits / 4; 10 hits / 4 is 2 (remainder 2 not above 2)
        {11, 0, 0, 0, 0.5, "0.00", 0},
        {23, 0, 3, 1, 2.75, "100.00", 1}, // 11 / 4 is 3 (remainder 3 above 2); 2 scaled visits / 4 is 0
    };
    for (const Row& e : rows) {
        const auto& r = out.rows[static_cast<std::size_t>(e.hour)];
        EXPECT_EQ(le::GetI32(r.data()), e.hour + 1);
        EXPECT_EQ(Int(t, r, 82), e.hour);
        EXPECT_EQ(Int(t, r, 81), e.visits) << e.hour;
        EXPECT_EQ(Int(t, r, 79), e.hits) << e.hour;
        EXPECT_EQ(Int(t, r, 0), e.pages) << e.hour;
        EXPECT_DOUBLE_EQ(Real(t, r, 78), e.kiloBytes) << e.hour;
        EXPECT_EQ(Returning(t, r), std::make_pair(std::string(e.share), e.divisor)) << e.hour;
    }
    EXPECT_FALSE(out.hasReferenceBlock);
    EXPECT_FALSE(out.writeTotals);
}

TEST_F(TrafficReports, HourlyOutOfOrderLogShowsItsMessageAndTheRunGoesOn) {
    const ResultTable t = Table(5, kHourlyColumns);
    Add({{At(2009, 3, 8, 10)}});
    // The first record is dated after the last one.
    const ReportOutput out =
        BuildHourlyReport(t, definition_, Inputs(At(2009, 3, 8, 10), At(2009, 3, 7, 10)));
    EXPECT_TRUE(out.rows.empty());
    EXPECT_EQ(out.failure, kHourlyOrderMessage);
    EXPECT_TRUE(WriteReportOutput(db_, path_, t, 5, out, dir_ / "clPathRefs"));
    EXPECT_TRUE(messages_.Saw("not in the chronological order"));
    EXPECT_EQ(db_.getNbRecords(path_, t.name), 0);

    // Switched off, the same log shows nothing and writes nothing.
    definition_.discard = true;
    const ReportOutput off =
        BuildHourlyReport(t, definition_, Inputs(At(2009, 3, 8, 10), At(2009, 3, 7, 10)));
    EXPECT_TRUE(off.rows.empty());
    EXPECT_TRUE(off.failure.empty());
}

TEST_F(TrafficReports, WeekdayRowsFoldTheDaysOntoTheirWeekdays) {
    const ResultTable t = Table(43, kWeekdayColumns);
    // Sunday 1 March to Sunday 15 March 2009: three Sundays, two of every other weekday.
    for (int day = 1; day <= 15; ++day)
        Add({{At(2009, 3, day, 12)}});
    Add({{At(2009, 3, 7, 23, 50)}, {At(2009, 3, 8, 0, 10)}}).returning = true; // Saturday into Sunday
    ReportRunInputs in = Inputs(At(2009, 3, 1, 12), At(2009, 3, 15, 12));
    in.aolRatio = 0.5;
    const ReportOutput out = BuildWeekdayReport(t, definition_, in);
    const char* names[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
    ASSERT_EQ(out.rows.size(), 7u);
    for (int w = 0; w < 7; ++w) {
        const auto& r = out.rows[static_cast<std::size_t>(w)];
        const int visits = w == 0 || w == 6 ? 3 : 2;
        const int hits = w == 0 ? 4 : w == 6 ? 3 : 2;
        EXPECT_EQ(Text(t, r, 115), names[w]);
        EXPECT_EQ(Int(t, r, 81), visits * 2) << names[w];
        EXPECT_EQ(Int(t, r, 79), hits) << names[w];
        EXPECT_EQ(Int(t, r, 0), hits) << names[w];
        EXPECT_EQ(Returning(t, r), std::make_pair(std::string(w == 6 ? "16.67" : "0.00"), visits * 2))
            << names[w];
    }
    // No estimate placeholder; Saturday holds the sessions of the 7th, the 14th and the late one.
    EXPECT_EQ(out.references.at(7), (std::vector<std::int32_t>{6, 13, 15}));
    EXPECT_EQ(out.references.at(1), (std::vector<std::int32_t>{0, 7, 14}));
}

TEST_F(TrafficReports, DayAndWeekdayReferencesAscendWhenTheViewsComeOutOfEntryOrder) {
    // Sunday 1 and Monday 2 March 2009; the views' entry indexes run backwards and jump.
    const std::int32_t entries[] = {40, 7, 31, 2, 19, 0};
    for (std::size_t i = 0; i < std::size(entries); ++i)
        Add({{At(2009, 3, 1 + static_cast<int>(i % 2), 12)}}).entryIndex = entries[i];
    const ReportRunInputs in = Inputs(At(2009, 3, 1, 12), At(2009, 3, 2, 12));
    const struct {
        int report;
        std::vector<int> columns;
        ReportOutput (*build)(const ResultTable&, const GlobalReportsDefinition&, const ReportRunInputs&);
    } cases[] = {{4, kDailyColumns, &BuildDailyReport}, {43, kWeekdayColumns, &BuildWeekdayReport}};
    for (const auto& c : cases) {
        const ReportOutput out = c.build(Table(c.report, c.columns), definition_, in);
        EXPECT_EQ(out.references.at(1), (std::vector<std::int32_t>{19, 31, 40})) << c.report;
        EXPECT_EQ(out.references.at(2), (std::vector<std::int32_t>{0, 2, 7})) << c.report;
        EXPECT_EQ(Int(Table(c.report, c.columns), out.rows.at(0), 81), 3) << c.report;
    }
}

TEST_F(TrafficReports, GoalCellsOfPlainAndCumulativeColumns) {
    constexpr int kPlain = 0x2000 + 7, kCumulative = 0x6000 + 7;
    const ResultTable t = Table(4, {89, 81, kPlain, kCumulative});
    definition_.excludeSpider = true;
    auto session = [&](int day, bool returning, int converted) -> ReportSession& {
        ReportSession& s = Add({{At(2009, 3, day, 10)}});
        s.returning = returning;
        Goals(s, {{7, converted}});
        return s;
    };
    session(7, true, 1);
    session(7, true, 0); // every goal session of the day returning: no first-visit denominator
    session(8, true, 0);
    session(8, false, 1).spider = true;    // excluded, goals included
    session(9, false, 1).continues = true; // counts its goals but no visit
    const ReportOutput out = BuildDailyReport(t, definition_, Inputs(At(2009, 3, 7, 10), At(2009, 3, 9, 10)));
    struct Row {
        int visits;
        const char* plain;
        int plainCount;
        const char* cumulative;
        int cumulativeCount;
    } rows[] = {
        {2, " 50.00", 2, "   ?  ", 0},
        {1, "  0.00", 1, "  0.00", 0},
        {0, "100.00", 1, "100.00", 1},
        {3, " 50.00", 4, "200.00", 1}, // the total: two conversions over one first visit
    };
    ASSERT_EQ(out.rows.size(), std::size(rows));
    for (std::size_t i = 0; i < out.rows.size(); ++i) {
        EXPECT_EQ(Int(t, out.rows[i], 81), rows[i].visits) << i;
        EXPECT_EQ(Goal(t, out.rows[i], kPlain),
                  std::make_pair(std::string(rows[i].plain), rows[i].plainCount))
            << i;
        EXPECT_EQ(Goal(t, out.rows[i], kCumulative),
                  std::make_pair(std::string(rows[i].cumulative), rows[i].cumulativeCount))
            << i;
    }

    // The hourly report divides both columns by the hour's goal sessions.
    const ResultTable hourly = Table(5, {82, kPlain, kCumulative});
    const ReportOutput hours =
        BuildHourlyReport(hourly, definition_, Inputs(At(2009, 3, 7, 10), At(2009, 3, 9, 10)));
    ASSERT_EQ(hours.rows.size(), 24u);
    EXPECT_EQ(Goal(hourly, hours.rows[10], kPlain), std::make_pair(std::string(" 50.00"), 4));
    EXPECT_EQ(Goal(hourly, hours.rows[10], kCumulative), std::make_pair(std::string(" 50.00"), 4));
    EXPECT_EQ(Goal(hourly, hours.rows[11], kPlain), std::make_pair(std::string("  0.00"), 0));
}

} // namespace
} // namespace quarn

namespace quarn {
namespace {

// Pages are the hits whose page path was not empty: a page-kind request without one moves no
// page between days, hours or weekdays.
TEST_F(TrafficReports, PagesAreTheHitsWithAPagePath) {
    // Two visits from Saturday 7 March 2009 23:50 into Sunday 0:10, each with two real pages
    // and two requests without a page path.
    for (int i = 0; i < 2; ++i)
        Add({{At(2009, 3, 7, 23, 50)},
             {At(2009, 3, 7, 23, 55), 1.0f, true, 200, 1, true},
             {At(2009, 3, 8, 0, 5), 1.0f, true, 200, 1, true},
             {At(2009, 3, 8, 0, 10)}})
            .netPages = 2;
    const ReportRunInputs in = Inputs(At(2009, 3, 7, 23, 50), At(2009, 3, 8, 0, 10));
    struct Case {
        int report;
        std::vector<int> columns;
        ReportOutput (*build)(const ResultTable&, const GlobalReportsDefinition&, const ReportRunInputs&);
        std::size_t first, second; // the rows of Saturday and Sunday (or of 23 h and 0 h)
        int firstPages, secondPages;
    } cases[] = {
        {4, kDailyColumns, BuildDailyReport, 0, 1, 2, 2},
        {5, kHourlyColumns, BuildHourlyReport, 23, 0, 1, 1}, // averaged over the two days
        {43, kWeekdayColumns, BuildWeekdayReport, 6, 0, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.report);
        const ResultTable t = Table(c.report, c.columns);
        const ReportOutput out = c.build(t, definition_, in);
        ASSERT_GT(out.rows.size(), std::max(c.first, c.second));
        EXPECT_EQ(Int(t, out.rows[c.first], 0), c.firstPages);
        EXPECT_EQ(Int(t, out.rows[c.second], 0), c.secondPages);
    }
}

} // namespace
} // namespace quarn
