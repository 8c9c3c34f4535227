// The goal scope's value rule, money typed as text, the values its OK builds, and the goal
// editor's checks.
#include <gtest/gtest.h>

#include "CalendarDay.h"
#include "goals/ActionType.h"
#include "goals/GoalEditor.h"
#include "goals/GoalScope.h"

namespace quarn {
namespace {

using test::Day;

TEST(GoalScope, ValueRule) {
    constexpr const char* kEmpty = "You must enter an amount or a variable name in the value field";
    constexpr const char* kNoReferrer = "You must define a cost for at least one referrer from the combo box";
    constexpr const char* kEqual = "No equal sign is allowed, you must enter the variable's name only";
    constexpr const char* kDecimal = "The cost should be an integer or a decimal only";
    struct Case {
        const char* text;
        int type;
        bool emptiness;
        bool tableEmpty;
        const char* message;
    } cases[] = {
        {"", 0, true, false, kEmpty},       {"", 1, true, false, kEmpty},
        {"", 0, false, false, ""},          {"", 3, true, false, ""},
        {"", 2, true, true, kNoReferrer},   {"", 2, true, false, ""},
        {"", 2, false, true, ""},           {"cost=", 1, false, false, kEqual},
        {"a=b", 3, true, false, kEqual},    {"12.5", 0, true, false, ""},
        {"12,5", 0, true, false, ""},       {"12a", 0, false, false, kDecimal},
        {"-3", 0, true, false, kDecimal},   {"cost", 1, true, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "'" << c.text << "' type " << c.type);
        EXPECT_EQ(ScopeValueMessage(c.text, c.type, c.emptiness, c.tableEmpty), c.message);
    }
}

TEST(GoalScope, MoneyIsRoundedToHundredths) {
    struct Case {
        const char* text;
        std::int32_t hundredths;  // -1: refused
    } cases[] = {
        {"0.29", 29}, {"1.15", 115}, {"12.349", 1235}, {"12.344", 1234}, {"12.50", 1250}, {"7", 700},
        {"0,29", 29}, {".5", 50},    {"3.", 300},      {"0.005", 1},     {"", -1},        {".", -1},
        {"1.2.3", -1}, {"1a", -1},   {"99999999999", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::int32_t h = -1;
        EXPECT_EQ(MoneyToHundredths(c.text, h), c.hundredths >= 0);
        if (c.hundredths >= 0) {
            EXPECT_EQ(h, c.hundredths);
        }
    }
    EXPECT_EQ(HundredthsText(1234), "12.34");
    EXPECT_EQ(HundredthsText(5), "0.05");
}

ScopeInputs Inputs() {
    ScopeInputs in;
    in.firstDate = "2024/03/01";
    in.lastDate = "2024/03/31";
    in.matchCount = "2";
    in.delay = "7";
    in.costBasis = 1;
    in.costValueType = kCostFixAmount;
    in.costText = "0.29";
    in.revenueType = kCostFixAmount;
    in.revenueText = "12.50";
    return in;
}

TEST(GoalScope, OkBuildsTheValuesOrKeepsTheDialogOpen) {
    ScopeValues given;
    ScopeValues out;
    bool changed = false;
    std::string message;
    ASSERT_TRUE(BuildScopeValues(Inputs(), given, out, changed, message)) << message;
    EXPECT_TRUE(changed);
    EXPECT_EQ(out.firstVisitStart, Day("2024/03/01"));
    EXPECT_EQ(out.firstVisitEnd - out.firstVisitStart, 2592000);
    EXPECT_EQ(out.matchCount, 2);
    EXPECT_EQ(out.delay, 7);
    EXPECT_DOUBLE_EQ(out.costValue, 0.29);
    EXPECT_DOUBLE_EQ(out.revenueValue, 12.5);

    // The same values again change nothing.
    ScopeValues again;
    ASSERT_TRUE(BuildScopeValues(Inputs(), out, again, changed, message));
    EXPECT_FALSE(changed);
    EXPECT_EQ(again, out);

    struct Case {
        const char* first;
        const char* last;
        const char* message;  // empty: accepted
        std::int32_t start;
    } dates[] = {
        {"", "", "", -1},
        {"", "2024/03/31", "You must enter a starting date in the first box", 0},
        {"2024/3/1", "", "You must enter the final date in the second box", 0},
        {"2024/00/01", "2024/03/31", "2024/00/01 is not a valid date (YYYY/MM/DD)", 0},
        {"2024/03/01", "soon", "soon is not a valid date (YYYY/MM/DD)", 0},
        {"2024/03/02", "2024/03/01", "first date must be smaller or equal than second date", 0},
        {"2024/03/01", "2024/03/01", "", Day("2024/03/01")},
    };
    for (const Case& c : dates) {
        SCOPED_TRACE(testing::Message() << c.first << " - " << c.last);
        ScopeInputs in = Inputs();
        in.firstDate = c.first;
        in.lastDate = c.last;
        ScopeValues v;
        const bool ok = BuildScopeValues(in, given, v, changed, message);
        EXPECT_EQ(ok, std::string(c.message).empty());
        EXPECT_EQ(message, c.message);
        if (ok) {
            EXPECT_EQ(v.firstVisitStart, c.start);
        }
    }
}

TEST(GoalScope, ChangedOnlyWhenAValueDiffersAndTheTableIsHandedBack) {
    ScopeValues given;
    given.costBasis = 2;
    given.costValueType = kCostPerReferrer;
    given.targetReport = 21;
    given.referrerCosts = {{"www.google.com", 29}};
    ScopeInputs in;
    in.costBasis = 2;
    in.costValueType = kCostPerReferrer;
    in.revenueType = 1;
    in.revenueText = "price";
    in.referrerCosts = given.referrerCosts;
    given.revenueType = 1;
    given.revenueVariable = "price";
    ScopeValues out;
    bool changed = true;
    std::string message;
    ASSERT_TRUE(BuildScopeValues(in, given, out, changed, message)) << message;
    EXPECT_FALSE(changed);
    in.referrerCosts["www.bing.com"] = 10;
    ASSERT_TRUE(BuildScopeValues(in, given, out, changed, message));
    EXPECT_TRUE(changed);
    EXPECT_EQ(out.referrerCosts.size(), 2u);
    // Per referrer with an empty table, or a revenue variable with "=", keeps the dialog open.
    in.referrerCosts.clear();
    EXPECT_FALSE(BuildScopeValues(in, given, out, changed, message));
    EXPECT_EQ(message, "You must define a cost for at least one referrer from the combo box");
    in.referrerCosts = given.referrerCosts;
    in.revenueText = "price=";
    EXPECT_FALSE(BuildScopeValues(in, given, out, changed, message));
    // No cost basis: the money fields are not read.
    in.costBasis = 0;
    in.costText = "junk!";
    EXPECT_TRUE(BuildScopeValues(in, given, out, changed, message)) << message;
    EXPECT_EQ(out.costBasis, 0);
}

TEST(GoalScope, GoalChecksAndTargets) {
    struct Case {
        GoalInputs in;
        const char* message;
        const char* target;
    } cases[] = {
        {{kActionVisitPage, "/checkout/thanks", "", {}, "Buyer's page", "", 21, true}, "", "/checkout/thanks"},
        {{kActionVisitPage, "", "", {}, "x", "", 21, true}, "You must type in the page or directory of the action", ""},
        {{kActionVisitPage, "/a", "", {}, "", "", 21, true}, "You must type in a short description", ""},
        {{kActionComingBack, "0", "", {}, "back", "", 1, true}, "The number of days must be a whole number above 0", ""},
        {{kActionComingBack, "30", "", {}, "back", "", 1, true}, "", "30"},
        {{kActionVisitXNbPages, "5", "<", {}, "few", "", 1, true}, "", "5"},
        {{kActionVisitXNbPages, "5.5", "<", {}, "few", "", 1, true}, "You must enter a number", ""},
        {{kActionVisitXKilobytes, "5.5", ">", {}, "big", "", 1, true}, "", "5.5"},
        {{kActionVisitXNbPages, "5", "", {}, "few", "", 1, true}, "You must choose the comparison of the action", ""},
        {{kActionCombineActions, "", "AND", {1, 2}, "both", "", 1, true}, "", "1,2"},
        {{kActionCombineActions, "", "AND", {}, "both", "", 1, true},
         "You must choose the actions that the combined action joins", ""},
        {{kActionCombineActions, "", "OR", {1, 9}, "both", "", 1, true}, "A combined action cannot join itself", ""},
        {{kActionMatchOS, "", "", {}, "os", "", 1, true}, "You must choose the target of the action", ""},
        {{kActionAcceptCookies, "ignored", "", {}, "cookies", "", 1, true}, "", ""},
        {{3, "x", "", {}, "x", "", 1, true}, "You must choose the type of the action", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.in.type << " " << c.in.targetText);
        EXPECT_EQ(GoalInputsMessage(c.in, 9), c.message);
        if (std::string(c.message).empty()) {
            EXPECT_EQ(GoalTargetText(c.in), c.target);
        }
    }
}

TEST(GoalScope, NewIdsAndThePreset) {
    std::vector<ActionDef> goals(3);
    goals[0].id = 4;
    goals[0].typicalReport = 21;
    goals[1].id = 9;
    goals[1].typicalReport = 19;
    goals[2].id = 2;
    goals[2].typicalReport = 21;
    EXPECT_EQ(NextGoalId(goals), 10);
    EXPECT_EQ(NextGoalId({}), 1);
    EXPECT_EQ(PresetGoalRows(goals, 9), (std::vector<std::size_t>{1}));
    EXPECT_EQ(PresetGoalRows(goals, 21), (std::vector<std::size_t>{0, 2}));
    EXPECT_TRUE(PresetGoalRows(goals, 0).empty());
    EXPECT_TRUE(PresetGoalRows(goals, 5).empty());
}

} // namespace
} // namespace quarn
