#include "EngineFixture.h"

namespace quarn::test {
namespace {

class SearchEngineReport : public EngineTest {
  protected:
    SearchEngineReport() {
        for (int i = 0; i < 4; ++i)
            AddSession({.start = 60 * i, .returning = i == 3});
    }
    SearchEngineDef& Engine(std::string name, std::int32_t counter, std::vector<std::int32_t> sessions = {},
                            std::map<std::string, std::int32_t> hosts = {}) {
        SearchEngineDef& e = engines.emplace_back();
        e.name = std::move(name);
        e.counter = counter;
        for (std::int32_t n : sessions)
            e.ids.Add(n);
        e.texts = std::move(hosts);
        return e;
    }
    void RunEngines(ReportFilterCondition* filter) {
        auto e = EngineTest::Engine({TaskOf(doc.definitions.at(1), kReportKindEngines, nullptr, filter)});
        e->SetSourceTable(engines.data(), static_cast<int>(engines.size()));
        e->GenerateReports(nullptr);
    }
    std::vector<SearchEngineDef> engines;
};

TEST_F(SearchEngineReport, RowsGoByCountWithTheLaterOfEqualCountsFirst) {
    doc.AddGoal(1, 5);
    engines.reserve(8);
    Engine("Zero", 0, {0});
    Engine("Rejected", 9, {0});
    Engine("Alpha", 5, {0, 1});
    Engine("Beta", 5, {2});
    Engine("Gamma", 7, {1, 3});
    ReportFilterCondition filter;
    filter.AddCondition(kConditionExclude, "Rejected");
    RunEngines(&filter);

    const ResultTable t = Layout(1);
    const auto rows = StoredRows(Store(), "r_1");
    ASSERT_EQ(rows.size(), 3u);
    struct Expected {
        std::string name;
        std::int32_t number, visits;
        std::string returning;
        std::int32_t sessions;
    } expected[] = {{"Gamma", 3, 7, "50.00", 2}, {"Beta", 2, 5, "0.00", 1}, {"Alpha", 1, 5, "0.00", 2}};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(IntAt(rows[i], 0), expected[i].number);
        EXPECT_EQ(TextAt(rows[i], OffsetOf(t, 1)), expected[i].name);
        EXPECT_EQ(IntAt(rows[i], OffsetOf(t, 0)), expected[i].visits);
        EXPECT_EQ(TextAt(rows[i], OffsetOf(t, 100)), expected[i].returning);
        EXPECT_EQ(IntAt(rows[i], OffsetOf(t, 100) + 7), expected[i].sessions);
        // The fixture's goal clones are absent: no conversion, the visits are the denominator.
        EXPECT_EQ(TextAt(rows[i], OffsetOf(t, 0x2005)), "  0.00");
    }
    EXPECT_EQ(Totals(Store(), "r_1"), std::vector<std::string>{"17"});
    EXPECT_EQ(engines[2].ids.Size(), 2u) << "the engines keep their session sets";
}

TEST_F(SearchEngineReport, GoalsCountConvertedSessionsAndAnEmptyDenominatorShowsAQuestionMark) {
    AddSession({.start = 400, .goals = {{5, 1}}});
    AddSession({.start = 500, .robot = true, .goals = {{5, 1}}});
    doc.AddGoal(1, 5);
    engines.reserve(4);
    Engine("Alpha", 3, {4, 0, 5});
    Engine("OnlyRobots", 1, {5});
    RunEngines(&noFilter);
    const ResultTable t = Layout(1);
    const auto rows = StoredRows(Store(), "r_1");
    ASSERT_EQ(rows.size(), 2u);
    const int goal = OffsetOf(t, 0x2005);
    EXPECT_EQ(TextAt(rows[0], goal), " 50.00") << "one of the two counted sessions converted";
    EXPECT_EQ(IntAt(rows[0], goal + 21), 2);
    EXPECT_EQ(TextAt(rows[1], goal), "   ?  ");
    EXPECT_EQ(IntAt(rows[1], goal + 21), 0);
}

TEST_F(SearchEngineReport, KeyConditionsCountOnlyTheMatchingHosts) {
    engines.reserve(2);
    Engine("Alpha", 9, {0}, {{"www.alpha.example", 4}, {"images.alpha.example", 2}, {"other.example", 3}});
    ReportFilterCondition hosts;
    hosts.AddCondition(kConditionIn, "alpha");
    RunEngines(&hosts);
    const auto rows = StoredRows(Store(), "r_1");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(IntAt(rows[0], OffsetOf(Layout(1), 0)), 6);
}

TEST_F(SearchEngineReport, AnEmptyEngineListWritesAnEmptyTableAndAZeroTotal) {
    RunEngines(&noFilter);
    EXPECT_TRUE(StoreHas(Store(), "r_1"));
    EXPECT_TRUE(StoredRows(Store(), "r_1").empty());
    EXPECT_EQ(Totals(Store(), "r_1"), std::vector<std::string>{"0"});
}

} // namespace
} // namespace quarn::test
