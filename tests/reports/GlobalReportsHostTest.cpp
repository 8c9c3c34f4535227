#include <gtest/gtest.h>

#include <stdexcept>

#include "ReportFixture.h"
#include "ScriptedMessages.h"
#include "StoreDump.h"
#include "TempDir.h"
#include "reports/GlobalReportsHost.h"
#include "reports/ResultTables.h"
#include "store/LookupCaches.h"

namespace quarn {
namespace {

TEST(GlobalReportsHost, ThePassOfTheScanWritesItsTablesAndAdvancesTheSessionNumbers) {
    test::ScriptedMessages messages;
    test::TempDir dir;
    test::StandardDefinitions defs;
    test::ReportPass pass(test::Noon(2026, 4, 2));
    pass.Add({.address = "10.0.0.1", .trail = {3}});
    pass.Add({.start = 30, .address = "10.0.0.2", .trail = {4}});

    std::int32_t base = 9;
    ReportRunValues values;
    values.resultStore = dir / "General.db";
    values.projectFolder = dir.path();
    values.firstRecordTime = pass.FirstTime();
    values.lastRecordTime = pass.LastTime();
    values.sessionNumberBase = &base;
    values.clickPathOption = true;

    GlobalReportsHost host;
    ASSERT_TRUE(host.BeginReports(values));
    host.Generate(ReportGenerator::GenerateReport8, &defs[8], pass.Root()); // not built yet: nothing
    host.Generate(ReportGenerator::GenerateClickPath, nullptr, pass.Root());
    EXPECT_EQ(base, 11);
    host.Generate(ReportGenerator::ReportVisitorKinds, &defs[2], pass.Root());
    host.Generate(ReportGenerator::GenerateUniqueVisitors, &defs[38], pass.Root());
    host.UpdateDateRanges(pass.FirstTime(), pass.LastTime());
    host.CloseReports();
    EXPECT_EQ(host.Run(), nullptr);

    DBInterface db;
    ASSERT_EQ(db.openDatabase(values.resultStore), 0);
    EXPECT_EQ(db.getNbRecords(values.resultStore, "r_2"), 4);
    EXPECT_EQ(db.getNbRecords(values.resultStore, "r_38"), 2);
    EXPECT_TRUE(ReadDateRange(db, values.resultStore).has_value());
    EXPECT_EQ(GetLastSessionNo(ClickPathStoreFor(values.resultStore)), 11);
    EXPECT_TRUE(messages.shown().empty());
}

TEST(GlobalReportsHost, AStoreThatCannotBeMadeSkipsTheGeneratorsWithAMessage) {
    test::ScriptedMessages messages;
    test::TempDir dir;
    test::StandardDefinitions defs;
    test::ReportPass pass(test::Noon(2026, 4, 2));
    ReportRunValues values;
    values.resultStore = dir / "missing" / "General.db";
    GlobalReportsHost host;
    EXPECT_FALSE(host.BeginReports(values));
    host.Generate(ReportGenerator::ReportVisitorKinds, &defs[2], pass.Root());
    host.CloseReports();
    EXPECT_FALSE(messages.shown().empty());
}

// Stands for the referrer reports: a table and its totals written to the result store before any
// standard report, as the report engine writes them.
void WriteReferrerTable(const std::filesystem::path& store) {
    DBInterface db;
    std::error_code ec;
    if (!std::filesystem::exists(store, ec)) ASSERT_EQ(db.createDatabase(store), 0);
    ASSERT_EQ(db.openDatabase(store), 0);
    const FieldList fields = {PrimaryKeyField(), FieldDescriptor(FT_NUMERIC, 4, "NB_VISITS")};
    ASSERT_EQ(db.createTable(store, "r_1", fields), 0);
    const unsigned char rows[16] = {1, 0, 0, 0, 7, 0, 0, 0, 2, 0, 0, 0, 9, 0, 0, 0};
    ASSERT_EQ(db.insertRecordBlock(store, "r_1", rows, 2, 8), 0);
    ASSERT_TRUE(WriteTableTotals(db, store, "r_1", {{1, false, 16, 0.0}}));
    db.closeDatabase(store);
}

// A pass whose standard reports read views, trails and goals.
void AddSessions(test::ReportPass& pass) {
    for (int i = 0; i < 12; ++i)
        pass.Add({.start = 400 * i,
                  .hits = 3 + i % 4,
                  .pages = 1 + i % 3,
                  .address = "10.0.0." + std::to_string(1 + i % 5),
                  .cookie = i % 2 ? "c" + std::to_string(i) : "",
                  .spider = i == 7,
                  .returning = i % 3 == 0,
                  .goals = {{1, i % 2}},
                  .trail = {3 + i % 4, 5}});
}

TEST(GlobalReportsHost, ARunStartedBesideTheReferrerReportsWritesWhatARunAtItsTurnWrites) {
    test::ScriptedMessages messages;
    test::StandardDefinitions defs;
    const auto dumpOf = [&](int threads) {
        test::TempDir dir;
        test::ReportPass pass(test::Noon(2026, 4, 2));
        AddSessions(pass);
        ReportRunSetup setup = test::SetupFor(dir / "General.db", pass);
        setup.clickPathOption = true;
        setup.reportThreads = threads;
        test::ReportRunOptions options;
        bool storeUntouched = false;
        options.referrerReports = [&] {
            // Nothing of the standard run is in the store yet: the referrer reports come first.
            std::error_code ec;
            storeUntouched = !std::filesystem::exists(setup.resultStore, ec);
            WriteReferrerTable(setup.resultStore);
        };
        test::RunReports(setup, pass.Root(), defs.Lookup(), options);
        EXPECT_TRUE(storeUntouched) << threads << " threads";
        return test::FullDump(test::DumpStores(dir.path()));
    };
    const std::string inTurn = dumpOf(1);
    EXPECT_NE(inTurn.find("== General.db r_1\n"), std::string::npos);
    EXPECT_NE(inTurn.find("== General.db r_5\n"), std::string::npos);
    EXPECT_EQ(dumpOf(4), inTurn);
    EXPECT_TRUE(messages.shown().empty());
}

// Enough sessions for the page durations to be added in several blocks beside the trails'
// building: every session has timed views (stays of 2 s and more), a few are spiders.
TEST(GlobalReportsHost, PageDurationsAddedBesideTheTrailsAreThoseOfOneThread) {
    test::ScriptedMessages messages;
    test::StandardDefinitions defs;
    std::vector<std::int32_t> pages;
    for (int p = 0; p < 9; ++p)
        pages.push_back(TheLookupCaches().pages.Number("/timed" + std::to_string(p) + ".html"));
    const auto dumpOf = [&](int threads) {
        test::TempDir dir;
        test::ReportPass pass(test::Noon(2026, 4, 3));
        for (int i = 0; i < 3500; ++i) {
            ClickPathSession& s = pass.Add(
                {.start = 20 * i, .address = "10.0.1." + std::to_string(1 + i % 200), .spider = i % 97 == 5});
            std::int32_t t = s.firstHitTime;
            for (int v = 0; v < 1 + i % 5; ++v) {
                TrailNode node;
                node.pageId = pages[static_cast<std::size_t>((i + v * 4) % 9)];
                node.timeIn = t;
                node.timeOut = t + 2 + (i / 400) * 9 + (i + v) % 3; // a block apart, other stays
                node.code = 200;
                s.clickTrail.AddRoot(node);
                t = node.timeOut;
            }
            s.externalFirstPage = i % 3 == 0;
        }
        ReportRunSetup setup = test::SetupFor(dir / "General.db", pass);
        setup.reportThreads = threads;
        test::RunReports(setup, pass.Root(), defs.Lookup());
        return test::FullDump(test::DumpStores(dir.path()));
    };
    // The sums behind the average times: seconds and counts of every page.
    const auto sums = [](const std::string& dump) {
        const std::size_t at = dump.find("== General.db SUMS_6\n");
        return at == std::string::npos ? std::string() : dump.substr(at, dump.find("== ", at + 3) - at);
    };
    const std::string one = dumpOf(1);
    ASSERT_NE(sums(one), "");
    EXPECT_EQ(sums(one).find("|0|0|0|0|"), std::string::npos) << sums(one); // every page timed
    for (const int threads : {2, 4}) {
        const std::string dump = dumpOf(threads);
        EXPECT_EQ(sums(dump), sums(one)) << threads << " threads";
        EXPECT_TRUE(dump == one) << threads << " threads";
    }
    EXPECT_TRUE(messages.shown().empty());
}

TEST(GlobalReportsHost, ARunStartedAheadThatNeverBeginsStopsItsWorkers) {
    test::ScriptedMessages messages;
    test::StandardDefinitions defs;
    struct Case {
        const char* name;
        bool storeMissing; // the run's stores cannot be made when it begins
        bool throwing;     // the referrer reports end by an error inside the report run
    } cases[] = {{"host goes", false, false}, {"store cannot be made", true, false}, {"error", false, true}};
    for (const Case& c : cases) {
        test::TempDir dir;
        test::ReportPass pass(test::Noon(2026, 4, 2));
        AddSessions(pass);
        ReportRunValues values;
        values.resultStore = c.storeMissing ? dir / "missing" / "General.db" : dir / "General.db";
        values.projectFolder = dir.path();
        values.firstRecordTime = pass.FirstTime();
        values.lastRecordTime = pass.LastTime();
        std::vector<PlannedReport> planned;
        for (const auto& [generator, id] : {std::pair{ReportGenerator::ReportHourlyActivity, 5},
                                            {ReportGenerator::GenerateReport6, 6},
                                            {ReportGenerator::GenerateReport8, 8},
                                            {ReportGenerator::GenerateReport37, 37}})
            planned.push_back({generator, id, &defs[id]});
        if (c.throwing) {
            GlobalReportsHost host;
            ReportRunPlan plan;
            plan.values = values;
            plan.definitions = defs.Lookup();
            const auto fail = [] { throw std::runtime_error("referrer reports"); };
            EXPECT_THROW(RunReportSteps(host, plan, pass.Root(), fail), std::runtime_error);
            EXPECT_EQ(host.Run(), nullptr) << c.name; // stopped before the error goes on
            continue;
        }
        {
            GlobalReportsHost host;
            host.StartReportsAhead(values, planned, pass.Root());
            // The reports ahead of report 6 wait for its trails; a run that ends here must not
            // leave them waiting (the host goes, or the run does not begin).
            if (c.storeMissing) {
                EXPECT_FALSE(host.BeginReports(values)) << c.name;
                EXPECT_EQ(host.Run(), nullptr) << c.name;
            }
        }
        std::error_code ec;
        EXPECT_FALSE(std::filesystem::exists(dir / "General.db", ec)) << c.name;
        EXPECT_EQ(messages.shown().empty(), !c.storeMissing) << c.name;
        messages.Clear();
    }
}

} // namespace
} // namespace quarn
