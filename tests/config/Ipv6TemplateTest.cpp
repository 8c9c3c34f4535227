#include <gtest/gtest.h>

#include "config/AddressTemplates.h"

namespace quarn {
namespace {

TEST(Ipv6Template, AcceptsOnlyColonSeparatedTemplates) {
    struct Case {
        const char* text;
        bool ok;
    } cases[] = {
        {"2001:1a07:109c:*:*:fb00:*", true},
        {"fe80:0:0:0:0:0:0:1", true},
        {"fe80:*", true},
        {"::1", false},
        {"2001::1", false},
        {"192.168.0.1", false},
        {"", false},
        {"1:2:3:4:5:6:7:8:9", false},
        {"2001:db8:", true},
        {"20x01:db8", true},  // other characters are skipped
        {"2001:zz:1", false}, // ...so this group is empty
        {"::ffff:10.0.0.1", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseIpv6Template(c.text, nullptr, false, false), c.ok) << c.text;
}

TEST(Ipv6Template, FillsTheChosenBoundGroupByGroup) {
    Ipv6Range r;
    ASSERT_TRUE(ParseIpv6Template("2001:1a07:109c:*:*:fb00:*", &r, true, false));
    const uint16_t low[] = {0x2001, 0x1a07, 0x109c, 0, 0, 0xfb00, 0, 0};
    const uint8_t lowWild[] = {0, 0, 0, 1, 1, 0, 1, 1};
    for (int g = 0; g < 8; ++g) {
        EXPECT_EQ(r.lowWild[g], lowWild[g]) << "group " << g;
        if (!lowWild[g]) EXPECT_EQ(r.low[g], low[g]) << "group " << g;
        EXPECT_EQ(r.highWild[g], 0) << "the other bound is untouched";
    }

    ASSERT_TRUE(ParseIpv6Template("fe80:0:0:0:0:0:0:1", &r, true, true));
    for (int g = 0; g < 8; ++g)
        EXPECT_EQ(r.highWild[g], 0) << "group " << g;
    EXPECT_EQ(r.high[0], 0xfe80);
    EXPECT_EQ(r.high[7], 1);

    ASSERT_TRUE(ParseIpv6Template("fe80:*", &r, true, true));
    EXPECT_EQ(r.high[0], 0xfe80);
    for (int g = 1; g < 8; ++g)
        EXPECT_EQ(r.highWild[g], 1) << "group " << g;
}

TEST(Ipv6Template, AGroupEndingAtADotReadsAsDecimal) {
    Ipv6Range r;
    ASSERT_TRUE(ParseIpv6Template("1:10.20", &r, true, false));
    EXPECT_EQ(r.low[0], 1);
    EXPECT_EQ(r.low[1], 10) << "decimal before '.'";
    EXPECT_EQ(r.low[2], 20) << "the last group after '.' is decimal too";
    EXPECT_EQ(r.lowWild[3], 1);
}

} // namespace
} // namespace quarn
