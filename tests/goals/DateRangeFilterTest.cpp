// The date-and-hour filter of the date filter dialog and the texts of its filter list.
#include <gtest/gtest.h>

#include "goals/DateRangeFilter.h"
#include "goals/TypedRangeAndDateChecks.h"

namespace quarn {
namespace {

std::int32_t Day(const char* ymd) {
    std::int32_t s = 0;
    EXPECT_TRUE(ParseDateYMD(ymd, s));
    return s;
}

TEST(DateRangeFilter, MonthLengthsKnowLeapYears) {
    EXPECT_EQ(DaysInMonth(2012, 2), 29);
    EXPECT_EQ(DaysInMonth(2010, 2), 28);
    EXPECT_EQ(DaysInMonth(2000, 2), 29);
    EXPECT_EQ(DaysInMonth(2100, 2), 28);
    EXPECT_EQ(DaysInMonth(2010, 1), 31);
    EXPECT_EQ(DaysInMonth(2010, 4), 30);
    EXPECT_EQ(DaysInMonth(2010, 13), 0);
}

TEST(DateRangeFilter, RangesEndOneSecondBeforeTheLastHour) {
    struct Case {
        DateHour first, last;
        const char* str1;
        const char* str2;
        std::int32_t long1, long2; // long2 -1: refused
    } cases[] = {
        {{2010, 1, 10, 0},
         {2010, 1, 20, 0},
         "2010/01/10",
         "2010/01/20",
         Day("2010/01/10"),
         Day("2010/01/20") - 1},
        {{2010, 1, 10, 8},
         {2010, 1, 10, 23},
         "2010/01/10",
         "2010/01/10",
         Day("2010/01/10") + 8 * 3600,
         Day("2010/01/10") + 23 * 3600 - 1},
        {{2012, 2, 29, 0},
         {2012, 3, 1, 0},
         "2012/02/29",
         "2012/03/01",
         Day("2012/02/29"),
         Day("2012/03/01") - 1},
        {{2010, 1, 20, 0}, {2010, 1, 10, 0}, "", "", 0, -1}, // reversed
        {{2010, 1, 10, 5}, {2010, 1, 10, 5}, "", "", 0, -1}, // empty range
        {{2011, 2, 29, 0}, {2011, 3, 1, 0}, "", "", 0, -1},  // no such day
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.first.year) + "/" + std::to_string(c.first.month) + "/" +
                     std::to_string(c.first.day));
        GlobalFilter f;
        std::string message;
        const bool built = BuildDateRangeFilter(c.first, c.last, f, message);
        ASSERT_EQ(built, c.long2 != -1) << message;
        if (!built) {
            EXPECT_FALSE(message.empty());
            continue;
        }
        EXPECT_FALSE(f.status);
        EXPECT_EQ(f.type, kFilterDateRange);
        EXPECT_EQ(f.target_str1, c.str1);
        EXPECT_EQ(f.target_str2, c.str2);
        EXPECT_EQ(f.target_long1, c.long1);
        EXPECT_EQ(f.target_long2, c.long2);
    }
}

TEST(DateRangeFilter, ListTexts) {
    GlobalFilter spiders{true, 14, "", "", "", 0, 0};
    EXPECT_STREQ(FilterModeText(spiders), "Exclude");
    EXPECT_EQ(DateFilterListTypeName(14), "Spiders");
    EXPECT_EQ(DateFilterListTypeName(30), "");
    GlobalFilter hours{false, kFilterHours, "", "NULL", "NULL", 8, 17};
    EXPECT_STREQ(FilterModeText(hours), "Include");
    EXPECT_EQ(FilterTargetText(hours), "From 08:00 to 17:00");
    EXPECT_EQ(FilterTargetText({false, kFilterHitFileKinds, "", "", "", 2, 0}), "Resources");
    EXPECT_EQ(FilterTargetText({false, kFilterVisitorFileKinds, "", "", "", 7, 0}), "");
    EXPECT_EQ(FilterTargetText({false, 2, "", "10.0.0.*", "NULL", 0, 0}), "10.0.0.*");
    EXPECT_EQ(FilterTargetText({false, 5, "", "2010/01/10", "2010/01/20", 0, 0}),
              "From:2010/01/10 to:2010/01/20");
}

} // namespace
} // namespace quarn
