#include <gtest/gtest.h>

#include "../reports/ReportFixture.h"
#include "goals/ActionResult.h"
#include "output/GoalCounting.h"

namespace quarn::test {
namespace {

TEST(GoalCounting, EveryMatchingCloneCountsWithAllAndOnlyTheFirstWithFirst) {
    ReportPass pass(Noon(2024, 3, 1));
    pass.Add({.goals = {{7, 1}, {3, 1}, {7, 1}}});
    const EntryPage& visitor = *pass.Root().GetEntryAt(0);
    struct Case {
        void (*attach)(ActionResult&, const EntryPage&, const std::vector<std::int32_t>&);
        std::int32_t goal7, goal3, goal9;
    } cases[] = {{AttachAllMatchingActions, 2, 1, 0}, {AttachFirstMatchingAction, 1, 1, 0}};
    for (const Case& c : cases) {
        ActionResult row(3);
        c.attach(row, visitor, {7, 3, 9});
        EXPECT_EQ(row.GetConversions(0), c.goal7);
        EXPECT_EQ(row.GetConversions(1), c.goal3);
        EXPECT_EQ(row.GetConversions(2), c.goal9);
    }
}

} // namespace
} // namespace quarn::test
