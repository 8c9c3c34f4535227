#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "goals/ReportFilterCondition.h"

namespace quarn::test {
namespace {

struct Condition {
    const char* op;
    const char* operand;
};

ReportFilterCondition Build(std::vector<Condition> conditions) {
    ReportFilterCondition set;
    for (const auto& c : conditions)
        EXPECT_TRUE(set.AddCondition(c.op, c.operand)) << c.op;
    return set;
}

TEST(ReportConditions, KeyConditions) {
    struct Case {
        std::vector<Condition> conditions;
        const char* key;
        bool passes;
    } cases[] = {
        {{}, "www.google.com", true},
        {{{"IN", "google."}}, "www.google.com", true},
        {{{"IN", "google."}}, "www.bing.com", false},
        {{{"IN", "google."}, {"IN", "yahoo."}}, "search.yahoo.com", true},
        {{{"NOT IN", "images."}}, "images.google.com", false},
        {{{"NOT IN", "images."}}, "www.google.com", true},
        {{{"IN", "google."}, {"NOT IN", "images."}}, "images.google.com", false},
    };
    for (const auto& c : cases) {
        const ReportFilterCondition set = Build(c.conditions);
        EXPECT_EQ(set.MatchesKey(c.key), c.passes) << c.key << " with " << c.conditions.size();
        EXPECT_EQ(set.HasKeyConditions(), !c.conditions.empty());
        EXPECT_TRUE(set.MatchesString("anything"));
        EXPECT_TRUE(set.MatchesInt(3));
    }
}

TEST(ReportConditions, TextAndNumberConditions) {
    struct TextCase {
        std::vector<Condition> conditions;
        const char* text;
        bool passes;
    } texts[] = {
        {{{"INCLUDE", "/a"}, {"INCLUDE", "/b"}}, "/b", true},
        {{{"INCLUDE", "/a"}}, "/ab", false},
        {{{"EXCLUDE", "/a"}}, "/a", false},
        {{{"EXCLUDE", "/a"}}, "/b", true},
        {{{"CONTAINS", "shop"}}, "/myshop/x", true},
        {{{"CONTAINS", "shop"}}, "/cart", false},
        {{{"INCLUDE", "/shop"}, {"CONTAINS", "x"}}, "/shop", false},
    };
    for (const auto& c : texts) {
        const ReportFilterCondition set = Build(c.conditions);
        EXPECT_EQ(set.MatchesString(c.text), c.passes) << c.text;
        EXPECT_FALSE(set.HasKeyConditions());
    }
    struct NumberCase {
        std::vector<Condition> conditions;
        long long value;
        bool passes;
    } numbers[] = {
        {{{"=", "5"}}, 5, true},
        {{{"=", "5"}}, 6, false},
        {{{"<", "5"}}, 4, true},
        {{{"<", "5"}}, 5, false},
        {{{">", "5"}}, 6, true},
        {{{">", "5"}}, 5, false},
        {{{">", "2"}, {"<", "5"}}, 3, true},
        {{{">", "2"}, {"<", "5"}}, 7, false},
    };
    for (const auto& c : numbers)
        EXPECT_EQ(Build(c.conditions).MatchesInt(c.value), c.passes) << c.value;

    ReportFilterCondition set;
    EXPECT_FALSE(set.AddCondition("LIKE", "x"));
    EXPECT_TRUE(set.Empty());
}

TEST(ReportConditions, ProgramWideArrays) {
    ReportFilterCondition* referrers = ReferrerConditions();
    ReportFilterCondition* hosts = SearchHostConditions();
    ASSERT_NE(referrers, nullptr);
    ASSERT_NE(hosts, nullptr);
    EXPECT_EQ(ReferrerConditions(), referrers);
    for (int i = 0; i < kConditionArraySize; ++i)
        EXPECT_TRUE(referrers[i].Empty()) << i;

    ASSERT_TRUE(AddSearchHostConditions());
    ASSERT_TRUE(AddSearchHostConditions()); // a second scan changes nothing
    EXPECT_TRUE(hosts[0].HasKeyConditions());
    for (int i = 1; i < kConditionArraySize; ++i)
        EXPECT_TRUE(hosts[i].Empty()) << i;
    EXPECT_TRUE(hosts[0].MatchesKey("www.google.fr"));
    EXPECT_TRUE(hosts[0].MatchesKey("images.google.com"));
    EXPECT_TRUE(hosts[0].MatchesKey("search.yahoo.com"));
    EXPECT_TRUE(hosts[0].MatchesKey("search.msn.com"));
    EXPECT_FALSE(hosts[0].MatchesKey("www.example.com"));
    EXPECT_EQ(SearchHostFragments().size(), 4u);
}

} // namespace
} // namespace quarn::test
