#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>

#include "TempDir.h"
#include "platform/AtomicFile.h"

namespace quarn {
namespace {

TEST(AtomicFile, ReplacesTheWholeFileOrLeavesTheOldOne) {
    test::TempDir dir;
    const auto file = dir.Write("f.txt", "old contents");
    ASSERT_TRUE(ReplaceFileContents(file, "new"));
    EXPECT_EQ(test::ReadFileBytes(file), "new");

    // A write cut short by the file-size limit must keep the old bytes and no stray file.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    small.rlim_cur = 4;
    setrlimit(RLIMIT_FSIZE, &small);
    const bool replaced = ReplaceFileContents(file, "far too long for the limit");
    setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_FALSE(replaced);
    EXPECT_EQ(test::ReadFileBytes(file), "new");
    EXPECT_FALSE(std::filesystem::exists(dir / "f.txt.tmp"));

    EXPECT_FALSE(ReplaceFileContents(dir / "no-such-folder" / "f.txt", "x"));
}

} // namespace
} // namespace quarn
