#include <gtest/gtest.h>

#include "reports/ClickPathRefs.h"
#include "reports/CumulativeMerge.h"
#include "reports/ResultTables.h"
#include "ReportFixture.h"
#include "ScriptedMessages.h"
#include "TempDir.h"
#include "visitors/CookieManager.h"

namespace quarn {
namespace {

using test::FixtureSession;
using test::ReportPass;

// The records of three months: visitors that come back across months, a spider and a robot.
std::vector<std::vector<FixtureSession>> Months() {
    std::vector<std::vector<FixtureSession>> months(3);
    for (int m = 0; m < 3; ++m) {
        const std::int32_t day = test::Noon(2026, m + 1, 10) - test::Noon(2026, 1, 10);
        months[m].push_back({.start = day, .hits = 5 + m, .pages = 3, .kiloBytes = 1.5, .address = "10.0.0.1",
                             .cookie = "loyal", .returning = m > 0});
        months[m].push_back({.start = day + 600, .hits = 2, .pages = 1, .kiloBytes = 0.25,
                             .address = "10.0.2." + std::to_string(m)});
        months[m].push_back({.start = day + 900, .hits = 40, .pages = 0, .kiloBytes = 9.0, .address = "66.0.0.1",
                             .spider = true});
        if (m == 2)
            months[m].push_back({.start = day + 1200, .hits = 9, .pages = 9, .kiloBytes = 2.0, .address = "10.9.9.9",
                                 .robot = true});
    }
    return months;
}

struct Snapshot {
    std::vector<std::vector<unsigned char>> r2, r38;
};

std::vector<std::vector<unsigned char>> AllRows(DBInterface& db, const std::filesystem::path& p, const char* table) {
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
            for (const FixtureSession& s : months_[m]) pass.Add(s);
        ReportRunSetup setup = test::SetupFor(store, pass);
        CookieManager cookies("shop.example", store.parent_path(), "sid", 1, "");
        setup.cookies = &cookies;
        GlobalReports run(setup);
        ASSERT_TRUE(run.OpenStores());
        run.SetEntryTable(&pass.Root());
        run.RunAll(defs_.Lookup(), true, true, 1800);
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
        {{0, 1}, {2}},     // a yearly project whose memory ran short after two months
        {{0}, {1}, {2}},   // a project scanned month by month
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
        // Every pass's reference blocks are in the cumulative file; its newest block of 38 is the last pass's.
        EXPECT_EQ(ReadRowRefs(CumulativeRefsFile(cumulative), 38, 2), ReadRowRefs(dir / kClickPathRefsName, 38, 2));
    }
    EXPECT_TRUE(messages_.shown().empty());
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
        const bool ok = MergeIntoCumulative(run, cumulative, defs_.Lookup(), [&] { return ++calls >= cancelAt; }, &error);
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

} // namespace
} // namespace quarn
