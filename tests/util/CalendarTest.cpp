#include "util/Calendar.h"
#include "store/DateRange.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "ScriptedMessages.h"
#include "TempDir.h"
#include "platform/Bytes.h"
#include "store/DBInterface.h"

namespace quarn {
namespace {

// Days from 1970-01-01 of a proleptic Gregorian date, to check the calendar against real time.
std::int64_t DaysFromCivil(int y, int m, int d) {
    y -= m <= 2;
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = y - era * 400;
    const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return static_cast<std::int64_t>(era) * 146097 + doe - 719468;
}

// The calendar's value: real seconds since 1992-01-01, one day less from 2001 on.
std::int64_t Expected(int y, int mo, int d, int h, int mi, int s) {
    std::int64_t t = (DaysFromCivil(y, mo, d) - DaysFromCivil(1992, 1, 1)) * 86400 + h * 3600 + mi * 60 + s;
    if (y >= 2001) t -= 86400;
    return t;
}

std::tm Date(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
    std::tm t{};
    t.tm_year = y - 1900;
    t.tm_mon = mo - 1;
    t.tm_mday = d;
    t.tm_hour = h;
    t.tm_min = mi;
    t.tm_sec = s;
    return t;
}

struct RoundTrip {
    int y, mo, d, h, mi, s;
};

TEST(Calendar, RoundTripsAcrossLeapYearsMonthEndsAndTheYear2000) {
    const RoundTrip cases[] = {
        {1992, 1, 1, 0, 0, 0},      {1992, 2, 29, 12, 0, 0},    {1992, 12, 31, 23, 59, 59},
        {1993, 1, 1, 0, 0, 0},      {1996, 2, 29, 0, 0, 0},     {1996, 3, 1, 0, 0, 0},
        {1999, 12, 31, 23, 59, 59}, {2000, 1, 1, 0, 0, 0},      {2000, 2, 29, 0, 0, 0},
        {2000, 3, 1, 0, 0, 0},      {2000, 12, 30, 23, 59, 59}, {2001, 1, 1, 0, 0, 0},
        {2001, 2, 28, 23, 59, 59},  {2001, 3, 1, 0, 0, 0},      {2004, 2, 29, 6, 7, 8},
        {2010, 6, 15, 8, 30, 0},    {2010, 4, 30, 23, 59, 59},  {2010, 5, 1, 0, 0, 0},
        {2028, 12, 31, 23, 59, 59}, {2031, 12, 31, 23, 59, 59},
    };
    for (const RoundTrip& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.y << "-" << c.mo << "-" << c.d << " " << c.h << ":" << c.mi << ":" << c.s);
        const std::int32_t t = DateToSeconds(Date(c.y, c.mo, c.d, c.h, c.mi, c.s));
        EXPECT_EQ(t, Expected(c.y, c.mo, c.d, c.h, c.mi, c.s));
        std::tm back{};
        ASSERT_TRUE(SecondsToDate(t, back));
        EXPECT_EQ(back.tm_year, c.y - 1900);
        EXPECT_EQ(back.tm_mon, c.mo - 1);
        EXPECT_EQ(back.tm_mday, c.d);
        EXPECT_EQ(back.tm_hour, c.h);
        EXPECT_EQ(back.tm_min, c.mi);
        EXPECT_EQ(back.tm_sec, c.s);
    }
}

TEST(Calendar, YearTableGivesTheYear2000OnlyThreeHundredSixtyFiveDays) {
    const CalendarTables& t = BuildCalendarTables();
    EXPECT_EQ(t.yearStart[0], 0);
    EXPECT_EQ(t.yearStart[1], 366 * 86400);
    EXPECT_EQ(t.yearStart[8], (8 * 365 + 2) * 86400);
    EXPECT_EQ(t.yearStart[9] - t.yearStart[8], 365 * 86400);
    EXPECT_EQ(t.yearStart[13] - t.yearStart[12], 366 * 86400); // 2004
    EXPECT_EQ(t.monthEnd[0], 31 * 86400);
    EXPECT_EQ(t.monthEnd[10], 334 * 86400);
    EXPECT_EQ(DateToSeconds(Date(1999, 12, 31, 23, 59, 59)), t.yearStart[8] - 1);
}

TEST(Calendar, LastDayOf2000IsTheFirstDayOf2001) {
    const std::int32_t dec31 = DateToSeconds(Date(2000, 12, 31, 10, 0, 0));
    EXPECT_EQ(dec31, DateToSeconds(Date(2001, 1, 1, 10, 0, 0)));
    std::tm back{};
    ASSERT_TRUE(SecondsToDate(dec31, back));
    EXPECT_EQ(back.tm_year, 101);
    EXPECT_EQ(back.tm_mon, 0);
    EXPECT_EQ(back.tm_mday, 1);
    EXPECT_EQ(DateToSeconds(Date(2000, 3, 1)) - DateToSeconds(Date(2000, 2, 29)), 86400);
}

TEST(Calendar, FieldsBeyondTheirRangeCarry) {
    EXPECT_EQ(DateToSeconds(Date(2010, 1, 32)), DateToSeconds(Date(2010, 2, 1)));
    EXPECT_EQ(DateToSeconds(Date(2010, 1, 1, 24, 0, 0)), DateToSeconds(Date(2010, 1, 2)));
    EXPECT_EQ(DateToSeconds(Date(2010, 1, 1, 0, 0, 3600)), DateToSeconds(Date(2010, 1, 1, 1, 0, 0)));
}

TEST(Calendar, TimesOutsideTheFortyYearsAreUnknownNotReadPastTheTables) {
    std::tm negativeMonth = Date(2010, 1, 1);
    negativeMonth.tm_mon = -1;
    EXPECT_EQ(DateToSeconds(negativeMonth), 0);
    std::tm negativeYear = Date(2010, 1, 1);
    negativeYear.tm_year = -5;
    EXPECT_EQ(DateToSeconds(negativeYear), 0);

    EXPECT_EQ(DateToSeconds(Date(1991, 12, 31, 23, 59, 59)), kUnknownTime);
    EXPECT_EQ(DateToSeconds(Date(2032, 1, 1)), kUnknownTime);
    EXPECT_EQ(DateToSeconds(Date(1970, 1, 1)), kUnknownTime);
    EXPECT_EQ(DateToSeconds(Date(2031, 12, 32)), kUnknownTime); // carries past the last day
    EXPECT_EQ(DateToSeconds(Date(1992, 1, 0)), kUnknownTime);   // carries before the first day
    std::tm month12 = Date(2010, 1, 1);
    month12.tm_mon = 12;
    EXPECT_EQ(DateToSeconds(month12), kUnknownTime);

    EXPECT_EQ(DateToSeconds(Date(2031, 12, 31, 23, 59, 59)), LastCalendarSecond());
    for (std::int32_t t : {kUnknownTime, -86400, LastCalendarSecond() + 1, INT32_MAX, INT32_MIN}) {
        std::tm back = Date(2020, 5, 5, 5, 5, 5);
        EXPECT_FALSE(SecondsToDate(t, back)) << t;
        EXPECT_EQ(back.tm_year, 92);
        EXPECT_EQ(back.tm_mon, 0);
        EXPECT_EQ(back.tm_mday, 1);
        EXPECT_EQ(back.tm_hour, 0);
    }
}

TEST(Calendar, SecondsToDateLeavesTheOtherFieldsAlone) {
    std::tm t{};
    t.tm_wday = 77;
    t.tm_yday = 88;
    t.tm_isdst = 99;
    ASSERT_TRUE(SecondsToDate(12345678, t));
    EXPECT_EQ(t.tm_wday, 77);
    EXPECT_EQ(t.tm_yday, 88);
    EXPECT_EQ(t.tm_isdst, 99);
}

TEST(Calendar, ParseLogDateTimeReadsTheRowForm) {
    const std::int32_t expected = DateToSeconds(Date(2010, 6, 15, 8, 30, 0));
    struct Case {
        const char* text;
        std::int32_t expected;
    } cases[] = {
        {"2010/06/15 08:30:00", expected},
        {"2010/6/15 8:30:0", expected},
        {"3010/06/15 08:30:00", expected}, // the first digit of the year is not read
        {"2010/06/15 08:30", expected},
        {"2010/06/15 08:30:00 trailing:9", expected},
        {"", 0}, // month -1
        {"20", 0},
        {"2010/06/15", DateToSeconds(Date(2010, 6, 15))},
        {"1999/06/15 00:00:00", kUnknownTime}, // read as 2999
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseLogDateTime(c.text), c.expected) << c.text;
}

TEST(Calendar, ConcurrentFirstConversionsAgree) {
    std::vector<std::thread> threads;
    std::vector<std::int32_t> results(8);
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&results, i] { results[i] = DateToSeconds(Date(2015, 7, 4, 1, 2, 3)); });
    for (auto& t : threads)
        t.join();
    for (std::int32_t r : results)
        EXPECT_EQ(r, Expected(2015, 7, 4, 1, 2, 3));
}

TEST(Calendar, SampledTimesAcrossTheSpanConvertBack) {
    // Every day start and a few odd seconds across the whole span convert back to themselves.
    for (std::int32_t t = 0; t <= LastCalendarSecond() - 86400; t += 86400 - 7) {
        std::tm d{};
        ASSERT_TRUE(SecondsToDate(t, d));
        ASSERT_EQ(DateToSeconds(d), t);
        ASSERT_GE(d.tm_mday, 1);
        ASSERT_LE(d.tm_mday, 31);
    }
}

// A store whose DATE_RANGE holds the given (DATE1, DATE2) records; none: no DATE_RANGE table.
std::filesystem::path MakeRangeStore(const test::TempDir& dir,
                                     const std::vector<std::pair<std::int32_t, std::int32_t>>& rows,
                                     bool withTable = true) {
    const std::filesystem::path path = dir / "report.db";
    DBInterface db;
    EXPECT_EQ(db.createDatabase(path), 0);
    EXPECT_EQ(db.openDatabase(path), 0);
    if (withTable) {
        const FieldList fields = {PrimaryKeyField(), FieldDescriptor(FT_NUMERIC, 4, "DATE1"),
                                  FieldDescriptor(FT_NUMERIC, 4, "DATE2")};
        EXPECT_EQ(db.createTable(path, "DATE_RANGE", fields), 0);
        std::int32_t key = 0;
        for (const auto& [first, last] : rows) {
            unsigned char record[13] = {' '};
            le::PutI32(record + 1, key++);
            le::PutI32(record + 5, first);
            le::PutI32(record + 9, last);
            EXPECT_EQ(db.insertRecord(path, "DATE_RANGE", record, sizeof record), 0);
        }
    }
    db.closeDatabase(path);
    return path;
}

TEST(Calendar, GetDateRange) {
    test::ScriptedMessages messages;
    const std::int32_t june15 = DateToSeconds(Date(2010, 6, 15, 8, 30, 0));
    const std::int32_t jan2 = DateToSeconds(Date(2011, 1, 2));
    struct Case {
        const char* what;
        bool withTable;
        std::vector<std::pair<std::int32_t, std::int32_t>> rows;
        const char* first;
        const char* last;
    } cases[] = {
        {"both dates", true, {{june15, jan2}}, "2010/6/15", "2011/1/2"},
        {"same day twice", true, {{june15, june15}}, "2010/6/15", "2010/6/15"},
        {"first record counts", true, {{june15, june15}, {jan2, jan2}}, "2010/6/15", "2010/6/15"},
        {"unknown time", true, {{kUnknownTime, june15}}, "-", "2010/6/15"},
        {"no record", true, {}, "-", "-"},
        {"no table", false, {}, "-", "-"},
    };
    for (const Case& c : cases) {
        test::TempDir dir;
        const std::filesystem::path path = MakeRangeStore(dir, c.rows, c.withTable);
        std::string first, last;
        DBInterface db;
        GetDateRange(path, first, last, db); // not open: opened for the read
        EXPECT_EQ(first, c.first) << c.what;
        EXPECT_EQ(last, c.last) << c.what;
        EXPECT_FALSE(db.isOpen(path)) << c.what;

        ASSERT_EQ(db.openDatabase(path), 0);
        first = last = "x";
        GetDateRange(path, first, last, db); // already open: stays open
        EXPECT_EQ(first, c.first) << c.what;
        EXPECT_TRUE(db.isOpen(path)) << c.what;
    }
    test::TempDir dir;
    std::string first = "x", last = "x";
    DBInterface db;
    GetDateRange(dir / "missing.db", first, last, db);
    EXPECT_EQ(first, "-");
    EXPECT_EQ(last, "-");
    EXPECT_TRUE(messages.shown().empty());
}

TEST(Calendar, TheHourAloneIsTheHourOfTheWholeDate) {
    // Every hour of the forty years (an odd step reaches every hour of every day in turn), the
    // ends of the range and times outside it.
    std::vector<std::int32_t> times = {
        -1, kUnknownTime, 0, 3599, 3600, LastCalendarSecond(), LastCalendarSecond() - 3600, INT32_MAX};
    for (std::int64_t t = 0; t <= LastCalendarSecond(); t += 3599)
        times.push_back(static_cast<std::int32_t>(t));
    for (const std::int32_t t : times) {
        std::tm date{};
        SecondsToDate(t, date);
        ASSERT_EQ(CalendarHour(t), date.tm_hour) << t;
    }
}

} // namespace
} // namespace quarn
