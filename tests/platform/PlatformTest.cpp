#include <climits>
#include <cstdlib>

#include <gtest/gtest.h>

#include "ScriptedMessages.h"
#include "platform/AsciiText.h"
#include "platform/Bytes.h"
#include "platform/Paths.h"
#include "platform/SystemMemory.h"

namespace quarn {
namespace {

TEST(CText, AtolFollowsCWithoutOverflow) {
    struct Case {
        const char* in;
        long want;
    } cases[] = {
        {"42", 42},
        {"  -17x", -17},
        {"+8", 8},
        {"", 0},
        {"abc", 0},
        {"\t\n 5", 5},
        {"99999999999999999999999", LONG_MAX},
        {"-99999999999999999999999", LONG_MIN},
        {"-9223372036854775808", LONG_MIN},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CAtol(c.in), c.want) << c.in;
    EXPECT_EQ(CAtoi("2147483647"), INT_MAX);
    EXPECT_EQ(CAtoi("-12"), -12);
    EXPECT_EQ(CAtoi("3000000000"), static_cast<int>(3000000000LL - 4294967296LL));
}

TEST(CText, CaseChangesOnlyAsciiLetters) {
    EXPECT_EQ(ToUpperAscii("abz\xE9[{"), "ABZ\xE9[{");
    EXPECT_EQ(ToLowerAscii("ABZ\xC9@"), "abz\xC9@");
    EXPECT_TRUE(EqualsNoCaseAscii("GoOgle", "google"));
    EXPECT_FALSE(EqualsNoCaseAscii("\xE9", "\xC9"));
}

TEST(Bytes, LittleEndianRoundTrip) {
    unsigned char b[8];
    le::PutI32(b, -2);
    EXPECT_EQ(b[0], 0xFE);
    EXPECT_EQ(b[3], 0xFF);
    EXPECT_EQ(le::GetI32(b), -2);
    le::PutU16(b, 0x1234);
    EXPECT_EQ(b[0], 0x34);
    le::PutF64(b, 3.25);
    EXPECT_EQ(le::GetF64(b), 3.25);
}

TEST(Paths, DataFolderFollowsXdgDataHome) {
    const char* old = std::getenv("XDG_DATA_HOME");
    const std::string saved = old ? old : "";
    ::setenv("XDG_DATA_HOME", "/tmp/somewhere", 1);
    EXPECT_EQ(DataFolder(), std::filesystem::path("/tmp/somewhere/Quarn Data"));
    ::setenv("XDG_DATA_HOME", "relative", 1); // not absolute: ignored, as XDG says
    EXPECT_EQ(DataFolder().filename(), "Quarn Data");
    EXPECT_NE(DataFolder(), std::filesystem::path("relative/Quarn Data"));
    if (old)
        ::setenv("XDG_DATA_HOME", saved.c_str(), 1);
    else
        ::unsetenv("XDG_DATA_HOME");
}

TEST(SystemMemory, ReadsProcMeminfo) {
    EXPECT_GT(FreePhysicalMemory(), 0u);
    EXPECT_LE(FreePhysicalMemory(), TotalPhysicalMemory());
}

TEST(Messages, ScriptedSinkRecordsAndAnswers) {
    test::ScriptedMessages msgs;
    msgs.Answer(MsgAnswer::No);
    EXPECT_FALSE(AskYesNo("Delete?"));
    EXPECT_TRUE(AskYesNo("Again?"));
    ShowMessage("select failed for table:r_2");
    ASSERT_EQ(msgs.shown().size(), 3u);
    EXPECT_TRUE(msgs.Saw("table:r_2"));
    EXPECT_EQ(msgs.shown()[0].buttons, MsgButtons::YesNo);
}

} // namespace
} // namespace quarn
