#include "ppc/ClickFraudEngine.h"

#include <gtest/gtest.h>

#include "../support/ReportStoreFixture.h"
#include "ScriptedMessages.h"
#include "TempDir.h"
#include "config/GlobalReportsDefinition.h"
#include "goals/ActionClasses.h"
#include "reports/ClickPathRefs.h"

namespace quarn {
namespace {

using test::ScriptedMessages;
using test::TempDir;

std::string VisitorLine(int session, const std::string& address, const std::string& referrer) {
    return std::to_string(session) + "\t" + address + "\t-\t0\t0\t1\t{{100\t3\t" + referrer + "\tnone\t}}\n";
}

class ClickFraudEngineTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir.Write("extref_usrs", VisitorLine(11, "10.0.0.1", "alpha.test") +
                                     VisitorLine(12, "10.0.0.2", "beta.test") +
                                     VisitorLine(13, "1.2.3.4", "alpha.test"));
        dir.Write("long_browsers", "");
        definition.columns = {{4, "Referrer"}, {0, "Pages"}, {0x2000 + 1, "Goal"}};
        test::WriteReportRows(store, 21, definition.columns,
                              {{{4, "alpha.test"}, {0, 3}}, {{4, "beta.test"}, {0, 1}}});
        ClickPathRefBlock block(ClickPathRefsFile(store), 21);
        block.AddRow(1, {11, 13});
        block.AddRow(2, {12});
        ASSERT_TRUE(block.Close());
        ActionDef goal;
        goal.evaluator = std::make_shared<ActionVisitPage>("/thanks.html", 1);
        goal.target_text = "/thanks.html";
        goal.id = 1;
        goals.goals.push_back(goal);
        std::filesystem::create_directories(dir / "default");
        dir.Write("default/proxies.lst", "10.0.0.2\n");
    }

    ClickAbuseSources Sources() {
        ClickAbuseSources s;
        s.reportId = 21;
        s.workFolder = dir.path();
        s.resultStore = store;
        s.clickPathStore = dir / "projectclp.db";
        s.proxyFolder = dir / "default";
        s.definition = &definition;
        s.goals = &goals;
        s.translators = {{"mirror", "1", "2", 3, 3, 4, 4}};
        s.now = 1000;
        return s;
    }

    TempDir dir;
    std::filesystem::path store = dir / "project.db";
    GlobalReportsDefinition definition;
    GoalState goals;
};

TEST_F(ClickFraudEngineTest, LoadsRowsVisitorsAndReferenceData) {
    ClickAbuseServices services;
    int asked = 0;
    services.chooseColumn = [&](const std::vector<FieldReportsDefinition>& columns, int initial,
                                ConversionFieldChoice& choice) {
        ++asked;
        EXPECT_EQ(columns.size(), 3u);
        EXPECT_EQ(initial, 0);
        SelectConversionField(columns, goals, 3, choice);
        return true;
    };
    std::vector<std::string> status;
    services.status = [&](const std::string& s) { status.push_back(s); };
    ClickFraudEngine engine(Sources(), services);
    ASSERT_FALSE(engine.LoadFailed());
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(engine.ConversionGoalType(), kActionVisitPage);
    EXPECT_EQ(engine.ConversionTarget(), "/thanks.html");
    ASSERT_EQ(engine.RowSessions().size(), 2u);
    EXPECT_EQ(engine.RowSessions()[0].first, "alpha.test");
    EXPECT_EQ(engine.RowSessions()[0].second, (std::vector<std::int32_t>{11, 13}));
    EXPECT_EQ(engine.ReportSessions(), (std::vector<std::int32_t>{11, 12, 13}));
    EXPECT_EQ(engine.Visitors().paidVisitorCount, 3);
    EXPECT_EQ(engine.Proxies().count("10.0.0.2"), 1u);
    EXPECT_NE(std::find(status.begin(), status.end(), "Loading proxies, please wait"), status.end());

    const PaidClickMaps maps =
        engine.BuildClickMaps("alpha.test", [](const std::string&, bool) { return "X"; });
    EXPECT_EQ(maps.byAddress.size(), 2u);
    EXPECT_EQ(maps.byAddress.find("1.2.3.4")->second.specificity, "mirror");
    EXPECT_TRUE(maps.byAddress.find("10.0.0.1")->second.specificity.empty());
    // The click-path store is missing: the pass stops and nobody is converted.
    ScriptedMessages messages;
    EXPECT_EQ(engine.FindConversions(), -1);
}

// A later run's block replaces the earlier one; in it a row number met twice keeps its first
// references, rows may come in any order, and a session may be -1 (an excluded robot) or far from
// the others.
TEST_F(ClickFraudEngineTest, RowsTakeTheFirstReferencesOfTheirNumberInTheNewestBlock) {
    ClickPathRefBlock block(ClickPathRefsFile(store), 21);
    block.AddRow(2, {12, -1, 2000000000});
    block.AddRow(1, {13, 11});
    block.AddRow(1, {7});
    ASSERT_TRUE(block.Close());
    ClickFraudEngine engine(Sources(), {});
    ASSERT_EQ(engine.RowSessions().size(), 2u);
    EXPECT_EQ(engine.RowSessions()[0].second, (std::vector<std::int32_t>{13, 11}));
    EXPECT_EQ(engine.RowSessions()[1].second, (std::vector<std::int32_t>{12, -1, 2000000000}));
    EXPECT_EQ(engine.ReportSessions(), (std::vector<std::int32_t>{-1, 11, 12, 13, 2000000000}));
}

TEST_F(ClickFraudEngineTest, CancelAndNone) {
    ClickAbuseServices services;
    services.chooseColumn = [](const auto&, int, ConversionFieldChoice&) { return false; };
    EXPECT_TRUE(ClickFraudEngine(Sources(), services).LoadFailed());

    services.chooseColumn = [](const auto&, int, ConversionFieldChoice& choice) {
        choice.goalType = 1; // a former choice, then "none"
        choice.selectedIndex = 0;
        return true;
    };
    ClickFraudEngine none(Sources(), services);
    EXPECT_FALSE(none.LoadFailed());
    EXPECT_EQ(none.ConversionGoalType(), -1);
    EXPECT_EQ(none.FindConversions(), 0);
    EXPECT_EQ(none.RowSessions().size(), 2u);

    ClickAbuseSources missing = Sources();
    missing.resultStore = dir / "other.db";
    EXPECT_TRUE(ClickFraudEngine(missing, services).LoadFailed());
}

} // namespace
} // namespace quarn
