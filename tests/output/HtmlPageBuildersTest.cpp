#include "output/HtmlPageBuilders.h"

#include <gtest/gtest.h>

#include "ReportStoreFixture.h"

namespace quarn {
namespace {

using test::Definition;
using test::GoalValue;
using test::ReportStore;
using test::Row;

constexpr int kPage = 2, kPagesAccessed = 0, kHits = 79, kKb = 78, kVisits = 81, kAvgPages = 32,
              kPagesAndErrors = 105, kEngineRank = 200, kOwner = 74, kSearchEngine = 1;

// The shown texts of a row's cells.
std::vector<std::string> Texts(const ReportRow& row) {
    std::vector<std::string> out;
    for (const auto& c : row.cells)
        out.push_back(c.text);
    return out;
}

class PageBuilders : public ::testing::Test {
  protected:
    PageBuilders() {
        context.siteDomain = "example.com";
        context.goals = &goals;
        context.customReportStore = store.dir.path() / "cust_rep.db";
    }
    std::optional<HtmlTable> Flat(const GlobalReportsDefinition& d, bool noCharts = true) {
        store.Close();
        HtmlReportPages pages(context);
        pages.SetStorePath(store.path);
        pages.SetOutputFolder(store.dir.path());
        return pages.BuildFlatTable(d, noCharts);
    }
    ReportStore store;
    GoalState goals;
    HtmlExportContext context;
};

TEST_F(PageBuilders, OthersComeFromTheStoredTotalsAndTheAverageRecord) {
    auto d = Definition(6, {{kPage, "Page"}, {kHits, "Nb Hits"}, {kKb, "Kb"}, {kAvgPages, "Avg"}});
    d.top_display = 2;
    store.Write(d, {{std::string("/a"), 50L, 5.5, std::string("2.00")},
                    {std::string("/b"), 30L, 1.25, std::string("3.00")},
                    {std::string("/c"), 20L, 1.0, std::string("1.00")}});
    store.Totals("r_6", {{2, false, 100}, {3, true, 0, 10.0}});
    store.Totals("r_6_table_avg", {{1, false, 300}, {2, false, 120}});
    const auto t = Flat(d);
    ASSERT_TRUE(t);
    EXPECT_TRUE(t->hasOthers);
    EXPECT_EQ(t->rowBound, 3u);
    ASSERT_EQ(t->rows.size(), 3u);
    EXPECT_EQ(Texts(t->rows[0]), (std::vector<std::string>{"/a", "50", "5.50", "2.00"}));
    EXPECT_EQ(t->rows[0].cells[0].kind, HtmlCell::Kind::Link);
    EXPECT_EQ(t->rows[0].cells[0].target, "http://www.example.com/a");
    // A domain given with its "www." gets no second one.
    context.siteDomain = "www.example.com";
    EXPECT_EQ(Flat(d)->rows[1].cells[0].target, "http://www.example.com/b");
    EXPECT_EQ(Texts(t->rows[2]), (std::vector<std::string>{"Others", "20", "3.25", "2.50"}));
}

TEST_F(PageBuilders, OthersOfAFullTopAreZeroAndWithoutTotalsStayZero) {
    auto d = Definition(6, {{kPage, "Page"}, {kHits, "Nb Hits"}});
    d.top_display = 2;
    store.Write(d, {{std::string("/a"), 5L}, {std::string("/b"), 3L}});
    const auto t = Flat(d);
    ASSERT_TRUE(t);
    EXPECT_TRUE(t->hasOthers);
    ASSERT_EQ(t->rows.size(), 3u);
    EXPECT_EQ(Texts(t->rows[2]), (std::vector<std::string>{"Others", "0"}));
}

TEST_F(PageBuilders, SessionsReportHasNeitherOthersNorPercentages) {
    auto d = Definition(36, {{kHits, "Nb Hits"}, {-1, "%", true}});
    d.top_display = 1;
    store.Write(d, {{5L}, {3L}});
    const auto t = Flat(d);
    ASSERT_TRUE(t);
    EXPECT_FALSE(t->hasOthers);
    ASSERT_EQ(t->rows.size(), 1u);
    EXPECT_EQ(Texts(t->rows[0]), std::vector<std::string>{"5"});
}

TEST_F(PageBuilders, MoneyCellsFollowTheDisplayMode) {
    constexpr int kMoney = 0x6000 + 3;
    ActionDef sale;
    sale.id = 3;
    sale.cost_type1 = 1;
    goals.goals.push_back(sale);
    auto d = Definition(19, {{kPage, "Phrase"}, {kPagesAccessed, "Visitors"}, {kMoney, "Sale"}});
    d.top_display = -1;
    store.Write(d, {{std::string("cheap"), 4L, GoalValue{10, 2, 1.0f, 5.0f}},
                    {std::string("dear"), 4L, GoalValue{10, 2, 6.0f, 2.0f}},
                    {std::string("free"), 4L, GoalValue{10, 2, 0.001f, 2.0f}},
                    {std::string("priced"), 4L, GoalValue{10, 2, 0.0f, 9.0f}}});
    context.userRecording[19]["priced"] = 0.5f; // 4 visitors at 0.5: cost 2.00
    struct Case {
        int mode;
        const char* header;
        std::vector<std::string> cells;
    } cases[] = {
        {1, "Net Revenue", {"4.00", "(4.00)", "2.00", "7.00"}},
        {2, "ROI", {"5.00", "0.33", "  ?   ", "4.50"}},
        {3, "Cost", {"1.00", "6.00", "0.00", "2.00"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        context.moneyMode = c.mode;
        const auto t = Flat(d);
        ASSERT_TRUE(t);
        ASSERT_EQ(t->headers.size(), 3u);
        EXPECT_EQ(t->headers[2], c.header);
        ASSERT_EQ(t->rows.size(), 4u);
        for (std::size_t r = 0; r < 4; ++r)
            EXPECT_EQ(t->rows[r].cells[2].text, c.cells[r]) << r;
    }
}

TEST_F(PageBuilders, CellsOfCountsCodesAndCutTexts) {
    constexpr int kGoal = 0x2000 + 4;
    ActionDef visit;
    visit.id = 4;
    visit.b_percent = false;
    goals.goals.push_back(visit);
    auto d = Definition(34, {{kPagesAndErrors, "Item"}, {kEngineRank, "Rank"}, {kGoal, "Goal"}});
    d.top_display = -1;
    store.Write(d, {{std::string("/a.html404"), -1L, GoalValue{25.0, 10}}, // 2.5 stays down
                    {std::string("/b"), -2L, GoalValue{50.0, 1}},          // 0.5 stays down
                    {std::string("/cdef"), 0L, GoalValue{26.0, 10}},       // 2.6 goes up
                    {std::string("/d"), 7L, GoalValue{100.0, 3}}});
    const auto t = Flat(d);
    ASSERT_TRUE(t);
    ASSERT_EQ(t->rows.size(), 4u);
    EXPECT_EQ(Texts(t->rows[0]), (std::vector<std::string>{"/a.html", "   ?", "2"}));
    EXPECT_EQ(Texts(t->rows[1]), (std::vector<std::string>{"/b", " N/A ", "0"}));
    EXPECT_EQ(Texts(t->rows[2]), (std::vector<std::string>{"/c", "   ?", "3"}));
    EXPECT_EQ(Texts(t->rows[3]), (std::vector<std::string>{"/d", "7", "3"}));
}

TEST_F(PageBuilders, PercentagesOfTheColumnAndOfTheRow) {
    auto d = Definition(6, {{kPage, "Page"},
                            {kHits, "Hits"},
                            {-1, "%", true},
                            {kVisits, "Visits"},
                            {-1, "x", false, true},
                            {kPagesAccessed, "Pages"},
                            {-1, "y", false, true}});
    d.top_display = -1;
    store.Write(d, {{std::string("/a"), 30L, 1L, 3L}, {std::string("/b"), 10L, 2L, 0L}});
    const auto t = Flat(d);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->headers, (std::vector<std::string>{"Page", "Hits", "%", "Visits", "%%", "Pages", "%%"}));
    EXPECT_EQ(Texts(t->rows[0]), (std::vector<std::string>{"/a", "30", "75.00", "1", "&nbsp;25.00&nbsp;", "3",
                                                           "&nbsp;75.00&nbsp;"}));
    EXPECT_EQ(Texts(t->rows[1]), (std::vector<std::string>{"/b", "10", "25.00", "2", "&nbsp;100.00&nbsp;",
                                                           "0", "&nbsp;0.00&nbsp;"}));
}

TEST(PageLayout, GroupedOnlyWithASubGroupAndADetailLimit) {
    struct Case {
        const char* subGroup;
        int subTop;
        bool grouped;
    } cases[] = {
        {"PAGE", 10, true}, {"PAGE", -1, true}, {"PAGE", 0, false}, {"NULL", 10, false}, {"", 10, false},
    };
    for (const Case& c : cases) {
        GlobalReportsDefinition d;
        d.text_col17 = c.subGroup;
        d.subTop_display = c.subTop;
        EXPECT_EQ(UsesGroupedLayout(d), c.grouped) << c.subGroup << " " << c.subTop;
    }
}

TEST_F(PageBuilders, MissingAndEmptyTablesGiveNoTable) {
    auto d = Definition(8, {{kPage, "Country"}, {kHits, "Hits"}});
    EXPECT_FALSE(Flat(d));
    store.Write(d, {});
    EXPECT_FALSE(Flat(d));
}

TEST_F(PageBuilders, RowChartsOfThePagesPerVisitDistribution) {
    auto d = Definition(16, {{kPage, "Page"}, {kAvgPages, "Avg pages"}});
    d.top_display = -1;
    store.Write(d, {{std::string("/a"), std::string("2.50")}, {std::string("/b"), std::string("1.00")}});
    store.Distribution("r016-0000001-00", {{1, 3}, {2, 4}, {5, 1}});
    const auto t = Flat(d, false);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->rows[0].cells[1].kind, HtmlCell::Kind::ChartLink);
    EXPECT_EQ(t->rows[0].cells[1].target, "images/r_16_im0.gif");
    EXPECT_EQ(test::ReadFileBytes(store.dir / "images/r_16_im0.gif").substr(0, 4), "GIF8");
    // A row without distribution records gets no broken link.
    EXPECT_EQ(t->rows[1].cells[1].kind, HtmlCell::Kind::Text);
}

TEST_F(PageBuilders, GroupedRowChartsLieInImagesBesideThePage) {
    auto d = Definition(
        26, {{kSearchEngine, "Engine"}, {kPage, "Page"}, {kAvgPages, "Avg pages"}, {kOwner, "Owner"}});
    d.text_col17 = "PAGE";
    store.Write(d, {{std::string("Google"), std::string(""), std::string("2.00"), 0L},
                    {std::string("Google"), std::string("/a"), std::string("3.00"), 1L}});
    store.Distribution("r026-0000002-00", {{3, 2}, {4, 1}});
    store.Close();
    HtmlReportPages pages(context);
    pages.SetStorePath(store.path);
    pages.SetOutputFolder(store.dir / "sub");
    const auto t = pages.BuildGroupedTable(d, false);
    ASSERT_TRUE(t);
    const auto details = t->groups.equal_range(1);
    ASSERT_NE(details.first, details.second);
    const HtmlCell& chart = details.first->second.cells[2];
    EXPECT_EQ(chart.kind, HtmlCell::Kind::ChartLink);
    EXPECT_EQ(chart.target, "images/r_26_im1.gif");
    EXPECT_EQ(test::ReadFileBytes(store.dir / "sub/images/r_26_im1.gif").substr(0, 4), "GIF8");
    EXPECT_EQ(pages.ChartsWritten(), 1);
}

} // namespace
} // namespace quarn
