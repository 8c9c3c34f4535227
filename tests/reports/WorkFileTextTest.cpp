#include "reports/WorkFileEscaping.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "TempDir.h"

namespace quarn {
namespace {

TEST(WorkFileText, EscapesEverySeparatorAndReadsItBack) {
    struct Case {
        std::string text;
        std::string written;
    };
    const std::vector<Case> cases = {
        {"http://a.example/p?q=x", "http://a.example/p?q=x"},
        {"a,b", "a\\2Cb"},
        {"{x}", "\\7Bx\\7D"},
        {"tab\there", "tab\\09here"},
        {"line\r\nbreak", "line\\0D\\0Abreak"},
        {"back\\slash", "back\\5Cslash"},
        {std::string("nul\0byte", 8), "nul\\00byte"},
        {"caf\xE9 100%", "caf\xE9 100%"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        EXPECT_EQ(EscapeWorkFileText(c.text), c.written);
        EXPECT_EQ(UnescapeWorkFileText(c.written), c.text);
    }
    // A backslash the writer did not make is read as it stands.
    for (const char* raw : {"C:\\dir", "end\\", "x\\4", "\\G0"})
        EXPECT_EQ(UnescapeWorkFileText(raw), raw);
}

TEST(WorkFileText, AppendDetectsAWriteErrorAndRewriteKeepsTheOldFile) {
    EXPECT_FALSE(AppendWorkFile("/dev/full", "line\n"));

    test::TempDir dir;
    const auto file = dir.Write("data", "old\n");
    ASSERT_TRUE(AppendWorkFile(file, "new\n"));
    EXPECT_EQ(test::ReadFileBytes(file), "old\nnew\n");
    ASSERT_TRUE(RewriteWorkFile(file, "whole\n"));
    EXPECT_EQ(test::ReadFileBytes(file), "whole\n");

    std::filesystem::create_directories(dir / "taken" / "x");
    EXPECT_FALSE(RewriteWorkFile(dir / "taken", "lost\n"));
    EXPECT_TRUE(std::filesystem::is_directory(dir / "taken" / "x"));
    EXPECT_FALSE(std::filesystem::exists(dir / "taken.new"));
    EXPECT_FALSE(AppendWorkFile(dir / "taken", "lost\n"));
}

TEST(WorkFileText, PiecesAreAppendedAsTheirJoinedTextAndNonePassesAWriteError) {
    test::TempDir dir;
    const auto file = dir.Write("data", "old\n");
    // More than one buffer of short pieces, an empty one among them.
    std::vector<std::string_view> pieces = {"a", "", "b\n"};
    std::string joined = "ab\n";
    const std::string line(97, 'x');
    for (int i = 0; i < 4000; ++i) {
        pieces.push_back(line);
        pieces.push_back("\n");
        joined += line + "\n";
    }
    ASSERT_TRUE(AppendWorkFile(file, pieces));
    EXPECT_EQ(test::ReadFileBytes(file), "old\n" + joined);
    ASSERT_TRUE(AppendWorkFile(dir / "made", std::vector<std::string_view>{}));
    EXPECT_EQ(test::ReadFileBytes(dir / "made"), "");
    EXPECT_FALSE(AppendWorkFile("/dev/full", pieces));
}

} // namespace
} // namespace quarn
