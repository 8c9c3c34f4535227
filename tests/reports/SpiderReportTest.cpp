#include <gtest/gtest.h>

#include "ReportRowsSupport.h"
#include "reports/SpiderReport.h"
#include "visitors/SpiderCatalog.h"

namespace quarn {
namespace {

using test::At;

class SpiderReport : public test::ReportRowsTest {
  protected:
    void Tally(const std::string& name, std::int32_t hits, std::int32_t sessions, double kb,
               std::set<std::int32_t> entries) {
        tallies_[name] = SpiderInfo{name, hits, sessions, kb, std::move(entries)};
    }
    ReportSession& Spider(const std::string& name, const std::string& address, int converted) {
        names_.push_back(name);
        addresses_.push_back(address);
        ReportSession& s = Add({{At(2009, 3, 7, 10)}});
        s.spider = true;
        s.SetSpiderName(names_.back());
        s.SetClientAddress(addresses_.back());
        Goals(s, {{7, converted}});
        return s;
    }
    std::map<std::string, SpiderInfo> tallies_;
    std::deque<std::string> names_, addresses_;
};

TEST_F(SpiderReport, TalliesByHitsWithGoalsReferencesAndTotals) {
    const ResultTable t = Table(3, {77, 79, 78, 81, 0x2000 + 7});
    const std::string longName(60, 'S');
    Tally("Googlebot", 10, 2, 5.5, {0, 2});
    Tally("Slurp", 10, 1, 1.0, {1});
    Tally("10.1.1.1", 3, 1, 0.5, {3});
    Tally("NULL", 1, 1, 0.25, {4});
    Tally(longName, 2, 1, 0.75, {6});
    Spider("Googlebot", "10.0.0.1", 1);
    Spider("Slurp", "10.0.0.2", 0);
    Spider("Googlebot", "10.0.0.1", 0);
    Spider("Others", "10.1.1.1", 1);
    Spider("NULL", "10.9.9.9", 1); // its goals go under its address, not under "NULL"
    Spider("Googlebot", "10.0.0.1", 1).filteredOut = true;
    Add({{At(2009, 3, 7, 10)}}); // a person
    Goals(sessions_.back(), {{7, 1}});
    definition_.defSortCol = 2;
    definition_.excludeSpider = true; // not consulted by this report
    ReportRunInputs in = Inputs(At(2009, 3, 7, 10), At(2009, 3, 7, 10));
    in.sessionNumberBase = 4;
    const ReportOutput out = BuildSpiderReport(t, definition_, in, tallies_);

    struct Row {
        std::string name;
        int hits, visits;
        double kb;
        const char* rate;
        int count;
    } rows[] = {
        {"Slurp", 10, 1, 1.0, "  0.00", 1},   {"Googlebot", 10, 2, 5.5, " 50.00", 2},
        {"10.1.1.1", 3, 1, 0.5, "100.00", 1}, {std::string(49, 'S'), 2, 1, 0.75, "   ?  ", 0},
        {"NULL", 1, 1, 0.25, "   ?  ", 0},
    };
    ASSERT_EQ(out.rows.size(), std::size(rows));
    for (std::size_t i = 0; i < out.rows.size(); ++i) {
        const auto& r = out.rows[i];
        EXPECT_EQ(Text(t, r, 77), rows[i].name);
        EXPECT_EQ(Int(t, r, 79), rows[i].hits) << rows[i].name;
        EXPECT_EQ(Int(t, r, 81), rows[i].visits) << rows[i].name;
        EXPECT_DOUBLE_EQ(Real(t, r, 78), rows[i].kb) << rows[i].name;
        EXPECT_EQ(Goal(t, r, 0x2000 + 7), std::make_pair(std::string(rows[i].rate), rows[i].count))
            << rows[i].name;
    }
    EXPECT_EQ(out.references, (RefRows{{1, {6}}, {2, {5, 7}}, {3, {8}}, {4, {11}}, {5, {9}}}));
    ASSERT_EQ(out.totals.size(), 3u);
    EXPECT_EQ(std::make_tuple(out.totals[0].field, out.totals[0].integer),
              std::make_tuple(2, std::int64_t{26}));
    EXPECT_EQ(std::make_tuple(out.totals[1].field, out.totals[1].real), std::make_tuple(3, 8.0));
    EXPECT_EQ(std::make_tuple(out.totals[2].field, out.totals[2].integer),
              std::make_tuple(4, std::int64_t{6}));

    const auto refs = dir_ / "clPathRefs";
    ASSERT_TRUE(WriteReportOutput(db_, path_, t, 3, out, refs));
    EXPECT_TRUE(db_.hasIndex(path_, t.name, 2));
    EXPECT_EQ(ReadRowRefs(refs, 3, 2), (std::vector<std::int32_t>{5, 7}));
    const auto totals = ReadTableTotals(db_, path_, t.name);
    ASSERT_TRUE(totals);
    EXPECT_EQ(totals->texts, (std::vector<std::string>{"26", "      8.000", "6"}));
}

TEST_F(SpiderReport, NoSpiderGivesAnEmptyTableAnEmptyBlockAndZeroTotals) {
    const ResultTable t = Table(3, {77, 79, 78, 81});
    const ReportOutput out = BuildSpiderReport(t, definition_, Inputs(0, -1), tallies_);
    EXPECT_TRUE(out.rows.empty());
    EXPECT_TRUE(out.hasReferenceBlock);
    EXPECT_TRUE(out.references.empty());
    ASSERT_EQ(out.totals.size(), 3u);
    const auto refs = dir_ / "clPathRefs";
    ASSERT_TRUE(WriteReportOutput(db_, path_, t, 3, out, refs));
    const auto block = ReadRefBlock(refs, 3);
    ASSERT_TRUE(block);
    EXPECT_TRUE(block->empty());
}

TEST_F(SpiderReport, RowsOfTheCatalogueTalliesNamedByDefinitionOrByAddress) {
    SpiderCollections definitions;
    definitions.patterns = {{"Googlebot", "Google"}, {"msnbot", "MSN"}};
    bool robotsTxt = false;
    SpiderCatalog catalogue(robotsTxt, definitions);
    struct Visit {
        const char* agent;
        const char* address;
        std::int32_t hits;
        double kb;
    } visits[] = {
        {"Mozilla/5.0 (compatible; Googlebot/2.1)", "66.249.1.1", 4, 2.0},
        {"msnbot/2.0b", "65.55.1.1", 9, 1.0},
        {"Mozilla/5.0 (compatible; Googlebot/2.1)", "66.249.1.2", 6, 3.0},
        {"SomeCrawler/1.0", "192.0.2.7", 1, 0.5},
    };
    for (std::int32_t i = 0; i < static_cast<std::int32_t>(std::size(visits)); ++i) {
        const Visit& v = visits[i];
        const std::string name = catalogue.FindSpiderName(v.agent, v.address);
        catalogue.AddSpiderHit(name, v.address, v.kb, v.hits, i);
        Spider(name, v.address, 1);
    }
    const ResultTable t = Table(3, {77, 79, 78, 81, 0x2000 + 7});
    const ReportOutput out = BuildSpiderReport(t, definition_, Inputs(0, -1), catalogue.GetTallies());
    struct Row {
        const char* name;
        int hits, visits;
        double kb;
        const char* rate;
    } rows[] = {
        {"Google", 10, 2, 5.0, "100.00"}, {"MSN", 9, 1, 1.0, "100.00"}, {"192.0.2.7", 1, 1, 0.5, "100.00"}};
    ASSERT_EQ(out.rows.size(), std::size(rows));
    for (std::size_t i = 0; i < out.rows.size(); ++i) {
        EXPECT_EQ(Text(t, out.rows[i], 77), rows[i].name);
        EXPECT_EQ(Int(t, out.rows[i], 79), rows[i].hits) << rows[i].name;
        EXPECT_EQ(Int(t, out.rows[i], 81), rows[i].visits) << rows[i].name;
        EXPECT_DOUBLE_EQ(Real(t, out.rows[i], 78), rows[i].kb) << rows[i].name;
        EXPECT_EQ(Goal(t, out.rows[i], 0x2000 + 7).first, rows[i].rate) << rows[i].name;
    }
    EXPECT_EQ(out.references.at(1), (std::vector<std::int32_t>{0, 2}));
}

TEST_F(SpiderReport, EveryCloneOfAGoalCounts) {
    const ResultTable t = Table(3, {77, 79, 81, 0x2000 + 7});
    Tally("Google", 2, 1, 1.0, {0});
    ReportSession& s = Spider("Google", "66.249.1.1", 1);
    Goals(s, {{7, 1}, {7, 1}}); // a goal listed twice in the session
    const ReportOutput out = BuildSpiderReport(t, definition_, Inputs(0, -1), tallies_);
    ASSERT_EQ(out.rows.size(), 1u);
    EXPECT_EQ(Goal(t, out.rows[0], 0x2000 + 7), std::make_pair(std::string("200.00"), 1));
}

} // namespace
} // namespace quarn
