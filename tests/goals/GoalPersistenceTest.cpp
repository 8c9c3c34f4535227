#include <functional>

#include <gtest/gtest.h>

#include "ProjectDatabaseFixture.h"
#include "goals/ActionClasses.h"
#include "goals/ActionCombineActions.h"
#include "goals/ActionComeFromZone.h"
#include "goals/GoalEditor.h"
#include "goals/GoalPersistence.h"
#include "goals/GoalTables.h"

namespace quarn::test {
namespace {

class GoalStoreTest : public ::testing::Test {
  protected:
    GoalStoreTest() {
        project.db = &fx.slot();
        project.path = fx.path();
        project.reports = &reports;
        project.engines = &engines;
        engines.push_back({"google.", "Google"});
        engines.push_back({"bing.", "Bing"});
    }

    // A goal with its prototype, as the goals dialog would hand it over.
    ActionDef Goal(std::int32_t id, std::unique_ptr<Action> proto, std::string target, std::string header) {
        ActionDef d;
        d.id = id;
        d.evaluator = std::move(proto);
        d.target_text = std::move(target);
        d.shortDescription = std::move(header);
        return d;
    }
    void Insert(const ActionDef& d) { ASSERT_EQ(SaveAction(project, state, d, kSaveInsert), 1); }
    const ActionDef& Loaded(std::int32_t id) {
        const ActionDef* d = state.Find(id);
        EXPECT_NE(d, nullptr) << id;
        static const ActionDef none;
        return d ? *d : none;
    }
    // A report whose field-description table holds the goal's two columns.
    void AddGoalReport(std::int32_t id, std::string table, bool createTable = true) {
        GlobalReportsDefinition def;
        def.ID = 100 + id;
        def.text_col20 = table;
        def.columns.emplace_back(kGoalColumnBase + id, "old");
        reports[def.ID] = def;
        if (!createTable) return;
        fx.db().Execute("CREATE TABLE [" + table + "] (ID Long, FIELD_NAME Text(50), FIELD_DESCR Text(255))");
        fx.db().Execute("INSERT INTO [" + table + "] VALUES (1, ?, 'old')", {"ACTION_" + std::to_string(id)});
    }

    ProjectDatabaseFixture fx{EnsureGoalTables};
    ReportDefinitionMap reports;
    std::vector<SearchEngineDef> engines;
    GoalProject project;
    GoalState state;
};

TEST_F(GoalStoreTest, GoalsRoundTripWithQuotesAndEveryType) {
    ActionDef page = Goal(1, std::make_unique<ActionVisitPage>("/o'neil.html", 1, -1), "/o'neil.html",
                          "Bought at O'Neil's");
    page.longDescription = "It's \"quoted\"";
    page.date1 = 1000;
    page.date2 = 2000;
    page.delay = 5;
    page.nb_times = 2;
    page.typicalReport = 21;
    page.cost_type1 = 1;
    page.cost_type2 = 2;
    page.value_cost = 1.25;
    page.revenue_type = 1;
    page.value_variable_revenue = "price";
    page.value_revenue = 9.5;
    page.b_percent = false;
    page.referrerCosts = {{"http://o'reilly.example/", 115}, {"http://b.example/", 7}};
    Insert(page);
    Insert(Goal(2, std::make_unique<ActionVisitXNbPages>("<", 11, 0, 2), "-1", "Few pages"));
    Insert(Goal(3, std::make_unique<ActionMatchEngine>("", 3), "Bing", "From Bing"));
    Insert(Goal(4, std::make_unique<ActionMatchOS>("Linux", 19, 4), "Linux", "Linux users"));
    ActionDef combined = Goal(5, std::make_unique<ActionCombineActions>(5), "2,3", "Both");
    combined.evaluator->SetOperator("OR");
    Insert(combined);
    Insert(Goal(6, std::make_unique<ActionVisitXNbPages>(">", 12, 2.5, 6), "2.5", "Heavy"));
    Insert(
        Goal(7, std::make_unique<ActionComeFromZone>("FRANCE", 0, 7, nullptr, nullptr), "FRANCE", "French"));
    Insert(Goal(8, std::make_unique<ActionComingBack>("7", 8), "7", "Back"));
    reports[1].columns.emplace_back(kGoalColumnBase + 1, "c");
    reports[1].columns.emplace_back(kCumulGoalColumnBase + 4, "c");

    state = {};
    ASSERT_EQ(LoadActions(project, state), 1);
    ASSERT_EQ(state.goals.size(), 8u);
    EXPECT_TRUE(state.osGoal);

    const ActionDef& p = Loaded(1);
    EXPECT_EQ(p.target_text, "/o'neil.html");
    EXPECT_EQ(p.shortDescription, "Bought at O'Neil's");
    EXPECT_EQ(p.longDescription, "It's \"quoted\"");
    EXPECT_EQ(p.date1, 1000);
    EXPECT_EQ(p.date2, 2000);
    EXPECT_EQ(p.delay, 5);
    EXPECT_EQ(p.nb_times, 2);
    EXPECT_EQ(p.typicalReport, 21);
    EXPECT_EQ(p.cost_type1, 1);
    EXPECT_EQ(p.cost_type2, 2);
    EXPECT_EQ(p.value_variable_cost, "");
    EXPECT_DOUBLE_EQ(p.value_cost, 1.25);
    EXPECT_EQ(p.value_variable_revenue, "price");
    EXPECT_DOUBLE_EQ(p.value_revenue, 9.5);
    EXPECT_FALSE(p.b_percent);
    EXPECT_TRUE(p.stored);
    EXPECT_EQ(p.referrerCosts, page.referrerCosts);
    EXPECT_TRUE(state.multiSession.contains(1));
    EXPECT_TRUE(state.markedReferrers.contains("http://o'reilly.example/"));
    ASSERT_TRUE(p.evaluator);
    EXPECT_EQ(p.evaluator->Type(), kActionVisitPage);
    EXPECT_TRUE(p.evaluator->InReport());
    EXPECT_EQ(p.evaluator->OptionKey(), 1);
    EXPECT_EQ(p.evaluator->OptionFlag(), 1);

    // the empty cost variable is stored as one blank
    EXPECT_EQ(fx.Rows("SELECT value_variable_cost FROM [Actions] WHERE id = 1")[0][0], " ");

    auto& pages = static_cast<const ActionVisitXNbPages&>(*Loaded(2).evaluator);
    EXPECT_EQ(pages.TargetValue(), 4294967295.0);
    EXPECT_EQ(pages.Operator(), "<");
    EXPECT_FALSE(pages.InReport());
    EXPECT_EQ(Loaded(3).evaluator->Target(), "bing.");
    EXPECT_EQ(Loaded(3).evaluator->TextParameter(), "Bing");
    EXPECT_TRUE(Loaded(4).evaluator->InReport()); // through its cumulative column
    auto& both = static_cast<const ActionCombineActions&>(*Loaded(5).evaluator);
    EXPECT_EQ(both.Operator(), "OR");
    ASSERT_EQ(both.ChildCount(), 2u);
    EXPECT_EQ(both.Child(0).Id(), 2);
    EXPECT_EQ(both.Child(1).Id(), 3);
    EXPECT_DOUBLE_EQ(static_cast<const ActionVisitXNbPages&>(*Loaded(6).evaluator).TargetValue(), 2.5);
    EXPECT_EQ(Loaded(7).evaluator->Type(), kActionComeFromZone);
    EXPECT_EQ(static_cast<const ActionComeFromZone&>(*Loaded(7).evaluator).Kind(), kZoneKindUnknown);
    EXPECT_EQ(Loaded(8).evaluator->Type(), kActionComingBack);
    EXPECT_EQ(Loaded(8).evaluator->OptionFlag(), 0); // no period: cost type reset to 0
}

TEST_F(GoalStoreTest, GoalWithoutPeriodLoadsWithDefaults) {
    ActionDef d = Goal(1, std::make_unique<ActionVisitPage>("/a", 1, -1), "/a", "A");
    d.date1 = 0;
    d.date2 = 99;
    d.delay = 4;
    d.nb_times = 3;
    d.cost_type1 = 2;
    Insert(d);
    ASSERT_EQ(LoadActions(project, state), 1);
    const ActionDef& g = Loaded(1);
    EXPECT_EQ(g.date1, -1);
    EXPECT_EQ(g.date2, -1);
    EXPECT_EQ(g.delay, -1);
    EXPECT_EQ(g.nb_times, 1);
    EXPECT_EQ(g.cost_type1, 0);
    EXPECT_FALSE(state.multiSession.contains(1));
    EXPECT_EQ(g.evaluator->OptionFlag(), 0);
}

// "Match a page or file N times to achieve conversion": a loaded goal with a first-visit scope
// is reached at its nb_times-th match; without a scope the first match reaches it.
TEST_F(GoalStoreTest, AGoalIsReachedAtTheNumberOfMatchesItsScopeAsks) {
    struct Case {
        std::int32_t id, date1, nbTimes, reachedAt;
    } cases[] = {{1, 1000, 3, 3}, {2, 0, 3, 1}, {3, 1000, 1, 1}, {4, 1000, 0, 1}};
    for (const Case& c : cases) {
        ActionDef d = Goal(c.id, std::make_unique<ActionVisitPage>("/buy", c.id, -1), "/buy", "Buy");
        d.date1 = c.date1;
        d.date2 = c.date1 + 100;
        d.nb_times = c.nbTimes;
        Insert(d);
    }
    Insert(Goal(9, std::make_unique<ActionCombineActions>(9), "1", "Combined"));
    ASSERT_EQ(LoadActions(project, state), 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const std::unique_ptr<Action> clone = Loaded(c.id).evaluator->Clone();
        clone->Evaluate("/other");
        for (std::int32_t match = 1; match <= 3; ++match) {
            clone->Evaluate("/buy");
            EXPECT_EQ(clone->GetResult(), match >= c.reachedAt ? match : 0) << match;
        }
    }
    // A combined goal's member counts as it does on its own.
    const std::unique_ptr<Action> combined = Loaded(9).evaluator->Clone();
    combined->Evaluate("/buy");
    combined->Evaluate("/buy");
    EXPECT_EQ(combined->GetResult(), 0);
    combined->Evaluate("/buy");
    EXPECT_GE(combined->GetResult(), 1);

    // The scope dialog's values reach the prototype the goals dialog keeps.
    ActionDef& edited = state.goals[1];
    ScopeValues scope = ScopeOfGoal(edited);
    scope.firstVisitStart = 1000;
    scope.firstVisitEnd = 2000;
    scope.matchCount = 2;
    ApplyScopeToGoal(scope, edited);
    EXPECT_EQ(edited.evaluator->RequiredMatches(), 2);
    scope.firstVisitStart = scope.firstVisitEnd = -1; // back to the default scope
    ApplyScopeToGoal(scope, edited);
    EXPECT_EQ(edited.evaluator->RequiredMatches(), 1);
}

TEST_F(GoalStoreTest, UnknownTypeAndNullReportLoadWithoutPrototype) {
    fx.db().Execute("INSERT INTO [Actions] (id, type, target_text, date1, typicalReport, b_percent) "
                    "VALUES (9, 3, 'x', -1, NULL, '1')");
    ASSERT_EQ(LoadActions(project, state), 1);
    EXPECT_FALSE(Loaded(9).evaluator);
    EXPECT_EQ(Loaded(9).typicalReport, -1);
}

TEST(GoalMembers, MemberIdsOfACombinedTarget) {
    struct Case {
        const char* text;
        std::vector<std::int32_t> ids;
    } cases[] = {
        {"12,7,x,9", {12, 7}}, {"12,,7", {12, 0, 7}}, {"12,", {12}}, {"", {}}, {"5", {5}}, {" 5", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseMemberIds(c.text), c.ids) << c.text;
}

TEST_F(GoalStoreTest, CombinedGoalListedBeforeItsMembersGetsThem) {
    ActionDef outer = Goal(1, std::make_unique<ActionCombineActions>(1), "2,3", "Outer");
    Insert(outer);
    Insert(Goal(2, std::make_unique<ActionVisitPage>("/a", 2, -1), "/a", "A"));
    ActionDef inner = Goal(3, std::make_unique<ActionCombineActions>(3), "2,44", "Inner");
    Insert(inner);
    ASSERT_EQ(LoadActions(project, state), 1);
    auto& o = static_cast<const ActionCombineActions&>(*Loaded(1).evaluator);
    ASSERT_EQ(o.ChildCount(), 2u);
    EXPECT_EQ(o.Child(1).Id(), 3);
    // the nested goal was cloned before its own members were linked
    EXPECT_EQ(static_cast<const ActionCombineActions&>(o.Child(1)).ChildCount(), 0u);
    EXPECT_EQ(static_cast<const ActionCombineActions&>(*Loaded(3).evaluator).ChildCount(), 1u);
}

TEST_F(GoalStoreTest, MissingPercentColumnIsAddedOnFirstLoad) {
    fx.db().Execute("DROP TABLE [Actions]");
    std::string create(kCreateActions);
    create.erase(create.find(", b_percent Text(1)"), std::string(", b_percent Text(1)").size());
    fx.db().Execute(create);
    fx.db().Execute("INSERT INTO [Actions] (id, type, target_text, date1) VALUES (4, 10, '/d/', -1)");
    ASSERT_EQ(LoadActions(project, state), 1);
    EXPECT_TRUE(Loaded(4).b_percent);
    EXPECT_EQ(fx.Rows("SELECT b_percent FROM [Actions]")[0][0], "1");
}

TEST_F(GoalStoreTest, AddedWithoutPeriodThenUpdatedBecomesMultiSession) {
    AddGoalReport(3, "TGoalCols");
    ActionDef d = Goal(3, std::make_unique<ActionVisitPage>("/a", 3, -1), "/a", "First");
    d.date1 = -1;
    Insert(d);
    EXPECT_FALSE(state.multiSession.contains(3));

    d.date1 = 5000;
    d.shortDescription = "Visitor's goal";
    ASSERT_EQ(SaveAction(project, state, d, kSaveUpdate), 1);
    EXPECT_TRUE(state.multiSession.contains(3));
    EXPECT_EQ(reports[103].columns[0].caption, "Visitor's goal"); // as typed, never doubled
    const auto rows = fx.Rows("SELECT FIELD_NAME, FIELD_DESCR FROM [TGoalCols]");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0], "ACTIONCUMUL_3");
    EXPECT_EQ(rows[0][1], "Visitor's goal");
    EXPECT_EQ(fx.Rows("SELECT shortDescription, date1 FROM [Actions]")[0],
              (std::vector<std::string>{"Visitor's goal", "5000"}));
}

TEST_F(GoalStoreTest, FailedUpdateKeepsTheOldRowAndSaysWhy) {
    AddGoalReport(3, "TMissing", false);
    ActionDef d = Goal(3, std::make_unique<ActionVisitPage>("/a", 3, -1), "/a", "First");
    Insert(d);
    d.shortDescription = "Second";
    EXPECT_EQ(SaveAction(project, state, d, kSaveUpdate), 1);
    EXPECT_FALSE(fx.messages().shown().empty());
    EXPECT_EQ(fx.messages().shown().back().icon, MsgIcon::Exclamation);
    EXPECT_EQ(fx.Rows("SELECT shortDescription FROM [Actions]")[0][0], "First");
}

TEST_F(GoalStoreTest, DeleteRemovesTheGoalAndItsCosts) {
    ActionDef d = Goal(3, std::make_unique<ActionVisitPage>("/a", 3, -1), "/a", "A");
    d.cost_type2 = 2;
    d.referrerCosts = {{"r", 10}};
    Insert(d);
    ASSERT_EQ(SaveAction(project, state, d, kSaveDelete), 1);
    EXPECT_TRUE(fx.Rows("SELECT * FROM [Actions]").empty());
    EXPECT_TRUE(fx.Rows("SELECT * FROM [COST_REFERERS]").empty());
}

TEST_F(GoalStoreTest, UnmarkingAReferrerKeepsGoalCosts) {
    ActionDef d = Goal(3, std::make_unique<ActionVisitPage>("/a", 3, -1), "/a", "A");
    d.date1 = 10;
    d.cost_type2 = 2;
    d.referrerCosts = {{"http://it's.example/", 250}};
    Insert(d);
    ASSERT_EQ(SaveCostReferers(project, state, {"http://it's.example/", "http://other.example/"}, {}), 1);
    EXPECT_EQ(state.markedReferrers.size(), 2u);
    ASSERT_EQ(SaveCostReferers(project, state, {}, {"http://it's.example/", "http://other.example/"}), 1);
    EXPECT_EQ(fx.Rows("SELECT referrer, cost, action_id FROM [COST_REFERERS]"),
              (std::vector<std::vector<std::string>>{{"http://it's.example/", "250", "3"}}));
    EXPECT_EQ(Loaded(3).referrerCosts.at("http://it's.example/"), 250);
    EXPECT_EQ(state.markedReferrers, (std::set<std::string>{"http://it's.example/"}));
}

TEST_F(GoalStoreTest, FirstCostOfAReferrerWins) {
    fx.db().Execute("INSERT INTO [Actions] (id, type, target_text, date1, cost_type2, b_percent) "
                    "VALUES (3, 10, '/d/', 5, 2, '1')");
    fx.db().Execute("INSERT INTO COST_REFERERS VALUES ('r', 40, 3), ('r', 90, 3), ('s', 5, 4)");
    ASSERT_EQ(LoadActions(project, state), 1);
    EXPECT_EQ(Loaded(3).referrerCosts, (std::map<std::string, std::int32_t>{{"r", 40}}));
}

TEST_F(GoalStoreTest, MissingDatabaseObjectOrFileChangesNothing) {
    DatabaseSlot none;
    GoalProject empty = project;
    empty.db = &none;
    state.goals.push_back(Goal(1, nullptr, "", "kept"));
    EXPECT_EQ(LoadActions(empty, state), 0);
    EXPECT_EQ(SaveAction(empty, state, state.goals[0], kSaveInsert), 0);
    EXPECT_EQ(SaveCostReferers(empty, state, {"x"}, {}), 0);

    DatabaseSlot closed = std::make_unique<SettingsDatabase>();
    GoalProject gone = project;
    gone.db = &closed;
    gone.path = fx.path().parent_path() / "missing" / "ReportsDef.mdb";
    EXPECT_EQ(LoadActions(gone, state), 0);
    EXPECT_EQ(state.goals.size(), 1u);
    EXPECT_FALSE(fx.messages().shown().empty());
}

TEST_F(GoalStoreTest, UnreadableGoalRowReleasesTheDatabaseAndKeepsEarlierGoals) {
    fx.db().Execute("DROP TABLE [Actions]");
    fx.db().Execute("CREATE TABLE [Actions] (id Long, type Long, target_text Text(255))");
    fx.db().Execute("INSERT INTO [Actions] VALUES (1, 10, '/d/')");
    EXPECT_EQ(LoadActions(project, state), 0);
    EXPECT_FALSE(fx.slot());
    EXPECT_FALSE(fx.messages().shown().empty());
    EXPECT_EQ(SaveAction(project, state, ActionDef{}, kSaveInsert), 0); // no object any more
}

TEST_F(GoalStoreTest, MultiSessionColumnInMonthlyProjectWarnsAndLoads) {
    Insert(Goal(2, std::make_unique<ActionVisitPage>("/a", 2, -1), "/a", "A"));
    reports[1].columns.emplace_back(kCumulGoalColumnBase + 2, "c");
    project.monthlyCumulative = true;
    ASSERT_EQ(LoadActions(project, state), 1);
    EXPECT_TRUE(fx.messages().Saw("cannot work in a monthly cumulative project"));
    EXPECT_EQ(state.goals.size(), 1u);
}

// ---- the conversion-goals command -----------------------------------------------------------

class ScriptedGoalsDialog final : public GoalsDialog {
  public:
    std::function<bool(std::vector<ActionDef>&)> script;
    std::int32_t preselect = -1;
    bool Run(std::vector<ActionDef>& goals, std::int32_t preselectId) override {
        preselect = preselectId;
        return script(goals);
    }
};

TEST_F(GoalStoreTest, GoalsCommandSavesWhatTheDialogChanged) {
    Insert(Goal(1, std::make_unique<ActionVisitPage>("/a", 1, -1), "/a", "Kept"));
    Insert(Goal(2, std::make_unique<ActionVisitPage>("/b", 2, -1), "/b", "Changed"));
    Insert(Goal(3, std::make_unique<ActionVisitPage>("/c", 3, -1), "/c", "Deleted"));
    ASSERT_EQ(LoadActions(project, state), 1);

    ScriptedGoalsDialog dialog;
    dialog.script = [&](std::vector<ActionDef>& goals) {
        goals[1].shortDescription = "Changed'";
        goals[1].modified = true;
        goals[2].deleted = true;
        goals.push_back(Goal(4, std::make_unique<ActionVisitDirectory>("/d/", 4), "/d/", "New"));
        ActionDef dropped = Goal(5, std::make_unique<ActionVisitDirectory>("/e/", 5), "/e/", "Dropped");
        dropped.deleted = true;
        goals.push_back(std::move(dropped));
        return false;
    };
    EXPECT_EQ(OnGlobalActions(project, state, dialog, 2), 0);
    EXPECT_EQ(dialog.preselect, 2);
    ASSERT_EQ(state.goals.size(), 3u);
    EXPECT_TRUE(state.goals[2].stored);
    EXPECT_FALSE(state.goals[1].modified);
    EXPECT_EQ(fx.Rows("SELECT id, shortDescription FROM [Actions] ORDER BY id"),
              (std::vector<std::vector<std::string>>{{"1", "Kept"}, {"2", "Changed'"}, {"4", "New"}}));

    dialog.script = [&](std::vector<ActionDef>& goals) {
        goals.clear();
        return true; // Cancel: the stored goals come back
    };
    OnGlobalActions(project, state, dialog, 0);
    EXPECT_EQ(state.goals.size(), 3u);
}

} // namespace
} // namespace quarn::test
