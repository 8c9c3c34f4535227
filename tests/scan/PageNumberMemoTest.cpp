#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "scan/SessionContext.h"
#include "store/TextDictionary.h"

namespace quarn {
namespace {

// Every number the memo hands out must be the one the dictionary gives the text at that moment.
TEST(PageNumberMemo, EveryNumberIsTheDictionarysForTheText) {
    std::vector<std::string> pages;
    for (int i = 0; i < 3000; ++i) // many more texts than the memo has places: clashes
        pages.push_back("/shop/item" + std::to_string(i % 700) + ".html");
    pages.push_back("/" + std::string(200, 'l')); // longer than a place holds
    pages.push_back("/" + std::string(200, 'l'));
    pages.push_back("");
    pages.push_back("");
    TextDictionary dictionary;
    TextDictionary same; // numbered without the memo
    PageNumberMemo memo;
    for (const std::string& page : pages)
        ASSERT_EQ(memo.Number(dictionary, page), same.Number(page)) << page;
    EXPECT_EQ(dictionary.Size(), 702u);
}

TEST(PageNumberMemo, AnEmptiedOrAnotherDictionaryGetsNoKeptNumber) {
    PageNumberMemo memo;
    TextDictionary dictionary;
    ASSERT_EQ(memo.Number(dictionary, "/a.html"), 0);
    ASSERT_EQ(memo.Number(dictionary, "/b.html"), 1);
    dictionary.Clear();
    EXPECT_EQ(memo.Number(dictionary, "/b.html"), 0);
    EXPECT_EQ(memo.Number(dictionary, "/a.html"), 1);

    // A dictionary made where one was freed is another dictionary.
    auto first = std::make_unique<TextDictionary>();
    ASSERT_EQ(memo.Number(*first, "/a.html"), 0);
    ASSERT_EQ(memo.Number(*first, "/b.html"), 1);
    first.reset();
    auto second = std::make_unique<TextDictionary>();
    EXPECT_EQ(memo.Number(*second, "/b.html"), 0);
    EXPECT_EQ(memo.Number(*second, "/a.html"), 1);
    EXPECT_EQ(memo.Number(dictionary, "/a.html"), 1); // and back to the first one
    EXPECT_EQ(memo.Number(dictionary, "/c.html"), 2);
}

TEST(PageNumberMemo, AFullDictionarysRefusalIsNotKept) {
    TextDictionary dictionary(1);
    PageNumberMemo memo;
    EXPECT_EQ(memo.Number(dictionary, "/a.html"), 0);
    EXPECT_EQ(memo.Number(dictionary, "/b.html"), -1);
    EXPECT_EQ(memo.Number(dictionary, "/a.html"), 0);
    dictionary.Clear();
    EXPECT_EQ(memo.Number(dictionary, "/b.html"), 0);
}

} // namespace
} // namespace quarn
