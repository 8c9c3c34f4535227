#include <functional>

#include <gtest/gtest.h>

#include "ProjectDatabaseFixture.h"
#include "goals/ActionClasses.h"
#include "goals/GoalTables.h"
#include "goals/PricePersistence.h"

namespace quarn::test {
namespace {

TEST(Money, HundredthsRoundTripAndRoundNotTruncate) {
    struct Case {
        double price;
        std::int32_t cost;
    } cases[] = {{1.15, 115},   {static_cast<float>(1.15), 115},
                 {0.29, 29},    {static_cast<float>(0.29), 29},
                 {2.675, 268},  {0.0, 0},
                 {-1.15, -115}, {1e12, 2147483647}};
    for (const auto& c : cases)
        EXPECT_EQ(MoneyToHundredths(c.price), c.cost) << c.price;
    for (std::int32_t cost : {29, 115, 1, 99, 12345, 0, -7})
        EXPECT_EQ(MoneyToHundredths(HundredthsToMoney(cost)), cost) << cost;
}

class PriceStoreTest : public ::testing::Test {
  protected:
    PriceStoreTest() {
        project.db = &fx.slot();
        project.path = fx.path();
        project.currentReport = &current;
        goals.db = &fx.slot();
        goals.path = fx.path();
        goals.reports = &reports;
        project.goals = &goals;
        project.goalState = &goalState;
    }
    std::vector<std::vector<std::string>> Table(const std::string& t) {
        return fx.Rows("SELECT * FROM [" + t + "] ORDER BY keywords");
    }

    ProjectDatabaseFixture fx{EnsureGoalTables};
    std::int32_t current = 19;
    ReportDefinitionMap reports;
    GoalProject goals;
    GoalState goalState;
    PriceProject project;
};

TEST_F(PriceStoreTest, ImportWritesBothSearchTablesWithQuotesAndRoundedCosts) {
    ASSERT_EQ(ImportKeywordPrices(project, {{u"o'neil shoes", 1.15f}, {u"caf\u00e9", 0.29f}}, 0, 0), 1);
    const std::vector<std::vector<std::string>> expected = {{"caf\xc3\xa9", "29", "0"},
                                                            {"o'neil shoes", "115", "0"}};
    EXPECT_EQ(Table("phrase_prices"), expected);
    EXPECT_EQ(Table("wordset_prices"), expected);
    EXPECT_FALSE(fx.db().TableExists("adword_prices"));

    PriceMap loaded;
    ASSERT_EQ(LoadPriceTables(project, loaded, true, 18), 1);
    EXPECT_EQ(current, 19); // the current report is given back
    EXPECT_EQ(loaded.size(), 2u);
    EXPECT_FLOAT_EQ(loaded.at("o'neil shoes"), 1.15f);
    EXPECT_FLOAT_EQ(loaded.at("caf\xe9"), 0.29f); // the 8-bit text of the keyword

    ASSERT_EQ(ImportKeywordPrices(project, {{u"net", 3.0f}}, 0, 1), 1);
    EXPECT_EQ(Table("adword_prices"), (std::vector<std::vector<std::string>>{{"net", "300", "0"}}));
    EXPECT_EQ(Table("phrase_prices").size(), 2u);
}

TEST_F(PriceStoreTest, ImportAsksWhetherPreviousPricesGo) {
    struct Case {
        int askMode;
        MsgAnswer answer;
        std::vector<std::vector<std::string>> rows;
        bool asked;
    } cases[] = {
        {0, MsgAnswer::No, {{"new", "200", "0"}, {"old", "100", "0"}, {"same", "250", "0"}}, true},
        {0, MsgAnswer::Yes, {{"new", "200", "0"}, {"same", "250", "0"}}, true},
        {2, MsgAnswer::Yes, {{"new", "200", "0"}, {"old", "100", "0"}, {"same", "250", "0"}}, false},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(ImportKeywordPrices(project, {{u"old", 1.0f}, {u"same", 1.0f}}, 2, 0), 1);
        fx.messages().Clear();
        fx.messages().Answer(c.answer);
        ASSERT_EQ(ImportKeywordPrices(project, {{u"new", 2.0f}, {u"same", 2.5f}}, c.askMode, 0), 1);
        EXPECT_EQ(Table("phrase_prices"), c.rows) << c.askMode;
        EXPECT_EQ(fx.messages().Saw("Some previous records exist"), c.asked);
        fx.db().Execute("DROP TABLE phrase_prices");
    }
}

TEST_F(PriceStoreTest, RunPricesReadTypedAndUntypedTables) {
    fx.db().Execute("CREATE TABLE phrase_prices (keywords Text(255), cost Integer)");
    fx.db().Execute("INSERT INTO phrase_prices VALUES ('a', 29), ('a', 50), ('b''s', 115)");
    fx.db().Execute("CREATE TABLE adword_prices (keywords Text(255), cost Integer, type Integer)");
    fx.db().Execute("INSERT INTO adword_prices VALUES ('n', 7, 3)");
    PriceState state;
    state.phrasePrices["kept"] = {1.0f, 0};
    ASSERT_EQ(LoadAdwordPrices(project, state), 1);
    EXPECT_EQ(state.phrasePrices.size(), 3u);
    EXPECT_EQ(state.phrasePrices.at("a"), (RunPrice{0.29f, 0}));
    EXPECT_EQ(state.phrasePrices.at("b's"), (RunPrice{1.15f, 0}));
    EXPECT_EQ(state.networkPrices.at("n"), (RunPrice{0.07f, 3}));
}

class ScriptedPriceDialog final : public KeywordPriceDialog {
  public:
    std::function<bool(const PriceList&, PriceMap&)> script;
    PriceList shown;
    bool Run(const PriceList& list, PriceMap& result) override {
        shown = list;
        return script(list, result);
    }
};

TEST_F(PriceStoreTest, EditCreatesTheTableAndUpdatesInsteadOfDuplicating) {
    ScriptedPriceDialog dialog;
    dialog.script = [](const PriceList&, PriceMap& result) {
        result = {{"it's", 1.15f}, {"b", 0.5f}};
        return false;
    };
    for (bool noSuggestion : {false, true}) {
        EXPECT_EQ(EditPrice(project, dialog, noSuggestion), 0);
        EXPECT_EQ(Table("phrase_prices"),
                  (std::vector<std::vector<std::string>>{{"b", "50", "0"}, {"it's", "115", "0"}}))
            << noSuggestion;
    }
    EXPECT_EQ(dialog.shown.at("it's").count, 1);
    EXPECT_FLOAT_EQ(dialog.shown.at("it's").price, 1.15f);

    dialog.script = [](const PriceList&, PriceMap& result) {
        result = {{"b", 9.0f}};
        return true; // cancelled: nothing written
    };
    EditPrice(project, dialog, false);
    EXPECT_EQ(Table("phrase_prices")[0][1], "50");
}

TEST_F(PriceStoreTest, EditOnAnOldTableWithoutTypeStillSaves) {
    fx.db().Execute("CREATE TABLE wordset_prices (keywords Text(255), cost Integer)");
    fx.db().Execute("INSERT INTO wordset_prices VALUES ('w', 10)");
    current = 18;
    ScriptedPriceDialog dialog;
    dialog.script = [](const PriceList&, PriceMap& result) {
        result = {{"w", 0.2f}, {"x", 0.3f}};
        return false;
    };
    EditPrice(project, dialog, true);
    EXPECT_EQ(Table("wordset_prices"), (std::vector<std::vector<std::string>>{{"w", "20"}, {"x", "30"}}));
}

class FixedRows final : public PriceSuggestionSource {
  public:
    std::vector<SuggestionRow> rows;
    int pageField = 0, goalField = 0;
    bool ReadRows(std::int32_t, int page, int goal, std::vector<SuggestionRow>& out) override {
        pageField = page;
        goalField = goal;
        out = rows;
        return true;
    }
};

TEST_F(PriceStoreTest, ReferrerPricesSuggestFromTheGoalAndUpdateItsCosts) {
    current = 21;
    ActionDef goal;
    goal.id = 4;
    goal.evaluator = std::make_shared<ActionVisitPage>("/buy", 4, -1);
    goal.target_text = "/buy";
    goal.shortDescription = "Buy";
    goal.date1 = 100;
    goal.cost_type1 = 2; // per visitor
    goal.cost_type2 = 2;
    goal.referrerCosts = {{"http://r'1/", 10}, {"http://r2/", 20}};
    ASSERT_EQ(SaveAction(goals, goalState, goal, kSaveInsert), 1);
    ASSERT_EQ(LoadActions(goals, goalState), 1);

    GlobalReportsDefinition def;
    def.ID = 21;
    def.columns = {FieldReportsDefinition(1, "key"), FieldReportsDefinition(-1, "none"),
                   FieldReportsDefinition(0, "pages"),
                   FieldReportsDefinition(kCumulGoalColumnBase + 4, "Buy")};
    reports[21] = def;
    FixedRows source;
    source.rows = {{"http://r'1/", 10, 6.0f, 3}, {"http://r2/", 5, 1.0f, 0}};
    project.suggestions = &source;

    ScriptedPriceDialog dialog;
    dialog.script = [](const PriceList& list, PriceMap& result) {
        for (const auto& [k, e] : list)
            result[k] = e.price;
        result["http://r'1/"] = 1.15f;
        return false;
    };
    EditPrice(project, dialog, false);
    EXPECT_EQ(source.pageField, 2);
    EXPECT_EQ(source.goalField, 3);
    EXPECT_FLOAT_EQ(dialog.shown.at("http://r'1/").price, 2.0f); // 6.00 over 3 visitors
    EXPECT_EQ(dialog.shown.at("http://r'1/").count, 10);
    EXPECT_FLOAT_EQ(dialog.shown.at("http://r2/").price, 0.0f); // no visitors: 0.00
    EXPECT_EQ(Table("extref_prices"),
              (std::vector<std::vector<std::string>>{{"http://r'1/", "115", "0"}, {"http://r2/", "0", "0"}}));
    EXPECT_EQ(goalState.Find(4)->referrerCosts.at("http://r'1/"), 115);
    EXPECT_EQ(goalState.Find(4)->referrerCosts.at("http://r2/"), 0);
}

TEST_F(PriceStoreTest, NoDatabaseSlotGivesZero) {
    PriceProject none;
    PriceState state;
    PriceMap map;
    EXPECT_EQ(LoadAdwordPrices(none, state), 0);
    EXPECT_EQ(LoadPriceTables(none, map, false, 19), 0);
    EXPECT_EQ(ImportKeywordPrices(none, {}, 2, 0), 0);
}

} // namespace
} // namespace quarn::test
