#include <gtest/gtest.h>

#include "ReportFixture.h"
#include "ScriptedMessages.h"
#include "TempDir.h"
#include "platform/Bytes.h"
#include "reports/ClickPathRefs.h"
#include "reports/CumulativeMerge.h"
#include "reports/ResultTables.h"
#include "visitors/CookieManager.h"

#include <cstring>

namespace quarn {
namespace {

using test::FixtureSession;
using test::ReportPass;

// The records of three months: visitors that come back across months, a spider and a robot.
std::vector<std::vector<FixtureSession>> Months() {
    std::vector<std::vector<FixtureSession>> months(3);
    for (int m = 0; m < 3; ++m) {
        const std::int32_t day = test::Noon(2026, m + 1, 10) - test::Noon(2026, 1, 10);
        months[m].push_back({.start = day,
                             .hits = 5 + m,
                             .pages = 3,
                             .kiloBytes = 1.5,
                             .address = "10.0.0.1",
                             .cookie = "loyal",
                             .returning = m > 0});
        months[m].push_back({.start = day + 600,
                             .hits = 2,
                             .pages = 1,
                             .kiloBytes = 0.25,
                             .address = "10.0.2." + std::to_string(m)});
        months[m].push_back({.start = day + 900,
                             .hits = 40,
                             .pages = 0,
                             .kiloBytes = 9.0,
                             .address = "66.0.0.1",
                             .spider = true});
        if (m == 2)
            months[m].push_back({.start = day + 1200,
                                 .hits = 9,
                                 .pages = 9,
                                 .kiloBytes = 2.0,
                                 .address = "10.9.9.9",
                                 .robot = true});
    }
    return months;
}

struct Snapshot {
    std::vector<std::vector<unsigned char>> r2, r38;
};

std::vector<std::vector<unsigned char>> AllRows(DBInterface& db, const std::filesystem::path& p,
                                                const char* table) {
    FieldList f;
    EXPECT_EQ(db.getFieldsFromTable(p, table, f), 0) << table;
    DBResultSet rows(f);
    db.select(p, table, rows.getRecordSize(), rows);
    std::vector<std::vector<unsigned char>> out;
    for (bool ok = rows.moveFirst(); ok; ok = rows.moveNext())
        out.emplace_back(rows.getCurrentRecord(), rows.getCurrentRecord() + rows.getRecordSize());
    return out;
}

Snapshot Read(const std::filesystem::path& store) {
    DBInterface db;
    EXPECT_EQ(db.openDatabase(store), 0);
    return {AllRows(db, store, "r_2"), AllRows(db, store, "r_38")};
}

class CumulativeMerge : public ::testing::Test {
  protected:
    // One pass over the given months into store (the click-path store beside it goes on).
    void Pass(const std::filesystem::path& store, const std::vector<int>& months) {
        ReportPass pass(test::Noon(2026, 1, 10));
        for (int m : months)
            for (const FixtureSession& s : months_[m])
                pass.Add(s);
        ReportRunSetup setup = test::SetupFor(store, pass);
        CookieManager cookies("shop.example", store.parent_path(), "sid", 1, "");
        setup.cookies = &cookies;
        test::RunReports(setup, pass.Root(), defs_.Lookup(), {.cumulative = true});
    }

    test::ScriptedMessages messages_;
    test::StandardDefinitions defs_;
    std::vector<std::vector<FixtureSession>> months_ = Months();
};

TEST_F(CumulativeMerge, PassesMergedGiveTheReportsOfOneRunOverTheSameRecords) {
    test::TempDir single;
    Pass(single / "General.db", {0, 1, 2});
    const Snapshot expected = Read(single / "General.db");
    ASSERT_EQ(expected.r2.size(), 4u);

    const std::vector<std::vector<int>> splits[] = {
        {{0, 1}, {2}},   // a yearly project whose memory ran short after two months
        {{0}, {1}, {2}}, // a project scanned month by month
    };
    for (const auto& split : splits) {
        test::TempDir dir;
        const auto run = dir / "tmpYearlCumul.db", cumulative = dir / "YearlCumul.db";
        for (const auto& months : split) {
            std::filesystem::remove(run); // each pass starts with an empty run store
            std::filesystem::remove(dir / kClickPathRefsName);
            Pass(run, months);
            std::string error;
            ASSERT_TRUE(MergeIntoCumulative(run, cumulative, defs_.Lookup(), {}, &error)) << error;
        }
        const Snapshot merged = Read(cumulative);
        EXPECT_EQ(merged.r2, expected.r2) << split.size() << " passes";
        EXPECT_EQ(merged.r38, expected.r38) << split.size() << " passes";
        DBInterface db;
        ASSERT_EQ(db.openDatabase(cumulative), 0);
        DBInterface one;
        ASSERT_EQ(one.openDatabase(single / "General.db"), 0);
        EXPECT_EQ(ReadDateRange(db, cumulative), ReadDateRange(one, single / "General.db"));
        // Every pass's reference blocks are in the cumulative file; its newest block of 38 is the last
        // pass's.
        EXPECT_EQ(ReadRowRefs(CumulativeRefsFile(cumulative), 38, 2),
                  ReadRowRefs(dir / kClickPathRefsName, 38, 2));
    }
    EXPECT_TRUE(messages_.shown().empty());
}

// A cumulative store from before the counts were kept beside the rows: its hourly rows are summed
// with the run's as they stand, and no counts are written that would stand for half the data.
TEST_F(CumulativeMerge, AStoreWithoutTheCountsOfItsAveragesIsSummedNotDerived) {
    test::TempDir dir;
    const auto run = dir / "tmpYearlCumul.db", cumulative = dir / "YearlCumul.db";
    Pass(run, {0});
    ASSERT_TRUE(MergeIntoCumulative(run, cumulative, defs_.Lookup()));
    {
        DBInterface db;
        ASSERT_EQ(db.openDatabase(cumulative), 0);
        ASSERT_TRUE(StoreHasTable(db, cumulative, ReportSumsTable(5)));
        ASSERT_EQ(db.selectDatabase(cumulative), 0);
        ASSERT_EQ(db.dropTable(ReportSumsTable(5)), 0);
    }
    const auto hits = [](const std::filesystem::path& store) {
        DBInterface db;
        EXPECT_EQ(db.openDatabase(store), 0);
        std::vector<std::int32_t> out;
        for (const auto& r : AllRows(db, store, "r_5"))
            out.push_back(le::GetI32(r.data() + 12)); // F_NB_HITS
        return out;
    };
    const std::vector<std::int32_t> before = hits(cumulative);
    std::filesystem::remove(run);
    std::filesystem::remove(dir / kClickPathRefsName);
    Pass(run, {1});
    const std::vector<std::int32_t> added = hits(run);
    std::string error;
    ASSERT_TRUE(MergeIntoCumulative(run, cumulative, defs_.Lookup(), {}, &error)) << error;
    const std::vector<std::int32_t> merged = hits(cumulative);
    ASSERT_EQ(merged.size(), 24u);
    for (std::size_t h = 0; h < 24; ++h)
        EXPECT_EQ(merged[h], before[h] + added[h]) << h;
    DBInterface db;
    ASSERT_EQ(db.openDatabase(cumulative), 0);
    EXPECT_FALSE(StoreHasTable(db, cumulative, ReportSumsTable(5)));
}

TEST_F(CumulativeMerge, AFailedOrCancelledMergeLeavesThePreviousResults) {
    test::TempDir dir;
    const auto run = dir / "tmpYearlCumul.db", cumulative = dir / "YearlCumul.db";
    Pass(run, {0});
    ASSERT_TRUE(MergeIntoCumulative(run, cumulative, defs_.Lookup()));
    const std::string before = test::ReadFileBytes(cumulative);
    const std::string refsBefore = test::ReadFileBytes(CumulativeRefsFile(cumulative));

    std::filesystem::remove(run);
    Pass(run, {1});
    int calls = 0, cancelledMerges = 0;
    for (int cancelAt : {1, 3, 100}) {
        calls = 0;
        std::string error;
        const bool ok = MergeIntoCumulative(
            run, cumulative, defs_.Lookup(), [&] { return ++calls >= cancelAt; }, &error);
        if (ok) break; // the merge finished before the cancel point
        ++cancelledMerges;
        EXPECT_EQ(error, "the merge was cancelled");
        EXPECT_TRUE(test::ReadFileBytes(cumulative) == before) << cancelAt;
        EXPECT_TRUE(test::ReadFileBytes(CumulativeRefsFile(cumulative)) == refsBefore) << cancelAt;
        EXPECT_FALSE(std::filesystem::exists(dir / "YearlCumul.db.merge.db"));
    }
    EXPECT_GE(cancelledMerges, 1);
    const std::string merged = test::ReadFileBytes(cumulative);
    std::string error;
    EXPECT_FALSE(MergeIntoCumulative(dir / "missing.db", cumulative, defs_.Lookup(), {}, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(test::ReadFileBytes(cumulative) == merged);
}

// Store-level cases of the merge kinds: each writes one table into a run store and a cumulative
// store and reads the merged rows back as text.
class MergeKinds : public ::testing::Test {
  protected:
    struct Cell {
        std::uint8_t type;
        int width;
        const char* name;
    };
    using Values = std::vector<std::string>; // one text per cell after PRIMARY_KEY; numbers as digits
    static bool IsShare(std::string_view name) {
        return name == "F_RETURNING_VISITOR" || name == "F_PAID_SEARCH";
    }

    void Write(const std::filesystem::path& store, const std::string& table, const std::vector<Cell>& cells,
               const std::vector<Values>& rows) {
        DBInterface db;
        if (!std::filesystem::exists(store)) ASSERT_EQ(db.createDatabase(store), 0);
        ASSERT_EQ(db.openDatabase(store), 0);
        FieldList f{PrimaryKeyField()};
        for (const Cell& c : cells)
            f.emplace_back(c.type, c.width, c.name);
        ASSERT_EQ(db.createTable(store, table, f), 0);
        int size = 0;
        for (const auto& d : f)
            size += d.StoredWidth();
        std::vector<std::vector<unsigned char>> records;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            std::vector<unsigned char> r(static_cast<std::size_t>(size), 0);
            le::PutI32(r.data(), static_cast<std::int32_t>(i + 1));
            int off = 4;
            for (std::size_t k = 0; k < cells.size(); ++k) {
                const std::string& v = rows[i][k];
                if (cells[k].type == FT_NUMERIC)
                    le::PutI32(&r[off], std::stoi(v));
                else if (cells[k].type == FT_DOUBLE)
                    le::PutF64(&r[off], std::stod(v));
                else if (IsShare(cells[k].name)) {
                    // "share/divisor"
                    const auto slash = v.find('/');
                    std::memcpy(&r[off], v.data(), slash);
                    le::PutI32(&r[off + 7], std::stoi(v.substr(slash + 1)));
                } else if (std::string(cells[k].name) == "F_AVG_NB_PAGES_PER_VIS") {
                    // "average/pages/visitors"
                    const auto slash = v.find('/'), second = v.find('/', slash + 1);
                    std::memcpy(&r[off], v.data(), slash);
                    le::PutI32(&r[off + 12], std::stoi(v.substr(slash + 1, second - slash - 1)));
                    le::PutI32(&r[off + 16], std::stoi(v.substr(second + 1)));
                } else
                    std::memcpy(&r[off], v.data(),
                                std::min<std::size_t>(v.size(), static_cast<std::size_t>(cells[k].width)));
                off += f[k + 1].StoredWidth();
            }
            records.push_back(std::move(r));
        }
        std::vector<const unsigned char*> ptrs;
        for (const auto& r : records)
            ptrs.push_back(r.data());
        ASSERT_EQ(db.insertRecords(store, table, ptrs, size), 0);
        ASSERT_TRUE(UpdateDateRanges(db, store, 0, 86399));
    }

    std::vector<Values> Read(const std::filesystem::path& store, const std::string& table) {
        DBInterface db;
        EXPECT_EQ(db.openDatabase(store), 0);
        FieldList f;
        EXPECT_EQ(db.getFieldsFromTable(store, table, f), 0);
        std::vector<Values> out;
        for (const auto& r : AllRows(db, store, table.c_str())) {
            Values v;
            int off = 0;
            for (std::size_t k = 0; k < f.size(); ++k) {
                const unsigned char* c = &r[static_cast<std::size_t>(off)];
                off += f[k].StoredWidth();
                if (f[k].type == FT_NUMERIC)
                    v.push_back(std::to_string(le::GetI32(c)));
                else if (f[k].type == FT_DOUBLE)
                    v.push_back(std::to_string(le::GetF64(c)));
                else if (IsShare(f[k].Name()))
                    v.push_back(std::string(reinterpret_cast<const char*>(c)) + "/" +
                                std::to_string(le::GetI32(c + 7)));
                else if (f[k].Name() == "F_AVG_NB_PAGES_PER_VIS")
                    v.push_back(std::string(reinterpret_cast<const char*>(c)) + "/" +
                                std::to_string(le::GetI32(c + 12)) + "/" +
                                std::to_string(le::GetI32(c + 16)));
                else
                    v.push_back(std::string(reinterpret_cast<const char*>(c),
                                            ::strnlen(reinterpret_cast<const char*>(c),
                                                      static_cast<std::size_t>(f[k].StoredWidth()))));
            }
            out.push_back(std::move(v));
        }
        return out;
    }

    test::ScriptedMessages messages_;
    test::TempDir dir_;
};

TEST_F(MergeKinds, RowsMatchByKeyAndSubKeyAndKeepTheirSharesAndOwnersRight) {
    const std::vector<Cell> visits = {
        {FT_TEXT, 20, "F_COUNTRY"}, {FT_NUMERIC, 4, "F_NB_VISITS"}, {FT_TEXT, 11, "F_RETURNING_VISITOR"}};
    const std::vector<Cell> twoLevel = {{FT_TEXT, 20, "PAGES"},
                                        {FT_TEXT, 20, "EXTERNAL_REFERERS"},
                                        {FT_NUMERIC, 4, "F_NB_HITS"},
                                        {FT_NUMERIC, 4, "F_HIDDEN_LONG"},
                                        {FT_NUMERIC, 4, "F_OWNER_PRIMARY_KEY"}};
    struct Case {
        const char* name;
        int report;
        std::vector<Cell> cells;
        std::vector<Values> older, newer, merged; // merged rows with their row numbers first
    } cases[] = {
        {"counts summed, shares from the summed counts",
         8,
         visits,
         {{"fr", "4", "50.00/4"}, {"de", "1", "0.00/1"}},
         {{"it", "2", "100.00/2"}, {"fr", "6", "0.00/6"}},
         {{"1", "fr", "10", "20.00/10"}, {"2", "de", "1", "0.00/1"}, {"3", "it", "2", "100.00/2"}}},
        {"children under their owner, re-linked; line ranges kept",
         12,
         twoLevel,
         {{"/a", "", "3", "0", "0"}, {"/a", "x.example", "3", "7", "1"}},
         {{"/b", "", "1", "0", "0"},
          {"/a", "", "2", "0", "0"},
          {"/b", "y.example", "1", "9", "1"},
          {"/a", "y.example", "2", "4", "2"},
          {"/a", "x.example", "0", "0", "2"}},
         {{"1", "/a", "", "5", "0", "0"},
          {"2", "/a", "x.example", "3", "7", "1"},
          {"3", "/a", "y.example", "2", "4", "1"},
          {"4", "/b", "", "1", "0", "0"},
          {"5", "/b", "y.example", "1", "9", "4"}}},
        {"the report engine's averages and shares from the summed counts",
         16,
         {{FT_TEXT, 20, "PAGE"},
          {FT_NUMERIC, 4, "F_NB_VISITS"},
          {FT_TEXT, 20, "F_AVG_NB_PAGES_PER_VIS"},
          {FT_TEXT, 11, "F_PAID_SEARCH"}},
         {{"/a", "2", "6.50/13/2", "50.00/2"}},
         {{"/a", "2", "2.00/4/2", "0.00/2"}, {"/b", "1", "1.00/1/1", "100.00/1"}},
         {{"1", "/a", "4", "4.25/17/4", "25.00/4"}, {"2", "/b", "1", "1.00/1/1", "100.00/1"}}},
        {"a table of texts only: every cell is the key",
         99,
         {{FT_TEXT, 8, "A"}, {FT_TEXT, 8, "B"}},
         {{"x", "y"}},
         {{"x", "y"}, {"z", "w"}},
         {{"1", "x", "y"}, {"2", "z", "w"}}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto run = dir_ / ("run" + std::to_string(n) + ".db"),
                   cumulative = dir_ / ("cum" + std::to_string(n) + ".db");
        ++n;
        const std::string table = "r_" + std::to_string(c.report);
        Write(cumulative, table, c.cells, c.older);
        Write(run, table, c.cells, c.newer);
        std::string error;
        ASSERT_TRUE(MergeIntoCumulative(run, cumulative, {}, {}, &error)) << error;
        EXPECT_EQ(Read(cumulative, table), c.merged);
    }
}

// A list of single visits is ranked again over both runs and cut as the report's own run cuts it
// (one row short of the display limit); the estimate row stays last.
TEST_F(MergeKinds, ASessionListIsRankedAgainAndCutToItsLimit) {
    GlobalReportsDefinition d;
    d.columns.emplace_back(102, "Visitor");
    d.columns.emplace_back(0, "Pages");
    d.defSortCol = 6; // the pages, in the report's own numbering of its sort columns
    d.max_number_displayed = 4;
    const DefinitionLookup lookup = [&d](int id) { return id == 36 ? &d : nullptr; };
    const std::vector<Cell> cells = {{FT_TEXT, 35, "F_USER_ID_GEN"}, {FT_NUMERIC, 4, "NB_PAGES_ACCESSED"}};
    const auto run = dir_ / "run.db", cumulative = dir_ / "cum.db";
    Write(cumulative, "r_36", cells, {{"ann", "5"}, {"bob", "2"}, {"7 estimated AOL America visitors", "9"}});
    Write(run, "r_36", cells, {{"cy", "3"}, {"dan", "5"}, {"3 estimated AOL America visitors", "4"}});
    std::string error;
    ASSERT_TRUE(MergeIntoCumulative(run, cumulative, lookup, {}, &error)) << error;
    EXPECT_EQ(Read(cumulative, "r_36"),
              (std::vector<Values>{{"1", "dan", "5"},
                                   {"2", "ann", "5"},
                                   {"3", "cy", "3"},
                                   {"4", "3 estimated AOL America visitors", "4"}}));
}

// A row of the newer run marked as the rest of a visit of the older run joins the row of that
// visit: the older row of the same visitor (identity and its kind) that began last before it.
TEST_F(MergeKinds, AVisitGoingOnFromTheOlderRunJoinsItsFirstRow) {
    GlobalReportsDefinition d;
    d.columns.emplace_back(106, "Date/Time");
    d.columns.emplace_back(102, "Visitor");
    d.columns.emplace_back(0, "Pages");
    d.columns.emplace_back(113, "Click Path");
    d.defSortCol = 1; // the start
    d.max_number_displayed = 1000;
    const DefinitionLookup lookup = [&d](int id) { return id == 36 ? &d : nullptr; };
    const std::vector<Cell> cells = {{FT_NUMERIC, 4, "F_DATE_TIME"},
                                     {FT_TEXT, 35, "F_USER_ID_GEN"},
                                     {FT_NUMERIC, 4, "NB_PAGES_ACCESSED"},
                                     {FT_NUMERIC, 4, "F_CLICKPATH"}};
    const auto run = dir_ / "run.db", cumulative = dir_ / "cum.db";
    Write(cumulative, "r_36", cells,
          {{"100", "10.0.0.1", "2", "1"}, {"500", "10.0.0.1", "3", "2"}, {"900", "10.0.0.2", "1", "3"}});
    // Rows 1 and 3 go on with a visit of the older run; 10.0.0.9 began none there.
    Write(run, "r_36", cells,
          {{"1000", "10.0.0.1", "4", "4"}, {"1100", "10.0.0.2", "1", "5"}, {"1200", "10.0.0.9", "2", "6"}});
    {
        DBInterface db;
        ASSERT_EQ(db.openDatabase(run), 0);
        ASSERT_TRUE(WriteReportSums(db, run, 36, {{1, {1.0}}, {3, {1.0}}}));
    }
    std::string error;
    ASSERT_TRUE(MergeIntoCumulative(run, cumulative, lookup, {}, &error)) << error;
    EXPECT_EQ(Read(cumulative, "r_36"), (std::vector<Values>{{"1", "1200", "10.0.0.9", "2", "6"},
                                                             {"2", "1100", "10.0.0.2", "1", "5"},
                                                             {"3", "900", "10.0.0.2", "1", "3"},
                                                             {"4", "500", "10.0.0.1", "7", "2"},
                                                             {"5", "100", "10.0.0.1", "2", "1"}}));
    DBInterface db;
    ASSERT_EQ(db.openDatabase(cumulative), 0);
    EXPECT_TRUE(ReadReportSums(db, cumulative, 36).empty()); // the merged rows continue nothing
}

// The cross table of pages and engines of one month: its engine columns named after that
// month's leading engines.
void WriteCrossTable(const std::filesystem::path& store, const std::vector<std::string>& engines,
                     const std::vector<std::pair<std::string, std::vector<std::int32_t>>>& rows) {
    DBInterface db;
    ASSERT_EQ(db.createDatabase(store), 0);
    ASSERT_EQ(db.openDatabase(store), 0);
    FieldList f = {PrimaryKeyField(), FieldDescriptor(FT_TEXT, 255, "PAGES")};
    for (const std::string& e : engines)
        f.emplace_back(FT_NUMERIC, 4, e);
    f.emplace_back(FT_NUMERIC, 4, "F_OTHERS");
    f.emplace_back(FT_NUMERIC, 4, "F_TOTAL");
    ASSERT_EQ(db.createTable(store, "r_27", f), 0);
    std::int32_t key = 1;
    for (const auto& [page, cells] : rows) {
        std::vector<unsigned char> r(1 + 4 + 255 + 4 * cells.size(), 0);
        r[0] = ' ';
        le::PutI32(&r[1], key++);
        std::memcpy(&r[5], page.data(), page.size());
        for (std::size_t i = 0; i < cells.size(); ++i)
            le::PutI32(&r[260 + 4 * i], cells[i]);
        ASSERT_EQ(db.insertRecord(store, "r_27", r.data(), static_cast<int>(r.size())), 0);
    }
    db.closeDatabase(store);
}

TEST_F(CumulativeMerge, TheCrossTableMatchesEnginesByNameAndRanksThemAgain) {
    test::TempDir dir;
    WriteCrossTable(dir / "may.db", {"Alpha", "Beta", "F_ENGINE3", "F_ENGINE4"},
                    {{"/a.html", {5, 1, 0, 0, 0, 6}}});
    WriteCrossTable(dir / "june.db", {"Gamma", "Beta", "Alpha", "Delta"},
                    {{"/a.html", {2, 2, 1, 1, 3, 9}}, {"/b.html", {4, 0, 0, 0, 0, 4}}});
    const std::filesystem::path cum = dir / "YearlCumul.db";
    std::string error;
    ASSERT_TRUE(MergeIntoCumulative(dir / "may.db", cum, defs_.Lookup(), {}, &error)) << error;
    ASSERT_TRUE(MergeIntoCumulative(dir / "june.db", cum, defs_.Lookup(), {}, &error)) << error;
    DBInterface db;
    ASSERT_EQ(db.openDatabase(cum), 0);
    FieldList f;
    ASSERT_EQ(db.getFieldsFromTable(cum, "r_27", f), 0);
    std::vector<std::string> names;
    for (std::size_t i = 2; i < f.size(); ++i)
        names.push_back(f[i].name);
    // Alpha 6 and Gamma 6 (the later name first), Beta 3, Delta 1; Epsilon stays in Others.
    EXPECT_EQ(names, (std::vector<std::string>{"Gamma", "Alpha", "Beta", "Delta", "F_OTHERS", "F_TOTAL"}));
    const auto rows = AllRows(db, cum, "r_27");
    ASSERT_EQ(rows.size(), 2u);
    const auto cells = [](const std::vector<unsigned char>& r) {
        std::vector<std::int32_t> out;
        for (std::size_t at = 259; at + 4 <= r.size(); at += 4)
            out.push_back(le::GetI32(&r[at]));
        return out;
    };
    EXPECT_EQ(reinterpret_cast<const char*>(&rows[0][4]), std::string("/a.html"));
    EXPECT_EQ(cells(rows[0]), (std::vector<std::int32_t>{2, 6, 3, 1, 3, 15}));
    EXPECT_EQ(cells(rows[1]), (std::vector<std::int32_t>{4, 0, 0, 0, 0, 4}));
}

} // namespace
} // namespace quarn
