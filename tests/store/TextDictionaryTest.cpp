#include <gtest/gtest.h>

#include <algorithm>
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
    // Enough texts that the table outgrows the heap into memory of its own (2 MB and more).
    for (int i = 0; i < 60000; ++i)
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
    EXPECT_EQ(d.Find("/p60000"), -1);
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

TEST(TextDictionaryTest, TextsThatDifferOnlyNearTheInlineLengthsGetTheirOwnNumbers) {
    // Short texts are compared where the table keeps them, longer ones by their first bytes and
    // then their kept copy: every pair here differs in one byte on either side of those bounds.
    const std::string base(40, 'p');
    std::vector<std::string> texts;
    for (std::size_t size : {0, 1, 11, 12, 13, 19, 20, 21, 39, 40})
        for (std::size_t at = 0; at < size; at += std::max<std::size_t>(1, size / 5)) {
            std::string t = base.substr(0, size);
            t[at] = 'q';
            texts.push_back(t);
        }
    for (std::size_t size : {0, 12, 13, 20, 21, 40})
        texts.push_back(base.substr(0, size));
    TextDictionary d;
    for (std::size_t round = 0; round < 2; ++round)
        for (std::size_t i = 0; i < texts.size(); ++i) {
            SCOPED_TRACE(texts[i] + " round " + std::to_string(round));
            EXPECT_EQ(d.Number(texts[i]), static_cast<std::int32_t>(i));
            EXPECT_EQ(d.Find(texts[i]), static_cast<std::int32_t>(i));
            ASSERT_TRUE(d.Text(static_cast<std::int32_t>(i)));
            EXPECT_EQ(*d.Text(static_cast<std::int32_t>(i)), texts[i]);
        }
    EXPECT_EQ(d.Size(), texts.size());
}

TEST(TextDictionaryTest, ATextStoredUnderASecondNumberKeepsItWhenItsFirstNumberHoldsAnotherText) {
    // A damaged store: number 0 comes twice, then the second text of 0 comes again under 1.
    for (const std::string& tail : {std::string(), std::string(30, 'z')}) {
        TextDictionary d;
        d.Insert("/first" + tail, 0);
        d.Insert("/second" + tail, 0);
        d.Insert("/second" + tail, 1);
        EXPECT_EQ(*d.Text(0), "/first" + tail);
        ASSERT_TRUE(d.Text(1));
        EXPECT_EQ(*d.Text(1), "/second" + tail);
        EXPECT_EQ(d.Find("/second" + tail), 0);
    }
}

} // namespace
} // namespace quarn
