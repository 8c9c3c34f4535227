#include <algorithm>
#include <gtest/gtest.h>

#include "app/ColumnManager.h"

namespace quarn {
namespace {

// A goal of a given type; the column manager reads only its type.
class TypedGoal final : public Action {
  public:
    TypedGoal(std::int32_t type, std::int32_t id) : Action(type, id) {}
    std::unique_ptr<Action> Clone() const override { return std::make_unique<TypedGoal>(*this); }
    void Evaluate(const char*) override {}
};

ActionDef Goal(std::int32_t id, std::int32_t type, std::int32_t scope = -1, std::int16_t costType = 0) {
    ActionDef g;
    g.id = id;
    g.evaluator = std::make_shared<TypedGoal>(type, id);
    g.shortDescription = "goal " + std::to_string(id);
    g.date1 = scope;
    g.cost_type2 = costType;
    return g;
}

GlobalReportsDefinition Report(std::int32_t id, std::vector<int> codes, const char* subGroup = "NULL",
                               bool referrerSection = false) {
    GlobalReportsDefinition d;
    d.ID = id;
    d.text_col17 = subGroup;
    d.RefererSection = referrerSection;
    for (int c : codes)
        d.columns.emplace_back(c, "column " + std::to_string(c));
    return d;
}

std::vector<std::string> Captions(const std::list<FieldReportsDefinition>& columns) {
    std::vector<std::string> out;
    for (const auto& c : columns)
        out.push_back(c.caption);
    return out;
}

std::vector<int> Codes(const std::list<FieldReportsDefinition>& columns) {
    std::vector<int> out;
    for (const auto& c : columns)
        out.push_back(c.fieldCode);
    return out;
}

TEST(ColumnManager, OfferedColumnsFollowTheKeyColumnAndTheReport) {
    struct Case {
        const char* name;
        GlobalReportsDefinition report;
        std::vector<std::string> offered;
    } cases[] = {
        {"hour key",
         Report(5, {82}),
         {"Nb Hits", "Kb", "Nb Pages", "Nb Visitors", "% returning visitors", "goal 1", "%"}},
        {"day key adds the session time",
         Report(4, {89}),
         {"Nb Hits", "Kb", "Nb Pages", "Nb Visitors", "Avg Time, sess (min)", "% returning visitors",
          "goal 1", "%"}},
        {"report 40 with word sets",
         Report(40, {3}),
         {"Nb Pages", "Nb Visitors", "Keywords $/click", "goal 1", "%"}},
        {"keywords",
         Report(18, {3}),
         {"Nb Hits", "Avg nb pages per visitor", "Nb Visitors", "% vis. paid search (ppc)",
          "Avg Time, sess (min)", "Keywords $/click", "goal 1", "%"}},
        {"referred pages",
         Report(16, {2}, "NULL", true),
         {"Number of Times", "Avg Time, sess (min)", "Avg nb pages per visitor", "Nb Visitors",
          "% returning visitors", "% vis. paid search (ppc)", "goal 1", "%"}},
        {"referrer form by engine, report 26",
         Report(26, {1}, "PHRASE"),
         {"Nb Pages", "% vis. paid search (ppc)", "Nb Hits", "goal 1", "%"}},
        {"pages report",
         Report(6, {2}),
         {"% who exit on current page", "Number of Times", "Avg time per visitor (min)",
          "Avg time per referred visitor", "% returning visitors", "Nb Visitors", "goal 1", "%"}},
        {"display network",
         Report(39, {4}),
         {"Referrer $/click", "Nb Pages", "Avg nb pages per visitor", "Nb Visitors", "% returning visitors",
          "Avg Time, sess (min)", "goal 1", "%"}},
        {"browsers", Report(10, {86}), {"Nb Hits", "goal 1", "%"}},
        {"spiders take only some goal types", Report(3, {77}), {"Nb Hits", "Kb", "Nb Visits", "goal 1", "%"}},
        {"an unknown key offers the percentage only", Report(34, {200}), {"%"}},
        {"no column: nothing computed", Report(44, {}), {}},
    };
    const std::vector<ActionDef> goals = {Goal(1, 1)};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ReportDefinitionMap defs{{c.report.ID, c.report}};
        auto manager = ColumnManager::Make(defs, c.report.ID, goals);
        ASSERT_TRUE(manager.has_value());
        EXPECT_EQ(Captions(manager->AvailableColumns()), c.offered);
        EXPECT_EQ(Codes(manager->GetColumns()).size(), c.report.columns.size());
    }
}

TEST(ColumnManager, GoalScopeAndCostTypeChooseTheReportsAndTheCode) {
    struct Case {
        const char* name;
        std::int32_t report;
        int key;
        ActionDef goal;
        std::vector<int> goalCodes;
    } cases[] = {
        {"no scope: every fitting report", 5, 82, Goal(3, 1), {0x2003}},
        {"scoped goal on keywords: the cumulative form", 18, 3, Goal(3, 1, 5), {0x6003}},
        {"scoped goal elsewhere: never", 5, 82, Goal(3, 1, 5), {}},
        {"scope 1 also on the pages report", 6, 2, Goal(3, 1, 1), {0x6003}},
        {"scope 1 not on the hours", 5, 82, Goal(3, 1, 1), {}},
        {"cost per referrer only on report 21", 18, 3, Goal(3, 1, 5, 2), {}},
        {"cost per referrer on report 21", 21, 4, Goal(3, 1, 5, 2), {0x6003}},
        {"search-engine goal on word sets", 18, 3, Goal(3, 14), {0x2003}},
        {"search-engine goal not on the hours", 5, 82, Goal(3, 14), {}},
        {"spiders: type 10 yes", 3, 77, Goal(3, 10), {0x2003}},
        {"spiders: type 3 no", 3, 77, Goal(3, 3), {}},
        {"an unknown type", 5, 82, Goal(3, 99), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ReportDefinitionMap defs{{c.report, Report(c.report, {c.key})}};
        const std::vector<ActionDef> goals = {c.goal};
        auto manager = ColumnManager::Make(defs, c.report, goals);
        ASSERT_TRUE(manager.has_value());
        std::vector<int> goalCodes;
        for (int code : Codes(manager->AvailableColumns()))
            if (code > 0 && (code & 0x2000)) goalCodes.push_back(code);
        EXPECT_EQ(goalCodes, c.goalCodes);
    }
}

TEST(ColumnManager, MissingColumnsLeaveOutCurrentCodesAndHoldOnePercentColumn) {
    const std::vector<ActionDef> goals = {Goal(1, 1)};
    ReportDefinitionMap defs{{5, Report(5, {82, 79, 78})}};
    auto manager = ColumnManager::Make(defs, 5, goals);
    ASSERT_TRUE(manager.has_value());
    std::list<FieldReportsDefinition>& missing = manager->ComputeUnusedColumns();
    EXPECT_EQ(Captions(missing),
              (std::vector<std::string>{"Nb Pages", "Nb Visitors", "% returning visitors", "goal 1", "%"}));
    EXPECT_TRUE(missing.back().percentVert);
    EXPECT_EQ(missing.back().fieldCode, -1);
    // A report that already shows "%" is still offered exactly one.
    defs[5].columns.emplace_back(-1, "%", true);
    ASSERT_TRUE(manager->ResetColumns(defs));
    const std::vector<int> codes = Codes(manager->ComputeUnusedColumns());
    EXPECT_EQ(std::count(codes.begin(), codes.end(), -1), 1);
    // No columns: the percentage column alone.
    defs[5].columns.clear();
    ASSERT_TRUE(manager->ResetColumns(defs));
    EXPECT_EQ(Captions(manager->ComputeUnusedColumns()), std::vector<std::string>{"%"});
}

TEST(ColumnManager, AReportWithoutADefinitionGivesNoManager) {
    const std::vector<ActionDef> goals;
    ReportDefinitionMap defs{{5, Report(5, {82})}};
    EXPECT_FALSE(ColumnManager::Make(defs, 7, goals).has_value());
    auto manager = ColumnManager::Make(defs, 5, goals);
    ASSERT_TRUE(manager.has_value());
    manager->GetColumns().pop_back();
    defs.erase(5);
    EXPECT_FALSE(manager->ResetColumns(defs));
    EXPECT_TRUE(manager->GetColumns().empty()); // left as it was
    EXPECT_EQ(manager->Definition().ID, 5);
}

} // namespace
} // namespace quarn
