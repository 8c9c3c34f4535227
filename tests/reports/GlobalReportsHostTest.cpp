#include <gtest/gtest.h>

#include "ReportFixture.h"
#include "ScriptedMessages.h"
#include "TempDir.h"
#include "reports/GlobalReportsHost.h"
#include "reports/ResultTables.h"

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

} // namespace
} // namespace quarn
