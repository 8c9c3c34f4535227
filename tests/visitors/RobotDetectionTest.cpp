// The behavioural robots' lists: each list is replaced on its own, so one that cannot be written
// never keeps the other from its robots of this pass.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "TempDir.h"
#include "visitors/RobotDetection.h"

namespace quarn {
namespace {

namespace fs = std::filesystem;
using test::ReadFileBytes;
using test::TempDir;

TEST(RobotDetectionTest, EachListIsReplacedWhateverBecomesOfTheOther) {
    const std::vector<RobotCandidate> sessions = {
        {.visitNumber = 7, .clientAddress = "10.1.2.3", .userAgent = "Bot 1", .robotByBehaviour = true},
        {.visitNumber = 8, .clientAddress = "10.9.9.9", .userAgent = "Person"},
    };
    struct Case {
        const char* inTheWay; // a folder where this list goes
        bool written;
    };
    for (const Case c :
         {Case{nullptr, true}, Case{kRobotsFileName, false}, Case{kRobotsAgentFileName, false}}) {
        SCOPED_TRACE(c.inTheWay ? c.inTheWay : "none");
        TempDir dir;
        if (c.inTheWay) fs::create_directories(dir.path() / c.inTheWay / "kept");
        const RobotDetection robots(sessions, dir.path());
        EXPECT_EQ(robots.Written(), c.written);
        EXPECT_EQ(robots.RobotCount(), 1u);
        for (const char* list : {kRobotsFileName, kRobotsAgentFileName}) {
            if (c.inTheWay && std::string(list) == c.inTheWay) {
                EXPECT_TRUE(fs::is_directory(dir.path() / list / "kept")) << list;
                continue;
            }
            const std::string text = ReadFileBytes(dir.path() / list);
            EXPECT_NE(text.find("(7,10.1.2.3)"), std::string::npos) << list << ": " << text;
            EXPECT_EQ(text.find("10.9.9.9"), std::string::npos) << list << ": " << text;
        }
    }
}

} // namespace
} // namespace quarn
