#include "config/GlobalReportsDefinition.h"

#include <gtest/gtest.h>

namespace quarn {
namespace {

TEST(GlobalReportsDefinitionTest, NumbersReadTheLeadingDecimal) {
    struct Case {
        std::u16string text;
        std::int32_t id;
    } cases[] = {
        {u" 42abc", 42}, {u"abc", 0}, {u"-7", -7}, {u"", 0}, {u"NULL", 0}, {u"+3x", 3},
    };
    for (const auto& c : cases) {
        GlobalReportsDefinition d;
        d.SetColumn(0, c.text);
        EXPECT_EQ(d.ID, c.id);
    }
}

TEST(GlobalReportsDefinitionTest, SwitchesAreOffOnlyForExactFalse) {
    struct Case {
        std::u16string text;
        bool on;
    } cases[] = {
        {u"FALSE", false}, {u"False", true}, {u"false", true}, {u"", true},
        {u"NULL", true},   {u"0", true},     {u"TRUE", true},
    };
    for (int pos : {12, 13, 14, 15, 21, 23, 29, 30}) {
        for (const auto& c : cases) {
            GlobalReportsDefinition d;
            d.SetColumn(pos, c.text);
            std::string stored = d.ColumnText(pos);
            EXPECT_EQ(stored, c.on ? "TRUE" : "FALSE") << pos;
        }
    }
    GlobalReportsDefinition d;
    d.SetColumn(13, u"FALSE");
    EXPECT_FALSE(d.excludeSpider);
    d.SetColumn(13, u"False");
    EXPECT_TRUE(d.excludeSpider);
}

TEST(GlobalReportsDefinitionTest, IsOffByDiscardOrRemovedOwner) {
    GlobalReportsDefinition d;
    d.SetColumn(30, u"FALSE");
    d.SetColumn(3, u"-1");
    EXPECT_FALSE(d.IsOff());
    d.SetColumn(3, u"-2");
    EXPECT_TRUE(d.IsOff());
    d.SetColumn(3, u"0");
    d.SetColumn(30, u"TRUE");
    EXPECT_TRUE(d.IsOff());
}

TEST(GlobalReportsDefinitionTest, EveryPositionRoundTripsThroughItsText) {
    GlobalReportsDefinition d;
    for (int n = 0; n < GlobalReportsDefinition::kColumnCount; ++n) {
        if (GlobalReportsDefinition::IsSwitchColumn(n))
            d.SetColumn(n, n % 2 ? u"FALSE" : u"TRUE");
        else if (GlobalReportsDefinition::IsNumberColumn(n))
            d.SetColumn(n, std::u16string(u"1") + char16_t(u'0' + n % 10));
        else
            d.SetColumn(n, u"t\u00e9xt" + std::u16string(1, char16_t(u'A' + n)));
    }
    GlobalReportsDefinition copy;
    for (int n = 0; n < GlobalReportsDefinition::kColumnCount; ++n)
        copy.SetColumnAnsi(n, d.ColumnText(n));
    for (int n = 0; n < GlobalReportsDefinition::kColumnCount; ++n)
        EXPECT_EQ(copy.ColumnText(n), d.ColumnText(n)) << n;
    EXPECT_EQ(d.name, "t\xe9xtB"); // converted to the ANSI code page
}

TEST(GlobalReportsDefinitionTest, OutOfRangePositionsChangeNothingAndCopiesCarryColumns) {
    GlobalReportsDefinition d;
    d.SetColumn(1, u"Pages");
    d.columns.emplace_back(2, "Page");
    d.SetColumn(31, u"x");
    d.SetColumn(-1, u"x");
    GlobalReportsDefinition copy = d;
    for (int n = 0; n < GlobalReportsDefinition::kColumnCount; ++n)
        EXPECT_EQ(copy.ColumnText(n), d.ColumnText(n));
    ASSERT_EQ(copy.columns.size(), 1u);
    EXPECT_EQ(copy.columns[0].caption, "Page");
    EXPECT_EQ(d.ColumnText(31), "");
}

TEST(GlobalReportsDefinitionTest, LongTextsAreCutBelowTheBuffer) {
    GlobalReportsDefinition d;
    d.SetColumn(22, std::u16string(2000, u'x'));
    EXPECT_EQ(d.HTMLFile.size(), GlobalReportsDefinition::kMaxText);
}

} // namespace
} // namespace quarn
