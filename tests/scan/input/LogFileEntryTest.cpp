#include <gtest/gtest.h>

#include "scan/input/LogFileEntry.h"

namespace quarn {
namespace {

TEST(LogFileEntry, EveryCodeAndPathComesBackAsItWasListed) {
    struct Case {
        int code;
        const char* path;
    } cases[] = {
        {0, "/logs/access.log"},
        {-1, "/logs/access.log"}, // not a date yet: the dash of the sign is not the separator
        {12, "/logs/2024-05-01-access.log.gz"},
        {3, "/home/\xC3\xA9t\xC3\xA9/a.log"},
        {123456789, "relative/a.log"},
    };
    for (const Case& c : cases) {
        const auto decoded = DecodeLogFileEntry(EncodeLogFileEntry(c.code, c.path));
        ASSERT_TRUE(decoded) << c.path;
        EXPECT_EQ(decoded->code, c.code);
        EXPECT_EQ(decoded->path, std::filesystem::path(c.path));
    }
    EXPECT_EQ(EncodeLogFileEntry(-1, "/a.log"), u"-1-/a.log");
}

TEST(LogFileEntry, AMalformedEntryDecodesToNothingAndNeverThrows) {
    for (const char16_t* text : {u"", u"-", u"/logs/a.log", u"a-/logs/a.log", u"-/logs/a.log",
                                 u"12/logs/a.log", u"3-", u"--1-/a.log", u"99999999999999999999-/a.log"})
        EXPECT_FALSE(DecodeLogFileEntry(text)) << std::filesystem::path(std::u16string(text)).string();
}

} // namespace
} // namespace quarn
