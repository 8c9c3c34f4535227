#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "util/ArabicDecoding.h"
#include "util/PercentDecoding.h"

namespace quarn {
namespace {

TEST(PercentDecoding, UnescapeUrl) {
    struct Case {
        std::string in;
        std::string expected;
    } cases[] = {
        {"caf%C3%A9", "caf\xE9"},
        {"caf%c3%a9", "caf\xE9"},
        {"%C5%9Bwiat", "swiat"},
        {"%C4%8Cesky", "Cesky"},
        {"%C2%BFqu%C3%A9?", "\xBFqu\xE9?"},
        {"%C3%97", "\xC3\x97"}, // not in the table: its two raw bytes
        {"%C3%91", "\xD1"},
        {"%C0%AF", "\xC0\xAF"}, // overlong form: byte by byte
        {"100%25", "100%"},
        {"%2541", "A"}, // a decoded '%' starts a further escape
        {"%41%42c", "ABc"},
        {"plain", "plain"},
        {"100%", "100%"},
        {"100%2", "100%2"},
        {"a%zz", "a%zz"},
        {"%3:", "%3:"},
        {"%C3", "\xC3"},
        {"%C3%", "\xC3%"},
        {"%c", "%c"},
        {"%E2%82%AC", "\x80"}, // the euro sign becomes its Windows-1252 byte
        {"5%82%AC", "5\x80"},
        // A NUL would cut the text for every reader after this one: "%00" stays three characters.
        {"%00", "%00"},
        {"a%00b%41", "a%00bA"},
        {"%2500", "%00"},
    };
    for (const Case& c : cases) {
        std::string s = c.in;
        EXPECT_EQ(UnescapeUrl(s), c.expected) << c.in;
    }
}

TEST(PercentDecoding, DecodeTwoByteEscapesStartsAtTheGivenMarker) {
    std::string s = "%C3%A9-%C3%A9";
    DecodeTwoByteEscapes(s, 7, true);
    EXPECT_EQ(s, "%C3%A9-\xE9");
    s = "%C3%A9%c3%a9";
    DecodeTwoByteEscapes(s, 0, false); // only the lower-case marker
    EXPECT_EQ(s, "%C3%A9\xE9");
    s = "x%C";
    DecodeTwoByteEscapes(s, 1, true);
    EXPECT_EQ(s, "x%C");
    DecodeTwoByteEscapes(s, 99, true);
    EXPECT_EQ(s, "x%C");
}

TEST(PercentDecoding, DecodersStayInsideLongAndBrokenTexts) {
    // Truncated escapes at the very end, and a 100 KB URL of escapes and stray '%'.
    const std::string tails[] = {"%",     "%C",       "%C3",      "%C3%", "%C3%A",
                                 "%D8%A", "%E2%80%8", "%ef%b7%b", "%25",  "%252"};
    for (const std::string& t : tails) {
        std::string s = "/p?q=" + t;
        UnescapeUrl(s);
        EXPECT_LE(s.size(), t.size() + 5) << t;
        std::vector<EscapedSegment> segments;
        std::string phrase = t;
        SplitEscapedText(phrase, segments, true);
        std::string joined;
        for (const auto& seg : segments)
            joined += seg.text;
        EXPECT_EQ(joined, phrase) << t;
    }
    std::string big;
    std::mt19937 rng(7);
    const char alphabet[] = "%%%CcDdEe0123456789ABFabf8/?&=";
    while (big.size() < 100000)
        big.push_back(alphabet[rng() % (sizeof alphabet - 1)]);
    std::string copy = big;
    UnescapeUrl(copy);
    EXPECT_LE(copy.size(), big.size());
    EXPECT_EQ(copy.find('\0'), std::string::npos);

    auto units = std::make_unique<char16_t[]>(big.size() + 1);
    auto bytes = std::make_unique<unsigned char[]>(big.size() + 1);
    std::size_t count = 0;
    DecodePercentUtf8(big, units.get(), bytes.get(), count);
    EXPECT_LE(count, big.size());
    EXPECT_EQ(units[count], 0);
}

struct SegmentCase {
    std::string phrase;
    bool unicode;
    bool result;
    std::string phraseAfter;
    std::vector<std::pair<int, std::string>> segments;
};

TEST(PercentDecoding, SplitEscapedText) {
    const SegmentCase cases[] = {
        {"new%20york", false, true, "new%20york", {{0, "new%20york"}}},
        {"abc", false, false, "abc", {{0, "abc"}}},
        {"", false, false, "", {{0, "-"}}},
        {"-", false, false, "-", {{0, "-"}}},
        {"x%D8%A8%D8%A9y", false, true, "x%D8%A8%D8%A9y", {{0, "x"}, {1, "%D8%A8%D8%A9"}, {0, "y"}}},
        {"%d0%b0 %E2%80%8E", false, true, "%d0%b0 %E2%80%8E", {{1, "%d0%b0"}, {0, " "}, {1, "%E2%80%8E"}}},
        {"%C4%85%C3%A9",
         false,
         true,
         "%C4%85%C3%A9",
         {{1, "%C4%85"}, {0, "%C3%A9"}}}, // C3 is no multi-byte run here
        {"%EF%B7%B2a", false, true, "%EF%B7%B2a", {{1, "%EF%B7%B2"}, {0, "a"}}},
        {"a%D8", false, true, "a%D8", {{0, "a%D8"}}},
        // Double escaping is undone first.
        {"%25D8%25A8", false, true, "%D8%A8", {{1, "%D8%A8"}}},
        {"%25d8", false, true, "%25d8", {{0, "%25d8"}}}, // lower-case digits are no double escape
        {"yandex.ru/yandsearch?text=%25D8%25A8",
         false,
         true,
         "yandex.ru/yandsearch?text=%d8%a8",
         {{0, "yandex.ru/yandsearch?text="}, {1, "%d8%a8"}}},
        // Windows-1251 escapes of the engine's result pages become UTF-8 escapes in Unicode projects.
        {"yandex.ru/yandsearch?text=%e0%f1",
         true,
         true,
         "yandex.ru/yandsearch?text=%D0%B0%D1%81",
         {{0, "yandex.ru/yandsearch?text="}, {1, "%D0%B0%D1%81"}}},
        {"yandex.ua/yandsearch?text=%e0",
         true,
         true,
         "yandex.ua/yandsearch?text=%D0%B0",
         {{0, "yandex.ua/yandsearch?text="}, {1, "%D0%B0"}}},
        {"yandex.ru/yandsearch?text=%e0%f1",
         false,
         true,
         "yandex.ru/yandsearch?text=%e0%f1",
         {{0, "yandex.ru/yandsearch?text=%e0%f1"}}},
        {"other.ru/search?text=%e0",
         true,
         true,
         "other.ru/search?text=%e0",
         {{0, "other.ru/search?text=%e0"}}},
    };
    for (const SegmentCase& c : cases) {
        std::string phrase = c.phrase;
        std::vector<EscapedSegment> segments;
        EXPECT_EQ(SplitEscapedText(phrase, segments, c.unicode), c.result) << c.phrase;
        EXPECT_EQ(phrase, c.phraseAfter) << c.phrase;
        ASSERT_EQ(segments.size(), c.segments.size()) << c.phrase;
        for (std::size_t i = 0; i < segments.size(); ++i) {
            EXPECT_EQ(segments[i].kind, c.segments[i].first) << c.phrase << " #" << i;
            EXPECT_EQ(segments[i].text, c.segments[i].second) << c.phrase << " #" << i;
        }
    }
}

TEST(PercentDecoding, HexDigits) {
    for (char c : std::string("0123456789abcdefABCDEF"))
        EXPECT_TRUE(IsHexDigit(c)) << c;
    for (char c : std::string("gG:/@` \x80"))
        EXPECT_FALSE(IsHexDigit(c)) << c;
    for (char c : std::string("89abcdefABCDEF"))
        EXPECT_TRUE(IsHighHexDigit(c)) << c;
    for (char c : std::string("01234567gG"))
        EXPECT_FALSE(IsHighHexDigit(c)) << c;
}

struct ArabicCase {
    std::string text;
    std::u16string units;
    std::vector<unsigned char> bytes;
    bool arabic;
};

TEST(ArabicDecoding, DecodePercentUtf8) {
    const ArabicCase cases[] = {
        // beh seen meem: initial, medial, final forms with their windows-1256 bytes
        {"%D8%A8%D8%B3%D9%85", u"\uFE91\uFEB4\uFEE2", {0xC8, 0xD3, 0xE3}, true},
        {"%d8%a8%d8%b3%d9%85", u"\uFE91\uFEB4\uFEE2", {0xC8, 0xD3, 0xE3}, true},
        {" %D8%A8 ", u" \u0628 ", {' ', 0xC8, ' '}, true},
        {" %d8%a8 ", u" \u0628 ", {' ', 0xC8, ' '}, true},
        // alef joins only to the right: nominal before beh, which then ends the word
        {"%D8%A7%D8%A8", u"\u0627\uFE90", {0xC7, 0xC8}, true},
        {"%D8%A8%D8%A7", u"\uFE91\uFE8E", {0xC8, 0xC7}, true},
        {"%D8%A3%D8%A8", u"\u0623\uFE90", {0xC3, 0xC8}, true}, // all forms nominal
        {"%DA%A9", u"\u06A9", {0}, true},
        {"%DB%8C", u"\u06CC", {0}, true},
        {"%ef%b7%b2%D8%A8", u"\uFDF2\uFE90", {255, 0xC8}, true},
        {"%ef%b7%b2%e2%80%8ex", u"\uFDF2x", {255, 'x'}, false},
        {"%EF%B7%B2", u"\uFDF2", {0}, false}, // upper case: an ordinary three-byte character
        {"%D0%B0", u"\u0430", {0}, false},
        {"%D1%8F", u"\u044F", {0}, false},
        {"%D7%90", u"\u05D0", {0}, false},
        {"%c5%9b", u"\u015B", {0}, false},
        {"%c4%9e", u"\u011E", {0}, false},
        {"%C5%9B", u"%C5%9B", {'%', 'C', '5', '%', '9', 'B'}, false}, // upper-case C: copied
        {"%c3%a9", u"%c3%a9", {'%', 'c', '3', '%', 'a', '9'}, false}, // not a table letter
        {"%E2%80%8E", u"\u200E", {0}, false},
        {"%E2%80%8G", u"%E2%80%8G", {'%', 'E', '2', '%', '8', '0', '%', '8', 'G'}, false},
        {"%D8%80", u"%D8%80", {'%', 'D', '8', '%', '8', '0'}, false}, // no such letter
        {"%D0%20", u"%D0%20", {'%', 'D', '0', '%', '2', '0'}, false},
        {"ab", u"ab", {'a', 'b'}, false},
        {"a%", u"a%", {'a', '%'}, false},
        {"%zz", u"%zz", {'%', 'z', 'z'}, false},
        {"", u"", {}, false},
        {"\xE9", u"\u00E9", {0xE9}, false},
    };
    for (const ArabicCase& c : cases) {
        const std::size_t room = c.text.size() + 1;
        auto units = std::make_unique<char16_t[]>(room);
        auto bytes = std::make_unique<unsigned char[]>(room);
        std::size_t count = 99;
        EXPECT_EQ(DecodePercentUtf8(c.text, units.get(), bytes.get(), count), c.arabic) << c.text;
        ASSERT_EQ(count, c.units.size()) << c.text;
        EXPECT_EQ(std::u16string(units.get(), count), c.units) << c.text;
        EXPECT_EQ(std::vector<unsigned char>(bytes.get(), bytes.get() + count), c.bytes) << c.text;
        EXPECT_EQ(units[count], 0);
        EXPECT_EQ(bytes[count], 0);

        const DecodedText d = DecodePercentUtf8(c.text);
        EXPECT_EQ(d.units, c.units);
        EXPECT_EQ(d.hasArabic, c.arabic);
    }
}

TEST(ArabicDecoding, TransliterationAndCodePage) {
    struct Case {
        char16_t unit;
        char ascii;
    } cases[] = {{u'\u011E', 'G'}, {u'\u015F', 's'}, {u'\u0142', 'l'}, {u'\u0130', 'I'}, {u'\u017E', 'z'},
                 {u'\u0102', 'A'}, {u'\u0171', 'u'}, {u'\u00E9', 0},   {u'\u0101', 0},   {u'A', 0}};
    for (const Case& c : cases)
        EXPECT_EQ(TransliterateToAscii(c.unit), c.ascii) << int(c.unit);
    EXPECT_EQ(ArabicCodePageByte(u'\u0628'), 0xC8);
    EXPECT_EQ(ArabicCodePageByte(u'\uFE92'), 0xC8);
    EXPECT_EQ(ArabicCodePageByte(u'\uFEEE'), 0xE6);
    EXPECT_EQ(ArabicCodePageByte(u'A'), 0);
}

} // namespace
} // namespace quarn
