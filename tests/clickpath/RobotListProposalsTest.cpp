// Proposed spider ranges from the two robot list files.
#include <gtest/gtest.h>

#include <fstream>

#include "TempDir.h"
#include "clickpath/RobotListProposals.h"

namespace quarn {
namespace {

using Ranges = std::vector<ProposedSpiderRange>;

class RobotLists : public ::testing::Test {
  protected:
    void Write(const char* name, const std::string& text) {
        std::ofstream(dir.path() / name, std::ios::binary) << text;
    }
    test::TempDir dir;
};

TEST_F(RobotLists, RobotListProposals) {
    struct Case {
        const char* name;
        std::string robots, robots2;
        std::vector<std::int32_t> visits;
        Ranges ranges;
    };
    const Case cases[] = {
        {"p_robots: the whole group",
         "7 {(1,10.0.0.5)(2,10.0.0.9)(3,10.0.1.2)(4,10.0.0.7)}\n",
         "",
         {1, 2, 3},
         {{"10.0.0.5", "10.0.1.2", "10.0.0.0", {1, 2, 3, 4}}}},
        {"p_robots2: the lowest network, listed visits",
         "",
         "bot {(1,10.0.0.5)(2,10.0.0.9)(3,10.0.1.2)(4,10.0.0.7)}\n",
         {1, 2, 3},
         {{"10.0.0.5", "10.0.0.9", "10.0.0.0", {1, 2, 3}}}},
        {"one address", "7 {(1,10.0.0.5)}\n", "", {1}, {{"10.0.0.5", "10.0.0.5", "10.0.0.5", {1}}}},
        {"equal lowest addresses",
         "7 {(1,10.0.0.5)(2,10.0.0.6)}\n8 {(3,10.0.0.5)}\n",
         "",
         {3, 1},
         {{"10.0.0.5", "10.0.0.5", "10.0.0.5", {3}}}},
        {"no closing brace",
         "7 {(1,10.0.0.5)(2,10.0.0.9)\n8 {(3,10.0.0.1)}\n",
         "",
         {1, 3},
         {{"10.0.0.1", "10.0.0.1", "10.0.0.1", {3}}}},
        {"no address is skipped",
         "7 {(1,garbage)(2,10.0.0.9)}\n9 {(3,junk)}\n",
         "",
         {1, 3},
         {{"10.0.0.9", "10.0.0.9", "10.0.0.9", {1, 2}}}},
        {"IPv6 group", "7 {(1,2001:db8::1)}\n", "", {1}, {{"2001:db8::1", "2001:db8::1", "", {1}}}},
        {"both files, first addresses in order",
         "7 {(1,10.0.0.9)}\n8 {(2,10.0.0.1)}\n",
         "x {(1,192.168.0.1)}\n",
         {1, 2},
         {{"10.0.0.1", "10.0.0.1", "10.0.0.1", {2}},
          {"10.0.0.9", "10.0.0.9", "10.0.0.9", {1}},
          {"192.168.0.1", "192.168.0.1", "192.168.0.1", {1}}}},
        {"missing files", "", "", {1}, {}},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(dir.path() / "p_robots");
        std::filesystem::remove(dir.path() / "p_robots2");
        if (!c.robots.empty()) Write("p_robots", c.robots);
        if (!c.robots2.empty()) Write("p_robots2", c.robots2);
        EXPECT_EQ(ProposeSpidersFromRobotList(dir.path(), c.visits), c.ranges) << c.name;
    }
}

} // namespace
} // namespace quarn
