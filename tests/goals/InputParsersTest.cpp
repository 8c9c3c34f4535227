#include <ctime>

#include <gtest/gtest.h>

#include "goals/TypedRangeAndDateChecks.h"
#include "util/Calendar.h"

namespace quarn::test {
namespace {

constexpr std::int32_t Ip(int a, int b, int c, int d) {
    return static_cast<std::int32_t>((static_cast<std::uint32_t>(a) << 24) | (b << 16) | (c << 8) | d);
}

TEST(AddressTemplate, AcceptsAddressesAndWildcardTemplates) {
    struct Case {
        const char* text;
        bool ok;
        std::int32_t value;
    } cases[] = {
        {"10.0.0.1", true, Ip(10, 0, 0, 1)},
        {"  192.168.1.20", true, Ip(192, 168, 1, 20)},
        {"255.255.255.255", true, Ip(255, 255, 255, 255)},
        {"1.2.3.4  ", true, Ip(1, 2, 3, 4)},
        // a wildcard group is the low end of its range, never a repeated number
        {"192.11.134.*", true, Ip(192, 11, 134, 0)},
        {"192.11.*", true, Ip(192, 11, 0, 0)},
        {"10.*", true, Ip(10, 0, 0, 0)},
        {"192.*.1.1", false, 0},
        {"1.2.3", false, 0},
        {"256.1.1.1", false, 0},
        {"1.2.3.256", false, 0},
        {"1.2.3.4 5", false, 0},
        {"*", false, 0},
        {"", false, 0},
        {"   ", false, 0},
        {"1..2.3", false, 0},
        {"1.2.3.4.5", false, 0},
        {"1.2.3.4.*", false, 0},
        {"1.2.3.*4", false, 0},
        {"1.2.3.x", false, 0},
        {"99999999999.1.1.1", false, 0},
    };
    for (const auto& c : cases) {
        std::int32_t value = 77;
        EXPECT_EQ(ParseIpTemplate(c.text, value), c.ok) << '"' << c.text << '"';
        if (c.ok) EXPECT_EQ(value, c.value) << c.text;
    }
}

std::int32_t Day(int year, int month, int day) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    return DateToSeconds(t);
}

TEST(DateParser, ReadsYearMonthDay) {
    struct Case {
        const char* text;
        bool ok;
        std::int32_t seconds;
    } cases[] = {
        {"2008/01/31", true, Day(2008, 1, 31)},
        {"2008-1-31", true, Day(2008, 1, 31)},
        {"2008/12/1", true, Day(2008, 12, 1)},
        {"2008/03/00", true, Day(2008, 2, 29)}, // day 0: the day before the first
        {"2045/06/15", true, Day(2030, 6, 15)}, // later years read as 2030
        {"2008/13/01", false, 0},
        {"2008/00/01", false, 0},
        {"2008/01/32", false, 0},
        {"08/1/1", false, 0},
        {"2008/01/011", false, 0},
        {"1980/01/01", false, 0}, // before the calendar: no seconds exist
        {"1992/01/00", false, 0},
        {"abcdefgh", false, 0},
    };
    for (const auto& c : cases) {
        std::int32_t seconds = 77;
        EXPECT_EQ(ParseDateYMD(c.text, seconds), c.ok) << c.text;
        if (c.ok) EXPECT_EQ(seconds, c.seconds) << c.text;
    }
    std::int32_t first = -5;
    ASSERT_TRUE(ParseDateYMD("1992/01/01", first));
    EXPECT_EQ(first, 0);
}

} // namespace
} // namespace quarn::test

#include "goals/GlobalFilter.h"

namespace quarn::test {
namespace {

TEST(AddressFilter, NumbersFromTheFilterTexts) {
    struct Case {
        const char* first;
        const char* second;
        std::int32_t long1, long2;
    } cases[] = {
        {"10.0.0.1", "10.0.0.9", Ip(10, 0, 0, 1), Ip(10, 0, 0, 9)},
        {"10.0.0.*", "10.0.0.100", Ip(10, 0, 0, 0), Ip(10, 0, 0, 100)},
        {"10.0.0.1", "10.0.*", Ip(10, 0, 0, 1), Ip(10, 0, 255, 255)},
        {"192.11.134.*", "", Ip(192, 11, 134, 0), Ip(192, 11, 134, 255)},
        {"192.11.*", "NULL", Ip(192, 11, 0, 0), Ip(192, 11, 255, 255)},
        {"10.*", "", Ip(10, 0, 0, 0), Ip(10, 255, 255, 255)},
        {"1.2.3.4", "", Ip(1, 2, 3, 4), -7}, // one address: the second number stays
    };
    for (const auto& c : cases) {
        GlobalFilter f;
        f.type = kFilterAddresses;
        f.target_str1 = c.first;
        f.target_str2 = c.second;
        f.target_long2 = -7;
        ComputeAddressFilterNumbers(f);
        EXPECT_EQ(f.target_long1, c.long1) << c.first << " " << c.second;
        EXPECT_EQ(f.target_long2, c.long2) << c.first << " " << c.second;
    }
    GlobalFilter other;
    other.type = 10;
    other.target_str1 = "1.2.3.4";
    ComputeAddressFilterNumbers(other);
    EXPECT_EQ(other.target_long1, 0);
}

} // namespace
} // namespace quarn::test
