#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "store/TextDictionary.h"

namespace quarn {
namespace {

TEST(TextDictionaryTest, RepeatedStoredTextKeepsItsFirstNumberAndBothNumbersKeepTheText) {
    TextDictionary d;
    d.Insert("/x", 0);
    d.Insert("/y", 1);
    d.Insert("/x", 2);
    EXPECT_EQ(d.Find("/x"), 0);
    ASSERT_TRUE(d.Text(2));
    EXPECT_EQ(*d.Text(2), "/x");
    EXPECT_EQ(d.Text(0)->data(), d.Text(2)->data());
    EXPECT_EQ(d.Number("/z"), 3);
}

TEST(TextDictionaryTest, ManyTextsKeepTheirNumbersWhileTheTableGrows) {
    TextDictionary d;
    std::vector<std::string> texts = {"", "a", "aa"};
    for (int i = 0; i < 5000; ++i)
        texts.push_back("/p" + std::to_string(i));
    for (std::size_t i = 0; i < texts.size(); ++i)
        EXPECT_EQ(d.Number(texts[i]), static_cast<std::int32_t>(i));
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const auto n = static_cast<std::int32_t>(i);
        EXPECT_EQ(d.Number(texts[i]), n);
        EXPECT_EQ(d.Find(texts[i]), n);
        ASSERT_TRUE(d.Text(n));
        EXPECT_EQ(*d.Text(n), texts[i]);
    }
    EXPECT_EQ(d.Size(), texts.size());
    EXPECT_EQ(d.Find("/p5000"), -1);
    EXPECT_FALSE(d.Text(static_cast<std::int32_t>(texts.size())));
}

TEST(TextDictionaryTest, AnEmptyTextIsNumberedAndDiffersFromAnUnusedNumber) {
    TextDictionary d;
    EXPECT_EQ(d.Number(""), 0);
    EXPECT_EQ(d.Number(""), 0);
    ASSERT_TRUE(d.Text(0));
    EXPECT_TRUE(d.Text(0)->empty());
    EXPECT_FALSE(d.Text(1));
    EXPECT_FALSE(d.Text(-1));
    const std::vector<NumberedText> rows = d.EntriesBetween(-1);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].number, 0);
}

// A damaged store may hand any number; it is kept without making room for every number below it.
TEST(TextDictionaryTest, FarAndNegativeStoredNumbersAreKeptAndListedInOrder) {
    TextDictionary d;
    d.Insert("/a", 0);
    d.Insert("/far", 2000000000);
    d.Insert("/neg", -7);
    d.Insert("/b", 1);
    d.Insert("/other", 2000000000);
    ASSERT_TRUE(d.Text(2000000000));
    EXPECT_EQ(*d.Text(2000000000), "/far");
    ASSERT_TRUE(d.Text(-7));
    EXPECT_EQ(*d.Text(-7), "/neg");
    EXPECT_FALSE(d.Text(2));
    EXPECT_EQ(d.Find("/other"), 2000000000);
    EXPECT_EQ(d.NextNumber(), 2000000001);
    EXPECT_EQ(d.Number("/c"), 2000000001);

    std::vector<std::int32_t> numbers;
    std::vector<std::string> texts;
    for (const NumberedText& e : d.EntriesBetween(-100)) {
        numbers.push_back(e.number);
        texts.emplace_back(e.text);
    }
    EXPECT_EQ(numbers, (std::vector<std::int32_t>{-7, 0, 1, 2000000000, 2000000001}));
    EXPECT_EQ(texts, (std::vector<std::string>{"/neg", "/a", "/b", "/far", "/c"}));
    ASSERT_EQ(d.EntriesBetween(0, 2000000000).size(), 1u);
    EXPECT_EQ(d.EntriesBetween(0, 2000000000)[0].text, "/b");
}

// A number first kept apart stays with its first text once the numbers in use reach it.
TEST(TextDictionaryTest, ANumberKeptApartKeepsItsTextWhenTheNumbersGrowPastIt) {
    TextDictionary d;
    d.Insert("/x", 1500);
    for (int i = 0; i < 1000; ++i)
        d.Insert("/p" + std::to_string(i), i);
    d.Insert("/y", 1500);
    ASSERT_TRUE(d.Text(1500));
    EXPECT_EQ(*d.Text(1500), "/x");
    EXPECT_EQ(d.Find("/y"), 1500);
    EXPECT_EQ(d.EntriesBetween(1499, 1501).size(), 1u);
    EXPECT_EQ(*d.Text(999), "/p999");
}

} // namespace
} // namespace quarn
