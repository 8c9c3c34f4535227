#include <gtest/gtest.h>

#include "TempDir.h"
#include "goals/ActionClasses.h"
#include "goals/ActionResult.h"
#include "store/LookupCaches.h"
#include "visitors/AuthUsersManager.h"
#include "visitors/CookieManager.h"
#include "visitors/IdentityQueries.h"

namespace quarn {
namespace {

using test::TempDir;

constexpr std::int32_t kFirst = 1000000;

TEST(ComingBack, ACookieSeenInTwoRunsSatisfiesTheGoal) {
    TempDir dir;
    const std::string longValue(75, 'v');
    for (const std::string& value : {std::string("abc"), longValue}) {
        {
            CookieManager first("shop.example", dir.path(), "sid", 1, "");
            first.AddKnownCookie("sid", value, kFirst);
            ASSERT_TRUE(first.SaveCookieFile(kFirst));
        }
        CookieManager second("shop.example", dir.path(), "sid", 1, "");
        second.AddKnownCookie("sid", value, kFirst + 2 * 86400);

        struct Case {
            std::int64_t from, to;
            bool found;
        } cases[] = {{kFirst + 1740, kFirst + 3 * 86400, true},
                     {kFirst + 1740, kFirst + 86400, false},
                     {kFirst + 1740, -1, true},
                     {kFirst + 3 * 86400, -1, false}};
        for (const Case& c : cases)
            EXPECT_EQ(CookieHasVisitorInRange(second, value, c.from, c.to), c.found) << c.from << " " << c.to;

        ActionComingBack goal("3", 7);
        ActionResult row(1);
        row.SetManagers(&second, nullptr);
        GoalSessionInfo session{value, "-", kFirst};
        row.AddAction(0, goal, &session);
        EXPECT_EQ(row.GetConversions(0), 1);
        ActionComingBack tooSoon("1", 7);
        row.AddAction(0, tooSoon, &session);
        EXPECT_EQ(row.GetConversions(0), 1);
    }
}

TEST(ComingBack, AUserNumberOfTheStoreFindsTheUsersVisits) {
    TempDir dir;
    const auto store = dir / "Generalclp.db";
    DBInterface db;
    ASSERT_EQ(db.createDatabase(store), 0);
    ASSERT_EQ(db.openDatabase(store), 0);
    ASSERT_EQ(AppendNumberedTexts(db, store, kRegUsersTable, {{1, "ann"}, {2, "bob"}}, 1), 0);
    AuthUsersManager users("shop.example", dir.path());
    EXPECT_EQ(LoadRegisteredUsers(users, store, db), 3);
    users.AddKnownUser("bob", kFirst + 5000);
    EXPECT_TRUE(UserHasVisitorInRange(users, 2, kFirst, kFirst + 6000));
    EXPECT_FALSE(UserHasVisitorInRange(users, 1, kFirst, -1));
    EXPECT_FALSE(UserHasVisitorInRange(users, 9, kFirst, -1));
}

TEST(ComingBack, CookieNumbersStartAtOneAndContinueAfterTheLargestStored) {
    TempDir dir;
    const auto store = dir / "Generalclp.db";
    DBInterface db;
    ASSERT_EQ(db.createDatabase(store), 0);
    ASSERT_EQ(db.openDatabase(store), 0);
    CookieManager cookies("shop.example", dir.path(), "sid", 1, "");
    EXPECT_EQ(LoadCookieTable(cookies, store, db), 1);
    EXPECT_EQ(cookies.LastStoredCookieKey(), -1);
    const LookupTableLayout layout{kCookiesTable, "NUM", "COOKIE_NAME", kIdentityTextWidth};
    ASSERT_EQ(AppendNumberedTexts(db, store, layout, {{4, "x"}, {9, std::string(80, 'y')}}, 1), 0);
    EXPECT_EQ(LoadCookieTable(cookies, store, db), 10);
    EXPECT_EQ(cookies.NumberedCookies().Find(StoredIdentityText(std::string(80, 'y'))), 9);
    EXPECT_EQ(cookies.LastStoredCookieKey(), 2);
}

} // namespace
} // namespace quarn
