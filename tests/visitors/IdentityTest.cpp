// Cookie and user identities: matching rules, per-scan maps, dictionaries, and the identity files
// saved and loaded back (whole or not at all).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "TempDir.h"
#include "visitors/AuthUsersManager.h"
#include "visitors/CookieManager.h"
#include "visitors/IdentityFile.h"

namespace quarn {
namespace {

using test::ReadFileBytes;
using test::TempDir;

TEST(CookieManagerTest, SecondCookieFlagNeedsARealName) {
    TempDir dir;
    struct Case {
        const char* second;
        bool enabled;
    } cases[] = {{"", false}, {"NULL", false}, {"null", true}, {"SESSID", true}};
    for (const Case& c : cases) {
        CookieManager m("example.com", dir.path(), "UID", c.second, 1, "");
        EXPECT_EQ(m.ReaderNames().secondCookieEnabled, c.enabled) << c.second;
        EXPECT_EQ(m.ReaderNames().cookieName, "UID");
        EXPECT_EQ(m.ReaderNames().secondCookieName, c.second);
    }
    CookieManager import("example.com", dir.path(), "UID", 1, "");
    EXPECT_FALSE(import.HasSecondCookie());
}

TEST(CookieManagerTest, MatchKnownCookieFollowsTheVisitOrder) {
    TempDir dir;
    CookieManager m("example.com", dir.path(), "UID", "", 1, "");
    bool listed = true;
    EXPECT_FALSE(m.MatchKnownCookie("UID", "abc", 100, "example.com", listed));
    EXPECT_FALSE(listed);
    EXPECT_EQ(m.FindKnownCookie("abc"), nullptr); // unknown values are not added by a match

    m.AddKnownCookie("UID", "abc", 100);
    // The same visit again: known but already listed.
    EXPECT_TRUE(m.MatchKnownCookie("UID", "abc", 100, "", listed));
    EXPECT_TRUE(listed);
    // A later visit: returning, and recorded.
    EXPECT_TRUE(m.MatchKnownCookie("UID", "abc", 200, "", listed));
    EXPECT_FALSE(listed);
    // An earlier visit than every recorded one: not returning, but recorded.
    EXPECT_FALSE(m.MatchKnownCookie("UID", "abc", 50, "", listed));
    EXPECT_FALSE(listed);
    EXPECT_EQ(m.FindKnownCookie("abc")->numbers, (VisitNumbers{50, 100, 200}));
    EXPECT_EQ(m.FindKnownCookie("abc")->cookieName, "UID");
}

TEST(CookieManagerTest, AddKnownCookieKeepsEarlierNumbers) {
    TempDir dir;
    CookieManager m("s", dir.path(), "UID", "", 1, "");
    m.AddKnownCookie("UID", "v", 10);
    m.AddKnownCookie("OTHER", "v", 20);
    m.AddKnownCookieIfMissing("UID", "v", 30);
    m.AddKnownCookieIfMissing("UID", "w", 40);
    EXPECT_EQ(m.FindKnownCookie("v")->numbers, (VisitNumbers{10, 20}));
    EXPECT_EQ(m.FindKnownCookie("v")->cookieName, "UID");
    EXPECT_EQ(m.FindKnownCookie("w")->numbers, (VisitNumbers{40}));
}

TEST(CookieManagerTest, ScanCookiesIgnoreNoCookie) {
    TempDir dir;
    CookieManager m("s", dir.path(), "UID", "", 1, "");
    m.AddScanCookieVisitor("", 1);
    m.AddScanCookieVisitor("-", 2);
    m.AddScanCookieVisitor("abc", 3);
    m.AddScanCookieVisitor("abc", 4);
    ASSERT_EQ(m.ScanCookies().size(), 1u);
    EXPECT_EQ(m.ScanCookies().at("abc"), (VisitNumbers{3, 4}));
    m.ClearScanCookies();
    EXPECT_TRUE(m.ScanCookies().empty());
}

TEST(CookieManagerTest, DictionariesNumberTextsInOrder) {
    TempDir dir;
    CookieManager m("s", dir.path(), "UID", "", 1, "");
    EXPECT_EQ(m.AddSearchPhrase("cheap+flights"), 0);
    EXPECT_EQ(m.AddSearchPhrase("hotels"), 1);
    EXPECT_EQ(m.AddSearchPhrase("cheap+flights"), 0);
    EXPECT_EQ(m.SearchPhrases().NextNumber(), 2);
    EXPECT_EQ(*m.SearchPhrases().Text(1), "hotels");
    EXPECT_EQ(m.SearchPhrases().Find("hotels"), 1);
    EXPECT_EQ(m.SearchPhrases().Find("none"), -1);
    EXPECT_EQ(m.AddShortReferer("example.org"), 0); // each dictionary counts on its own
    EXPECT_EQ(m.AddWordSet("cheap flights"), 0);
    m.ClearSearchPhrases();
    EXPECT_TRUE(m.SearchPhrases().Empty());
    EXPECT_EQ(m.AddSearchPhrase("hotels"), 0);
    EXPECT_EQ(m.ShortReferers().Size(), 1u);

    // Numbers given by a store keep their value; the next number follows the largest.
    TextDictionary& cookies = m.NumberedCookies();
    cookies.Insert("a", 5);
    cookies.Insert("b", 2);
    cookies.Insert("a", 9);
    EXPECT_EQ(cookies.Find("a"), 5);
    EXPECT_EQ(cookies.NextNumber(), 10);
    EXPECT_EQ(cookies.Number("c"), 10);
}

TEST(CookieManagerTest, CookieFileRoundTrip) {
    TempDir dir;
    {
        CookieManager m("www.example.com", dir.path(), "UID", "", 1, "");
        m.AddKnownCookie("UID", "abc", 300);
        m.AddKnownCookie("UID", "abc", 100);
        m.AddKnownCookie("UID", "x,y", 7); // a value holding a comma
        m.AddKnownCookie("UID", "bad\nvalue", 8);
        ASSERT_TRUE(m.SaveCookieFile(1234));
        EXPECT_EQ(m.LastSaveTime(), 1234);
        EXPECT_EQ(m.CookieFilePath(), dir.path() / "db" / "cookieName_www.example.com.ck");
    }
    EXPECT_EQ(ReadFileBytes(dir.path() / "db" / "cookieName_www.example.com.ck"), "abc,100,300\nx,y,7\n");
    CookieManager again("www.example.com", dir.path(), "UID", "", 1, "");
    ASSERT_EQ(again.KnownCookies().size(), 2u);
    EXPECT_EQ(again.FindKnownCookie("abc")->numbers, (VisitNumbers{100, 300}));
    EXPECT_EQ(again.FindKnownCookie("x,y")->numbers, (VisitNumbers{7}));
    bool listed = false;
    EXPECT_TRUE(again.MatchKnownCookie("UID", "abc", 400, "", listed));

    // Another site has its own file.
    CookieManager other("other.com", dir.path(), "UID", "", 1, "");
    EXPECT_TRUE(other.KnownCookies().empty());
}

TEST(CookieManagerTest, SiteNameCannotLeaveTheDbFolder) {
    TempDir dir;
    CookieManager m("../../evil/x", dir.path(), "UID", "", 1, "");
    m.AddKnownCookie("UID", "v", 1);
    ASSERT_TRUE(m.SaveCookieFile(0));
    EXPECT_EQ(m.CookieFilePath().parent_path(), dir.path() / "db");
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "db" / "cookieName_.._.._evil_x.ck"));
    EXPECT_EQ(IdentityFileSiteName(".."), "__");
}

TEST(CookieManagerTest, FailedSaveKeepsThePreviousFile) {
    TempDir dir;
    CookieManager m("s", dir.path(), "UID", "", 1, "");
    m.AddKnownCookie("UID", "keep", 1);
    ASSERT_TRUE(m.SaveCookieFile(0));
    const std::string before = ReadFileBytes(m.CookieFilePath());
    m.AddKnownCookie("UID", "new", 2);
    // A folder the save cannot write into (without root's override) must leave the old file.
    namespace fs = std::filesystem;
    fs::permissions(dir.path() / "db", fs::perms::owner_read | fs::perms::owner_exec);
    const bool saved = m.SaveCookieFile(0);
    fs::permissions(dir.path() / "db", fs::perms::owner_all);
    if (!saved) {
        EXPECT_EQ(ReadFileBytes(m.CookieFilePath()), before);
    }
    // A target that cannot be replaced: false, and no temporary file is left behind.
    CookieManager blocked("blocked", dir.path(), "UID", "", 1, "");
    fs::create_directories(blocked.CookieFilePath() / "inside");
    blocked.AddKnownCookie("UID", "v", 1);
    EXPECT_FALSE(blocked.SaveCookieFile(0));
    for (const auto& e : fs::directory_iterator(dir.path() / "db")) {
        EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
    }
}

TEST(CookieManagerTest, NumericCookiesPersist) {
    TempDir dir;
    {
        CookieManager m("s", dir.path(), "NUM", "", 0, "NUM");
        EXPECT_FALSE(m.HasVisitorCookieValue(500, "NUM"));
        m.AddNumericalCookieValue(500, 123456.5, "NUM");
        EXPECT_TRUE(m.HasVisitorCookieValue(500, "NUM"));
        EXPECT_FALSE(m.HasVisitorCookieValue(500, "OTHER"));
        EXPECT_FALSE(m.HasVisitorCookieValue(501, "NUM"));
        ASSERT_TRUE(m.SaveNumericalCookies());
    }
    CookieManager again("s", dir.path(), "NUM", "", 0, "NUM");
    EXPECT_TRUE(again.HasVisitorCookieValue(500, "NUM"));
}

TEST(IdentityFileTest, MalformedLinesAreSkippedOrKeptAsText) {
    TempDir dir;
    const auto file =
        dir.Write("db/authUserName_s.auth", "alice,10,20\r\n\n,5\nbob\ncarol,x,3\ndave,99999999999\n");
    AuthUsersManager users("s", dir.path());
    EXPECT_TRUE(users.LoadedCleanly());
    EXPECT_EQ(*users.FindKnownUser("alice"), (VisitNumbers{10, 20}));
    EXPECT_TRUE(users.FindKnownUser("bob")->empty());
    EXPECT_EQ(*users.FindKnownUser("carol,x"), (VisitNumbers{3}));
    // A number beyond 32 bits stays part of the name rather than wrapping.
    EXPECT_NE(users.FindKnownUser("dave,99999999999"), nullptr);
    EXPECT_EQ(users.KnownUsers().size(), 4u);
}

TEST(AuthUsersManagerTest, UsersMatchSaveAndLoad) {
    TempDir dir;
    {
        AuthUsersManager users("example.com", dir.path());
        bool listed = true;
        EXPECT_FALSE(users.MatchKnownUser("alice", 100, "example.com", listed));
        users.AddKnownUser("alice", 100);
        EXPECT_TRUE(users.MatchKnownUser("alice", 100, "example.com", listed));
        EXPECT_TRUE(listed);
        EXPECT_TRUE(users.MatchKnownUser("alice", 150, "example.com", listed));
        EXPECT_FALSE(listed);

        users.AddScanUserVisitor("-", 1);
        users.AddScanUserVisitor("", 1);
        users.AddScanUserVisitor("alice", 7);
        EXPECT_EQ(users.ScanUsers().size(), 1u);
        users.ClearUserNumbers();
        EXPECT_TRUE(users.ScanUsers().empty());
        ASSERT_TRUE(users.SaveUserFile(0));
    }
    EXPECT_EQ(ReadFileBytes(dir.path() / "db" / "authUserName_example.com.auth"), "alice,100,150\n");
    AuthUsersManager again("example.com", dir.path());
    EXPECT_EQ(*again.FindKnownUser("alice"), (VisitNumbers{100, 150}));
}

TEST(AuthUsersManagerTest, LongNamesAreKeptWhole) {
    TempDir dir;
    const std::string longName(5000, 'u');
    {
        AuthUsersManager users("s", dir.path());
        users.AddKnownUser(longName, 1);
        ASSERT_TRUE(users.SaveUserFile(0));
    }
    AuthUsersManager again("s", dir.path());
    ASSERT_NE(again.FindKnownUser(longName), nullptr);
}

} // namespace
} // namespace quarn
