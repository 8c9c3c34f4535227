// Identity files survive a save that fails half-way: the previous file stays whole and no
// temporary file is left; paid-click source names by stored index.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include <filesystem>
#include <string>

#include "TempDir.h"
#include "visitors/AuthUsersManager.h"
#include "visitors/CookieManager.h"
#include "visitors/PaidClickSources.h"

namespace quarn {
namespace {

namespace fs = std::filesystem;
using test::ReadFileBytes;
using test::TempDir;

// Runs save while files may grow to at most limit bytes, so that the write fails part-way.
template <typename Save> bool SaveWithFileSizeLimit(rlim_t limit, Save save) {
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    auto* oldHandler = signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = limit;
    setrlimit(RLIMIT_FSIZE, &small);
    const bool saved = save();
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, oldHandler);
    return saved;
}

TEST(IdentityFileTest, SaveFailingHalfWayKeepsThePreviousIdentities) {
    TempDir dir;
    CookieManager cookies("example.com", dir.path(), "UID", "", 1, "");
    AuthUsersManager users("example.com", dir.path());
    cookies.AddKnownCookie("UID", "first", 100);
    users.AddKnownUser("alice", 100);
    ASSERT_TRUE(cookies.SaveCookieFile(0));
    ASSERT_TRUE(users.SaveUserFile(0));
    const std::string cookiesBefore = ReadFileBytes(cookies.CookieFilePath());
    const std::string usersBefore = ReadFileBytes(users.UserFilePath());

    for (int i = 0; i < 2000; ++i) {
        cookies.AddKnownCookie("UID", "value" + std::to_string(i), i);
        users.AddKnownUser("user" + std::to_string(i), i);
    }
    EXPECT_FALSE(SaveWithFileSizeLimit(4096, [&] { return cookies.SaveCookieFile(5); }));
    EXPECT_FALSE(SaveWithFileSizeLimit(4096, [&] { return users.SaveUserFile(5); }));
    EXPECT_EQ(ReadFileBytes(cookies.CookieFilePath()), cookiesBefore);
    EXPECT_EQ(ReadFileBytes(users.UserFilePath()), usersBefore);
    for (const auto& e : fs::directory_iterator(dir.path() / "db")) {
        EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
    }

    // The next load sees the previous identities; a later save that succeeds writes all.
    CookieManager reloaded("example.com", dir.path(), "UID", "", 1, "");
    EXPECT_EQ(reloaded.KnownCookies().size(), 1u);
    ASSERT_TRUE(cookies.SaveCookieFile(6));
    CookieManager complete("example.com", dir.path(), "UID", "", 1, "");
    EXPECT_EQ(complete.KnownCookies().size(), 2001u);
}

TEST(IdentityFileTest, LongLogTextsAreKeptWhole) {
    TempDir dir;
    const std::string cookie(100000, 'c');
    {
        CookieManager cookies("s", dir.path(), "UID", "", 1, "");
        cookies.AddKnownCookie("UID", cookie, 1);
        cookies.AddScanCookieVisitor(cookie, 2);
        EXPECT_EQ(cookies.ScanCookies().count(cookie), 1u);
        ASSERT_TRUE(cookies.SaveCookieFile(0));
    }
    CookieManager again("s", dir.path(), "UID", "", 1, "");
    ASSERT_NE(again.FindKnownCookie(cookie), nullptr);
    EXPECT_EQ(again.FindKnownCookie(cookie)->numbers, (VisitNumbers{1}));
}

TEST(AuthUsersManagerTest, ClearUserNumbersRestartsTheNumbering) {
    TempDir dir;
    AuthUsersManager users("s", dir.path());
    users.AddKnownUser("alice", 1);
    users.AddScanUserVisitor("alice", 3);
    users.UserNumbers().Insert("alice", 7);
    users.ClearUserNumbers();
    EXPECT_TRUE(users.ScanUsers().empty());
    EXPECT_TRUE(users.UserNumbers().Empty());
    EXPECT_EQ(users.UserNumbers().Number("bob"), 0);
    EXPECT_NE(users.FindKnownUser("alice"), nullptr); // the persistent map stays
}

TEST(PaidClickSourcesTest, NamesByStoredIndex) {
    EXPECT_EQ(PaidClickSourceName(0), "Google & aff., Yahoo or Bing");
    EXPECT_EQ(PaidClickSourceName(1), "Google & affiliates");
    EXPECT_EQ(PaidClickSourceName(2), "Yahoo or Bing");
    EXPECT_EQ(PaidClickSourceName(3), "");
    EXPECT_EQ(PaidClickSourceName(-1), "");
}

} // namespace
} // namespace quarn
