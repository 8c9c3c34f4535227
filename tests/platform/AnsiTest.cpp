#include "platform/Ansi.h"

#include <gtest/gtest.h>

namespace quarn {
namespace {

TEST(Ansi, HighBytesMapToWindows1252CodePoints) {
    struct Case {
        unsigned char byte;
        char16_t cp;
    } cases[] = {
        {0x41, u'A'},   {0x80, 0x20AC}, {0x92, 0x2019}, {0x9F, 0x0178},
        {0xE9, 0x00E9}, {0x81, 0x0081}, {0xFF, 0x00FF},
    };
    for (const auto& c : cases) {
        const std::string in(1, static_cast<char>(c.byte));
        EXPECT_EQ(AnsiToUtf16(in), std::u16string(1, c.cp)) << int(c.byte);
        EXPECT_EQ(Utf16ToAnsi(std::u16string(1, c.cp)), in) << int(c.byte);
    }
}

TEST(Ansi, UnmappableBecomesQuestionMark) {
    EXPECT_EQ(Utf16ToAnsi(u"a\u4E2Db"), "a?b");
    EXPECT_EQ(Utf8ToAnsi("x\xF0\x9F\x98\x80y"), "x?y");
    EXPECT_EQ(Utf8ToAnsi("\xC3"), "?"); // truncated sequence
}

TEST(Ansi, Utf8RoundTrip) {
    const std::string ansi = "caf\xE9 \x80 100";
    const std::string utf8 = AnsiToUtf8(ansi);
    EXPECT_EQ(utf8, "caf\xC3\xA9 \xE2\x82\xAC 100");
    EXPECT_EQ(Utf8ToAnsi(utf8), ansi);
    EXPECT_EQ(Utf16ToUtf8(Utf8ToUtf16("\xF0\x9F\x98\x80")), "\xF0\x9F\x98\x80");
}

} // namespace
} // namespace quarn
