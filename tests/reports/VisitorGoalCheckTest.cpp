#include <gtest/gtest.h>

#include "TempDir.h"
#include "goals/ActionClasses.h"
#include "goals/ActionComeFromZone.h"
#include "reports/VisitorGoalCheck.h"
#include "visitors/AuthUsersManager.h"
#include "visitors/CookieManager.h"
#include "visitors/ZoneManager.h"

namespace quarn {
namespace {

class OneCountry final : public ZoneManager {
  public:
    const std::string& FindZone(std::string_view address, bool, int) const override {
        return address == "1.2.3.4" ? france_ : Unresolved();
    }
    const std::string& FindZoneByNumber(std::uint32_t) const override { return Unresolved(); }
    std::size_t EntryCount() const override { return 1; }

  private:
    std::string france_ = "FRANCE";
};

ActionDef Goal(std::shared_ptr<Action> evaluator) {
    ActionDef def;
    def.id = evaluator->Id();
    def.target_text = evaluator->Target();
    def.evaluator = std::move(evaluator);
    return def;
}

constexpr std::int32_t kStart = 1000000;
constexpr std::uint32_t kAddress = 0x01020304; // 1.2.3.4

TEST(VisitorGoalCheck, SingleSessionGoalsByType) {
    OneCountry zones;
    GoalCheckContext context;
    std::set<std::string> counted;
    const ActionDef france =
        Goal(std::make_shared<ActionComeFromZone>("FRANCE", kZoneKindCountry, 1, &zones, nullptr));
    const ActionDef cookies = Goal(std::make_shared<ActionAcceptCookies>(2));
    const ActionDef windows7 = Goal(std::make_shared<ActionMatchOS>("Windows 7", 19, 3));
    const ActionDef morePages = Goal(std::make_shared<ActionVisitXNbPages>(">", 11, 3.0, 4));
    const ActionDef registered = Goal(std::make_shared<ActionRegisterUser>(5));
    const ActionDef page = Goal(std::make_shared<ActionVisitPage>("/a.html", 6));
    struct Case {
        const char* what;
        const ActionDef* goal;
        GoalCheckSession session;
        bool counts;
    } cases[] = {
        {"zone: address in the country", &france, {0, 0, kAddress}, true},
        {"zone: another address", &france, {0, 0, kAddress + 1}, false},
        {"cookie present", &cookies, {7}, true},
        {"no cookie", &cookies, {0}, false},
        {"same OS", &windows7, {.osCode = 1}, true},
        {"another OS", &windows7, {.osCode = 2}, false},
        {"more pages than the target", &morePages, {.pageCount = 4}, true},
        {"as many pages as the target", &morePages, {.pageCount = 3}, false},
        {"registered user", &registered, {0, 9}, true},
        {"no registered user", &registered, {0, 0}, false},
        {"a page goal is no visitor check", &page, {7, 9, kAddress}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(VisitorMeetsGoal(context, *c.goal, c.session, counted, 0), c.counts);
    }
    EXPECT_FALSE(VisitorMeetsGoal(context, ActionDef{}, GoalCheckSession{7, 9}, counted, 0))
        << "no evaluator";
}

TEST(VisitorGoalCheck, ComingBackCountsEachReturningIdentityOncePerColumn) {
    test::TempDir dir;
    CookieManager cookies("site.example", dir.path(), "uid", 0, "");
    cookies.NumberedCookies().Insert("back", 1);
    cookies.NumberedCookies().Insert("gone", 2);
    cookies.AddKnownCookie("uid", "back", kStart + 2000); // inside [start + 1740, start + 10 days]
    cookies.AddKnownCookie("uid", "gone", kStart + 100);  // too early to be a return
    AuthUsersManager users("site.example", dir.path());
    users.UserNumbers().Insert("ann", 5);
    users.UserNumbers().Insert("bob", 6);
    users.AddKnownUser("ann", kStart + 86400);
    users.AddKnownUser("bob", kStart + 20 * 86400); // after the window
    const ActionDef goal = Goal(std::make_shared<ActionComingBack>("10", 8));

    GoalCheckContext withUsers{&cookies, &users};
    GoalCheckContext cookiesOnly{&cookies, nullptr};
    std::set<std::string> counted;
    struct Case {
        const char* what;
        const GoalCheckContext* context;
        GoalCheckSession session;
        int column;
        bool counts;
    } cases[] = {
        {"cookie came back", &cookiesOnly, {1, 0, kAddress, kStart}, 0, true},
        {"same cookie again, same column", &cookiesOnly, {1, 0, kAddress, kStart}, 0, false},
        {"same cookie, other column", &cookiesOnly, {1, 0, kAddress, kStart}, 1, true},
        {"cookie without a return", &cookiesOnly, {2, 0, kAddress, kStart}, 0, false},
        {"no identity and no return", &cookiesOnly, {0, 0, kAddress, kStart}, 0, false},
        {"address flag counts by address",
         &cookiesOnly,
         {0, 0, kAddress, kStart, 1, kReturnByAddressFlag},
         0,
         true},
        {"same address again", &cookiesOnly, {2, 0, kAddress, kStart, 1, kReturnByAddressFlag}, 0, false},
        {"user came back", &withUsers, {0, 5, 9, kStart}, 0, true},
        {"same user, another session", &withUsers, {0, 5, 10, kStart}, 0, false},
        {"user not back: no count even when the cookie came back", &withUsers, {1, 6, 11, kStart}, 2, false},
        {"user not back, address flag", &withUsers, {0, 6, 12, kStart, 1, kReturnByAddressFlag}, 0, true},
        {"cookie back with a user number but no user manager: counted by user",
         &cookiesOnly,
         {1, 7, 13, kStart},
         3,
         true},
        {"that user again through another cookie path", &cookiesOnly, {1, 7, 14, kStart}, 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(VisitorMeetsGoal(*c.context, goal, c.session, counted, c.column), c.counts);
    }
}

} // namespace
} // namespace quarn
