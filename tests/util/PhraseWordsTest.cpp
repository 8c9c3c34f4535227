#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "util/PhraseWords.h"

namespace quarn {
namespace {

using Words = std::vector<std::string>;

TEST(PhraseWordsTest, KeywordListKeepsSignificantWordsOnly) {
    struct Case {
        const char* name;
        std::string phrase;
        Words expected;
    };
    const Case cases[] = {
        {"word inside the joined common words", "\"cheap (he) shoes\", online", {"cheap", "shoes", "online"}},
        {"short word outside the common words",
         "\"cheap (red) shoes\", online",
         {"cheap", "red", "shoes", "online"}},
        {"common words dropped, long ones kept", "the shoes of la maison", {"shoes", "maison"}},
        {"part of a common word", "he nd xq", {"xq"}},
        {"repeated words stay", "shoes shoes sale", {"shoes", "shoes", "sale"}},
        {"control codes vanish, code 31 stays", "sh\toes\x1f x\x01y", {"shoes\x1f", "xy"}},
        {"8-bit letters are kept", "caf\xE9 cr\xE8me", {"caf\xE9", "cr\xE8me"}},
        {"escapes are not decoded here", "red%20shoes", {"red%20shoes"}},
        {"blanks only", "  \"\" , () ", {}},
        {"control codes only", "\x01\x02\x1e", {}},
        {"empty", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Words words = {"before"};
        ExtractKeywordList(c.phrase, words);
        Words expected = {"before"};
        expected.insert(expected.end(), c.expected.begin(), c.expected.end());
        EXPECT_EQ(words, expected);
    }
}

TEST(PhraseWordsTest, KeywordListReadsOnlyTheFirst512Characters) {
    const std::string phrase = std::string(505, 'a') + " abcdef" + " shoes";
    Words words;
    ExtractKeywordList(phrase, words);
    EXPECT_EQ(words, (Words{std::string(505, 'a'), "abcdef"}));
}

TEST(PhraseWordsTest, PlainWordsSplitAtBlanksAndPlusSigns) {
    struct Case {
        const char* name;
        std::string phrase;
        Words expected;
    };
    const Case cases[] = {
        {"plus, blank and quotes", "red+shoes \"sale\"", {"red", "shoes", "sale"}},
        {"runs of separators", "++red  + shoes+", {"red", "shoes"}},
        {"quote inside a word", "o\"neil", {"oneil"}},
        {"repeated and common words stay", "the red the red", {"the", "red", "the", "red"}},
        {"escapes are not decoded", "caf%E9+au%20lait", {"caf%E9", "au%20lait"}},
        {"only separators", " +\"\"+ ", {}},
        {"empty", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Words words;
        SplitPhraseWords(c.phrase, words);
        EXPECT_EQ(words, c.expected);
    }
}

TEST(PhraseWordsTest, WordSetsAreTriplesThenPairsThenWords) {
    struct Case {
        const char* name;
        std::string phrase;
        Words expected;
    };
    const Case cases[] = {
        {"one word", "shoes", {"shoes"}},
        {"two words", "red+shoes", {"red shoes", "red", "shoes"}},
        {"three words", "a b c", {"a b c", "a b", "b c", "a", "b", "c"}},
        {"repeated words", "red red red", {"red red red", "red red", "red red", "red", "red", "red"}},
        {"quotes and plus",
         "\"buy\"+red  shoes",
         {"buy red shoes", "buy red", "red shoes", "buy", "red", "shoes"}},
        {"seven words: four triples only",
         "a b c d e f g",
         {"a b c", "b c d", "c d e", "d e f", "a b", "b c", "c d", "d e", "e f", "f g", "a", "b", "c", "d",
          "e", "f", "g"}},
        {"empty", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Words sets = {"before"};
        BuildWordSets(c.phrase, sets);
        Words expected = {"before"};
        expected.insert(expected.end(), c.expected.begin(), c.expected.end());
        EXPECT_EQ(sets, expected);
    }
}

} // namespace
} // namespace quarn
