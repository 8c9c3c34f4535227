// The referrer-type, entry-page, two-level and pages-by-engine reports.
#include <algorithm>

#include "EngineFixture.h"

namespace quarn::test {
namespace {

class ReferrerTypeReport : public EngineTest {
  protected:
    void RunTypes(const ReferrerTypeMap& types, const ReferrerTypeCounters& counters) {
        ReportTask task = TaskOf(doc.definitions.at(23), kReportKindReferrerTypes, nullptr, &noFilter);
        task.source3Counters = &counters;
        auto e = Engine({task});
        e->SetSessionReferrerTypes(&types);
        e->GenerateReports(nullptr);
    }
};

TEST_F(ReferrerTypeReport, FourRowsInTheirOrderWhateverTheCounts) {
    AddSession({.start = 0, .pages = 4, .returning = true, .goals = {{5, 1}, {5, 1}}});
    AddSession({.start = 60, .pages = 2});
    doc.AddGoal(23, 5);
    doc.definitions.at(23).columns.emplace(doc.definitions.at(23).columns.begin() + 3, kCodeAvgPages,
                                           "pages");
    struct Case {
        ReferrerTypeMap types;
        ReferrerTypeCounters counters;
        std::vector<std::int32_t> visits;
        std::vector<std::string> pages, returning, goal;
    } cases[] = {
        {{},
         {0, 0, 0, 0},
         {0, 0, 0, 0},
         {"0.00", "0.00", "0.00", "0.00"},
         {"0.00", "0.00", "0.00", "0.00"},
         {"  0.00", "  0.00", "  0.00", "  0.00"}},
        // The external type counted no visit: its pages go to the sum, its average stays 0.
        {{{0, 0}, {1, 1}},
         {2, 0, 0, 0},
         {2, 0, 0, 0},
         {"2.00", "0.00", "0.00", "0.00"},
         {"100.00", "0.00", "0.00", "0.00"},
         {"200.00", "  0.00", "  0.00", "  0.00"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.types.size());
        RunTypes(c.types, c.counters);
        const ResultTable t = Layout(23);
        const auto rows = StoredRows(Store(), "r_23");
        ASSERT_EQ(rows.size(), 4u);
        for (std::size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(IntAt(rows[i], 0), static_cast<std::int32_t>(i + 1));
            EXPECT_EQ(TextAt(rows[i], t.columns[0].offset), kReferrerTypeTexts[i]);
            EXPECT_EQ(IntAt(rows[i], t.columns[1].offset), c.visits[i]);
            EXPECT_EQ(TextAt(rows[i], OffsetOf(t, kCodeAvgPages)), c.pages[i]);
            EXPECT_EQ(TextAt(rows[i], OffsetOf(t, kCodeReturning)), c.returning[i]);
            EXPECT_EQ(TextAt(rows[i], OffsetOf(t, kGoalFieldBit + 5)), c.goal[i])
                << "every matching clone counts";
        }
    }
    EXPECT_EQ(IntAt(StoredRows(Store(), "r_23")[1], OffsetOf(Layout(23), kCodeAvgPages) + 12), 2);
}

class EntryPageReport : public EngineTest {
  protected:
    void RunEntries() {
        ReportTask task = TaskOf(doc.definitions.at(24), kReportKindEntryPages, &pages, &noFilter);
        task.source2 = &referrers;
        task.source3EntryNoReferrer = &noReferrer;
        task.source3EntryInternal = &internal;
        Run({task});
    }
    RefererStatMap pages, referrers;
    EntryPageMap noReferrer, internal;
};

TEST_F(EntryPageReport, EachSourceCountsInItsColumnAndTheLargestTotalComesFirst) {
    for (int i = 0; i < 3; ++i)
        AddSession({.start = 60 * i});
    const std::string longPage = "/" + std::string(300, 'x');
    pages["/a.html"].entryCounter = 1;
    pages["/a.html"].sessions.Add(0);
    SubStat three{3, {}}, two{2, {}};
    three.sessions.Add(1);
    two.sessions.Add(2);
    referrers["one.example"].pages.emplace("/b.html", three);
    referrers["two.example"].pages.emplace("/b.html", two);
    noReferrer.emplace("/a.html", SubStat{4, {}});
    internal.emplace(longPage, SubStat{9, {}});
    RunEntries();
    const ResultTable t = Layout(24);
    const auto rows = StoredRows(Store(), "r_24");
    ASSERT_EQ(rows.size(), 3u);
    const auto cells = [&](const std::vector<unsigned char>& row) {
        std::vector<std::int32_t> out;
        for (std::size_t c = 1; c < t.columns.size(); ++c)
            out.push_back(IntAt(row, t.columns[c].offset));
        return out;
    };
    EXPECT_EQ(TextAt(rows[0], t.columns[0].offset),
              longPage.substr(0, static_cast<std::size_t>(t.keyWidth - 1)));
    EXPECT_EQ(cells(rows[0]), (std::vector<std::int32_t>{0, 0, 9, 0, 9}));
    // Equal totals: the later page text first.
    EXPECT_EQ(TextAt(rows[1], t.columns[0].offset), "/b.html");
    EXPECT_EQ(cells(rows[1]), (std::vector<std::int32_t>{0, 5, 0, 0, 5}));
    EXPECT_EQ(TextAt(rows[2], t.columns[0].offset), "/a.html");
    EXPECT_EQ(cells(rows[2]), (std::vector<std::int32_t>{1, 0, 0, 4, 5}));
    EXPECT_EQ(Totals(Store(), "r_24"), (std::vector<std::string>{"1", "5", "9", "4", "19"}));
    EXPECT_EQ(ReadRowRefs(ClickPathRefsFile(Store()), 24, 2), (std::vector<std::int32_t>{1, 2}));
}

TEST_F(EntryPageReport, NoEntryPageGivesAnEmptyTableNoTotalAndAnEmptyBlock) {
    RunEntries();
    EXPECT_TRUE(StoreHas(Store(), "r_24"));
    EXPECT_TRUE(StoredRows(Store(), "r_24").empty());
    EXPECT_TRUE(Totals(Store(), "r_24").empty());
    const std::string bytes = ReadFileBytes(ClickPathRefsFile(Store()));
    ASSERT_EQ(bytes.size(), 8u);
    EXPECT_EQ(le::GetI32(bytes.data()), 24);
    EXPECT_EQ(le::GetI32(bytes.data() + 4), 0);
}

class TwoLevelReport : public EngineTest {};

TEST_F(TwoLevelReport, TheModeFollowsTheFirstTwoColumns) {
    struct Case {
        std::int32_t c0, c1;
        int mode;
    } cases[] = {{1, 66, 1}, {4, 5, 2}, {3, 2, 0}, {1, 2, 0}, {2, 66, 1}, {10, 3, 1}, {9, 9, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(quarn::ReportEngine::TwoLevelMode(c.c0, c.c1), c.mode) << c.c0 << "," << c.c1;
}

TEST_F(TwoLevelReport, GroupsPutTheirDetailsFirstAndPointToTheirTopRow) {
    for (int i = 0; i < 4; ++i)
        AddSession({.start = 60 * i, .goals = {{5, i % 2}}});
    doc.AddGoal(31, 5);
    auto& columns = doc.definitions.at(31).columns; // the goal before the owner column
    std::rotate(columns.end() - 2, columns.end() - 1, columns.end());
    RefererStatMap pages;
    const auto page = [&](const std::string& name, std::int32_t visits,
                          std::vector<std::pair<std::string, int>> phrases) {
        RefererStat& st = pages[name];
        st.visitCount = visits;
        for (const auto& [phrase, session] : phrases) {
            SubStat& sub = st.phrases[phrase];
            ++sub.count;
            sub.sessions.Add(session);
            st.sessions.Add(session);
        }
    };
    page("/a.html", 1, {{"red", 0}});
    page("/b.html", 3, {{"zeta", 1}, {"alpha", 2}, {"alpha", 3}});
    ReportFilterCondition rejectA;
    rejectA.AddCondition(kConditionExclude, "/a.html");
    Run({TaskOf(doc.definitions.at(31), kReportKindTwoLevel, &pages, &rejectA)});
    const ResultTable t = Layout(31);
    const auto rows = StoredRows(Store(), "r_31");
    ASSERT_EQ(rows.size(), 5u);
    const int owner = OffsetOf(t, kCodeOwnerKey), count = OffsetOf(t, kCodeVisits),
              goal = OffsetOf(t, kGoalFieldBit + 5);
    struct Expected {
        std::int32_t number;
        std::string key, sub;
        std::int32_t count, owner;
        std::string goal;
    } expected[] = {
        {2, "/b.html", "alpha", 2, 1, " 50.00"}, {3, "/b.html", "zeta", 1, 1, "100.00"},
        {1, "/b.html", "", 3, 0, " 66.67"},      {5, "/a.html", "red", 1, 4, "  0.00"},
        {4, "/a.html", "", 1, 0, "  0.00"}, // rejected: no goal counts, the other rows unchanged
    };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(IntAt(rows[i], 0), expected[i].number);
        EXPECT_EQ(TextAt(rows[i], t.columns[0].offset), expected[i].key);
        EXPECT_EQ(TextAt(rows[i], t.columns[1].offset), expected[i].sub);
        EXPECT_EQ(IntAt(rows[i], count), expected[i].count);
        EXPECT_EQ(IntAt(rows[i], owner), expected[i].owner);
        EXPECT_EQ(TextAt(rows[i], goal), expected[i].goal);
    }
    EXPECT_EQ(ReadRowRefs(ClickPathRefsFile(Store()), 31, 2), (std::vector<std::int32_t>{2, 3}));
}

TEST_F(TwoLevelReport, AWordSetWithoutDisplayTextShowsItsKey) {
    AddSession({.start = 0});
    auto& d = doc.definitions.at(31);
    d.columns[1].fieldCode = 3; // pages with their word sets
    RefererStatMap pages;
    for (const char* set : {"red+shoes", "blue+hat"}) {
        SubStat& sub = pages["/a.html"].phrases[set];
        sub.count = 1;
        sub.sessions.Add(0);
    }
    pages["/a.html"].visitCount = 2;
    TextMap<std::string> texts;
    texts["red+shoes"] = "red shoes";
    auto e = Engine({TaskOf(d, kReportKindTwoLevel, &pages, &noFilter)});
    e->SetScanContext(&texts);
    e->GenerateReports(nullptr);
    EXPECT_TRUE(messages.shown().empty());
    const ResultTable t = Layout(31);
    const auto rows = StoredRows(Store(), "r_31");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(TextAt(rows[0], t.columns[1].offset), "blue+hat");
    EXPECT_EQ(TextAt(rows[1], t.columns[1].offset), "red shoes");
}

class PagesByEngineReport : public EngineTest {
  protected:
    void RunPages(const std::vector<std::pair<std::string, std::int32_t>>& engineVisits,
                  const std::map<std::string, std::map<std::string, std::int32_t>>& pageVisits) {
        for (const auto& [name, visits] : engineVisits)
            engines[name].visitCount = visits;
        for (const auto& [page, byEngine] : pageVisits) {
            RefererStat& st = pages[page];
            for (const auto& [engine, visits] : byEngine)
                st.engineVisits[engine] = visits;
        }
        ReportTask task = TaskOf(doc.definitions.at(27), kReportKindPagesByEngine, &engines, &noFilter);
        task.source2 = &pages;
        Run({task});
    }
    std::vector<std::int32_t> Cells(const std::vector<unsigned char>& row) {
        std::vector<std::int32_t> cells;
        const ResultTable t = Layout(27);
        for (std::size_t c = 1; c < t.columns.size(); ++c)
            cells.push_back(IntAt(row, t.columns[c].offset));
        return cells;
    }
    std::vector<std::string> FieldNames() {
        DBInterface db;
        FieldList fields;
        db.openDatabase(Store());
        db.getFieldsFromTable(Store(), "r_27", fields);
        db.closeDatabase(Store());
        std::vector<std::string> names;
        for (std::size_t i = 2; i < fields.size(); ++i)
            names.push_back(fields[i].name);
        return names;
    }
    RefererStatMap engines, pages;
};

TEST_F(PagesByEngineReport, TheFourLeadingEnginesGetColumnsAndTheRestGoesToOthers) {
    RunPages({{"Alpha", 9}, {"Beta", 8}, {"Gamma", 7}, {"Delta", 7}, {"Small", 1}},
             {{"/b.html", {{"Alpha", 2}, {"Small", 1}, {"Gamma", 3}}}, {"/a.html", {}}});
    EXPECT_EQ(FieldNames(),
              (std::vector<std::string>{"Alpha", "Beta", "Gamma", "Delta", "F_OTHERS", "F_TOTAL"}));
    const auto rows = StoredRows(Store(), "r_27");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(TextAt(rows[0], 4), "/a.html");
    EXPECT_EQ(Cells(rows[0]), (std::vector<std::int32_t>{0, 0, 0, 0, 0, 0})) << "a page no engine led to";
    EXPECT_EQ(Cells(rows[1]), (std::vector<std::int32_t>{2, 0, 3, 0, 1, 6}));
}

TEST_F(PagesByEngineReport, WithTwoEnginesOthersAndTotalAreFilledToo) {
    RunPages({{"Alpha", 3}, {"Beta", 5}}, {{"/a.html", {{"Alpha", 3}, {"Beta", 5}}}});
    EXPECT_EQ(FieldNames(),
              (std::vector<std::string>{"Beta", "Alpha", "F_ENGINE3", "F_ENGINE4", "F_OTHERS", "F_TOTAL"}));
    const auto rows = StoredRows(Store(), "r_27");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(Cells(rows[0]), (std::vector<std::int32_t>{5, 3, 0, 0, 0, 8}));
}

} // namespace
} // namespace quarn::test
