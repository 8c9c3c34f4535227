// The system information: version numbers of the running system and memory figures read from a
// worker thread.
#include <gtest/gtest.h>

#include <thread>

#include "clickpath/CSysInfo.h"

namespace quarn {
namespace {

TEST(SysInfo, ReleaseNumbers) {
    struct Case {
        const char* text;
        bool ok;
        std::uint32_t major, minor, build;
    };
    const Case cases[] = {
        {"6.1.0-13-amd64", true, 6, 1, 0},
        {"5.15", true, 5, 15, 0},
        {"7", true, 7, 0, 0},
        {"abc", false, 0, 0, 0},
        {"", false, 0, 0, 0},
        {"99999999999.2", true, 0xffffffffu, 2, 0},
    };
    for (const Case& c : cases) {
        std::uint32_t a = 9, b = 9, d = 9;
        EXPECT_EQ(ParseReleaseNumbers(c.text, a, b, d), c.ok) << c.text;
        EXPECT_EQ(a, c.major) << c.text;
        EXPECT_EQ(b, c.minor) << c.text;
        EXPECT_EQ(d, c.build) << c.text;
    }
}

TEST(SysInfo, InitAndMemoryFromAWorker) {
    CSysInfo info;
    bool failed = true;
    info.Init(failed);
    EXPECT_FALSE(failed);
    EXPECT_FALSE(info.incomplete);
    EXPECT_FALSE(info.wow64);
    EXPECT_TRUE(info.versionRead);
    EXPECT_GT(info.major + info.minor, 0u);
    std::thread worker([&info] { info.GetMemoryStatus(); });
    worker.join();
    EXPECT_GT(info.totalPhys, 0u);
    EXPECT_LE(info.availPhys, info.totalPhys);
    EXPECT_LE(info.memoryLoad, 100u);
}

} // namespace
} // namespace quarn
