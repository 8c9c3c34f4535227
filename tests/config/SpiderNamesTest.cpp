#include <gtest/gtest.h>

#include "ConfFixture.h"
#include "ScriptedMessages.h"
#include "config/SpiderNames.h"

namespace quarn {
namespace {

using conftest::ConfFolder;
using conftest::Query;

SpiderDefinition Spider(std::string name, std::string pattern, std::string ip1 = "", std::string ip2 = "") {
    SpiderDefinition d;
    d.name = std::move(name);
    d.pattern = std::move(pattern);
    d.ip1 = std::move(ip1);
    d.ip2 = std::move(ip2);
    d.added = 1;
    return d;
}

// The node reached by a path of octet texts from the tree's top, or null.
const SpiderRangeNode* Node(const SpiderCollections& s, std::initializer_list<const char*> path) {
    const SpiderRangeNode* node = nullptr;
    const std::map<std::string, SpiderRangeNode>* level = &s.ipv4Tree;
    for (const char* octet : path) {
        auto it = level->find(octet);
        if (it == level->end()) return nullptr;
        node = &it->second;
        level = &node->children;
    }
    return node;
}

TEST(SpiderIpRange, BoundsAreFiledUnderTheirCommonOctets) {
    struct Case {
        const char* ip1;
        const char* ip2;
        std::initializer_list<const char*> path; // where the name lands
        int lowest, highest;                     // the range that node holds (-1: none)
    } cases[] = {
        {"192.168.0.*", "192.168.255.*", {"192", "168"}, 0, 255},
        {"10.1.2.3", "10.1.2.3", {"10", "1", "2", "3"}, -1, 0},
        {"66.249.64.*", "66.249.95.*", {"66", "249"}, 64, 95},
        {"10.20.*", "", {"10", "20"}, -1, 0},
        {"172.16.*", "172.31.*", {"172"}, 16, 31},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.ip1) + " - " + c.ip2);
        SpiderCollections s;
        AddSpiderIpRange(s, c.ip1, c.ip2, "Crawler");
        const SpiderRangeNode* node = Node(s, c.path);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->name, "Crawler");
        EXPECT_EQ(node->lowest, c.lowest);
        if (c.lowest >= 0) EXPECT_EQ(node->highest, c.highest);
        EXPECT_TRUE(s.ipv4Ranges.empty());
    }
}

// Bounds that differ in the first octet cover every address between them, not only the
// first octet's.
TEST(SpiderIpRange, BoundsAcrossAFirstOctetCoverEverythingBetween) {
    SpiderCollections s;
    AddSpiderIpRange(s, "10.0.0.0", "12.255.255.255", "Wide");
    AddSpiderIpRange(s, "20.*", "21.*", "Wild");
    EXPECT_TRUE(s.ipv4Tree.empty());
    ASSERT_EQ(s.ipv4Ranges.size(), 2u);
    EXPECT_EQ(s.ipv4Ranges[0].low, 0x0A000000u);
    EXPECT_EQ(s.ipv4Ranges[0].high, 0x0CFFFFFFu);
    EXPECT_EQ(s.ipv4Ranges[0].name, "Wide");
    EXPECT_EQ(s.ipv4Ranges[1].low, 0x14000000u);
    EXPECT_EQ(s.ipv4Ranges[1].high, 0x15FFFFFFu);
}

TEST(SpiderIpRange, BoundsWithoutAFirstOctetOrWithTooManyWriteNothingStray) {
    SpiderCollections s;
    AddSpiderIpRange(s, "*", "*", "None");
    AddSpiderIpRange(s, "*.1.2.3", "*.1.2.9", "None");
    EXPECT_TRUE(s.ipv4Tree.empty());
    EXPECT_TRUE(s.ipv4Ranges.empty());
    AddSpiderIpRange(s, "1.2.3.4.5.6", "1.2.3.4.5.6", "Long");
    EXPECT_NE(Node(s, {"1", "2", "3", "4"}), nullptr);
    EXPECT_EQ(Node(s, {"1", "2", "3", "4"})->name, "Long");
    EXPECT_TRUE(Node(s, {"1", "2", "3", "4"})->children.empty());
}

class SpiderNamesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        db.Open(folder.conf);
        db.Execute("DELETE FROM [SpiderNames]");
    }
    void Row(const char* pattern, const char* name, const char* ip1, const char* ip2, const char* added) {
        db.Execute("INSERT INTO [SpiderNames] VALUES (?, ?, ?, ?, ?)", {pattern, name, ip1, ip2, added});
    }
    SpiderCollections Load() {
        SpiderCollections s;
        LoadSpiderNames(db, s);
        return s;
    }
    ConfFolder folder;
    SettingsDatabase db;
    test::ScriptedMessages msgs;
};

TEST_F(SpiderNamesTest, TheBuiltinSpidersLoadAsPatternsAndAnAddressRange) {
    SettingsDatabase fresh;
    fresh.Open(folder.dir / "fresh.mdb", true);
    CreateConfTables(fresh);
    SpiderCollections s;
    LoadSpiderNames(fresh, s);
    EXPECT_EQ(s.patterns.at("Googlebot"), "Googlebot");
    EXPECT_EQ(s.patterns.at("bingbot"), "Bingbot");
    EXPECT_TRUE(s.userSpiders.empty()) << "built-in rows are not the user's";
    ASSERT_NE(Node(s, {"66", "249"}), nullptr);
    EXPECT_EQ(Node(s, {"66", "249"})->name, "Googlebot");
    EXPECT_TRUE(msgs.shown().empty());
}

TEST_F(SpiderNamesTest, RowsFillEveryCollection) {
    Row("Crawly", "First name", "", "", "TRUE");
    Row("Crawly", "Second name", "", "", "TRUE");
    Row("NULL", "Ranged", "192.168.0.*", "192.168.255.*", "FALSE");
    Row("", "Six", "2001:db8:*", "2001:db8:ffff:*", "TRUE");
    Row("", "BadSix", "2001::1", "2001:db8:*", "TRUE");
    const SpiderCollections s = Load();
    EXPECT_EQ(s.patterns.size(), 1u);
    EXPECT_EQ(s.patterns.at("Crawly"), "First name") << "the first row of a pattern wins";
    ASSERT_NE(Node(s, {"192", "168"}), nullptr);
    EXPECT_EQ(Node(s, {"192", "168"})->name, "Ranged");
    ASSERT_EQ(s.ipv6Ranges.size(), 1u) << "\"2001::1\" is no template";
    const Ipv6SpiderRange& r = s.ipv6Ranges[0];
    EXPECT_EQ(r.name, "Six");
    EXPECT_EQ(r.range.low[0], 0x2001);
    EXPECT_EQ(r.range.low[1], 0x0db8);
    EXPECT_EQ(r.range.lowWild[2], 1);
    EXPECT_EQ(r.range.high[2], 0xffff);
    EXPECT_EQ(r.range.highWild[2], 0);
    std::vector<std::string> users;
    for (const SpiderDefinition& d : s.userSpiders)
        users.push_back(d.name);
    EXPECT_EQ(users, (std::vector<std::string>{"First name", "Second name", "Six", "BadSix"}))
        << "a row whose new is FALSE is no user spider";
    EXPECT_EQ(s.userSpiders.back().rangeText, "2001::1 - 2001:db8:*");
    EXPECT_EQ(s.userSpiders.front().added, 0);
}

// Added spiders are inserted, removed ones deleted by pattern or by first address, and the
// collections are rebuilt from what the table then holds.
TEST_F(SpiderNamesTest, SavingAddsAndRemovesRows) {
    Row("OldBot", "Old Bot", "", "", "TRUE");
    Row("NULL", "Old Range", "10.9.*", "10.9.*", "TRUE");
    Row("KeepBot", "Keep", "", "", "TRUE");
    SpiderCollections s = Load();
    const std::list<SpiderDefinition> added = {Spider("O'Neil's \"bot\"", "O'Bot/1.0"),
                                               Spider("Addr", "NULL", "172.16.5.*", "NULL")};
    const std::list<SpiderDefinition> removed = {
        Spider("Old Bot", "OldBot"), Spider("Old Range", "NULL", "10.9.*"), Spider("Nothing", "", "")};
    RemoveUserSpiders(s, removed);
    ASSERT_EQ(s.userSpiders.size(), 1u);
    WriteSpiderNames(db, added, removed);
    EXPECT_TRUE(msgs.shown().empty());
    EXPECT_EQ(Query(db, "SELECT search_string, spiderName, ip1, ip2, [new] FROM [SpiderNames]"),
              (conftest::Rows{{"KeepBot", "Keep", "", "", "TRUE"},
                              {"O'Bot/1.0", "O'Neil's \"bot\"", "", "", "TRUE"},
                              {"NULL", "Addr", "172.16.5.*", "", "TRUE"}}));
    s = Load();
    EXPECT_EQ(s.patterns.at("O'Bot/1.0"), "O'Neil's \"bot\"");
    ASSERT_NE(Node(s, {"172", "16", "5"}), nullptr);
    EXPECT_EQ(s.userSpiders.size(), 3u);
}

TEST_F(SpiderNamesTest, RemovalComparesTextsExactly) {
    Row("MyBot", "My Bot", "", "", "TRUE");
    Row("mybot", "my bot", "", "", "TRUE");
    WriteSpiderNames(db, {}, {Spider("My Bot", "MyBot")});
    EXPECT_EQ(Query(db, "SELECT search_string FROM [SpiderNames]"), (conftest::Rows{{"mybot"}}));
}

TEST_F(SpiderNamesTest, ARefusedInsertKeepsTheTableAsItWas) {
    Row("OldBot", "Old Bot", "", "", "TRUE");
    conftest::RefuseInsert(db, "SpiderNames", "spiderName", "Refused");
    WriteSpiderNames(db, {Spider("Fine", "FineBot"), Spider("Refused", "RefusedBot")},
                     {Spider("Old Bot", "OldBot")});
    EXPECT_EQ(Query(db, "SELECT spiderName FROM [SpiderNames]"), (conftest::Rows{{"Old Bot"}}));
    EXPECT_EQ(msgs.shown().size(), 1u);
}

} // namespace
} // namespace quarn
