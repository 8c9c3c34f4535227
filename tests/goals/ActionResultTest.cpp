#include <gtest/gtest.h>

#include "TempDir.h"
#include "goals/ActionClasses.h"
#include "goals/ActionCombineActions.h"
#include "goals/ActionResult.h"
#include "visitors/AuthUsersManager.h"
#include "visitors/CookieManager.h"

namespace quarn::test {
namespace {

ActionVisitPage Reached(const char* page) {
    ActionVisitPage goal(page, 1, -1);
    goal.Evaluate(page);
    return goal;
}

TEST(GoalCounts, ConversionsDenominatorsAndRates) {
    ActionResult counts(3);
    const ActionVisitPage yes = Reached("/a");
    const ActionVisitPage no("/a", 1, -1);
    counts.AddAction(0, yes);
    counts.AddAction(0, yes);
    counts.AddAction(0, no);
    counts.AddAction(1, no);
    counts.AddAction(5, yes); // no such column
    counts.AddAction(-1, yes);

    EXPECT_EQ(counts.GetConversions(0), 2);
    EXPECT_EQ(counts.GetConversions(1), 0);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(counts.GetRate(i), -1.0) << i; // no denominator yet

    counts.SetDenominator(0, 8);
    EXPECT_DOUBLE_EQ(counts.GetRate(0), 25.0);
    counts.SetDenominator(1, 4);
    EXPECT_DOUBLE_EQ(counts.GetRate(1), 0.0);
    counts.SetDenominator(0, 0);
    EXPECT_EQ(counts.GetRate(0), -1.0);
    EXPECT_EQ(counts.GetDenominator(1), 4);

    ActionResult none(0);
    none.AddAction(0, yes);
    EXPECT_EQ(none.GetConversions(0), 0);
    EXPECT_EQ(none.GetRate(0), -1.0);
}

TEST(GoalCounts, ComingBackLooksAcrossTheVisitorsSessions) {
    TempDir dir;
    CookieManager cookies("site.example", dir.path(), "ID", 0, "");
    AuthUsersManager users("site.example", dir.path());
    const std::int32_t first = 1000000;
    cookies.AddKnownCookie("ID", "back", first);
    cookies.AddKnownCookie("ID", "back", first + 2 * 86400);
    cookies.AddKnownCookie("ID", "soon", first);
    cookies.AddKnownCookie("ID", "soon", first + 600); // within the 1,740 s gap
    cookies.AddKnownCookie("ID", "late", first + 10 * 86400);
    users.AddKnownUser("ann", first + 3 * 86400);

    ActionResult counts(1);
    counts.SetManagers(&cookies, &users);
    const ActionComingBack week("7", 17);
    struct Case {
        const char* cookie;
        const char* user;
        bool reached;
    } cases[] = {
        {"back", "-", true}, {"soon", "-", false}, {"late", "-", false}, {"unknown", "-", false},
        {"-", "ann", true},  {"-", "bob", false},  {"", "-", false},
    };
    for (const auto& c : cases) {
        GoalSessionInfo session{c.cookie, c.user, first};
        EXPECT_EQ(counts.IsSatisfied(week, &session), c.reached) << c.cookie << " " << c.user;
    }

    // Inside a combined goal, and without changing the clone that was counted.
    ActionCombineActions combined(50);
    combined.AddChild(ActionVisitPage("/a", 1, -1));
    combined.AddChild(week);
    combined.Evaluate("/a");
    GoalSessionInfo back{"back", "-", first};
    counts.AddAction(0, combined, &back);
    EXPECT_EQ(counts.GetConversions(0), 1);
    EXPECT_EQ(combined.GetResult(), 0);
    GoalSessionInfo late{"late", "-", first};
    counts.AddAction(0, combined, &late);
    EXPECT_EQ(counts.GetConversions(0), 1);

    ActionResult unlinked(1); // no managers: never came back
    GoalSessionInfo session{"back", "-", first};
    EXPECT_FALSE(unlinked.IsSatisfied(week, &session));
}

} // namespace
} // namespace quarn::test
