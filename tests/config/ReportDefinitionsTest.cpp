#include "config/ReportDefinitions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "ProjectDatabaseFixture.h"
#include "ReadOnlyDatabase.h"
#include "ScriptedMessages.h"
#include "TempDir.h"
#include "config/FieldDescriptionTables.h"
#include "config/StandardReports.h"

namespace quarn {
namespace {

using test::OpenFresh;
using test::ScriptedMessages;
using test::StoredText;
using test::TempDir;

ReportDefinitionMap LoadAll(const std::filesystem::path& path) {
    DatabaseSlot slot;
    EXPECT_TRUE(OpenReportsDef(slot, path));
    ReportDefinitionMap defs;
    EXPECT_TRUE(LoadReportDefinitions(slot, defs));
    EXPECT_TRUE(LoadPercentFields(slot, defs));
    return defs;
}

std::string StoredOf(const std::filesystem::path& path, int id, const std::string& column) {
    SettingsDatabase db;
    db.Open(path);
    DbRecordset rs(db, "SELECT " + column + " FROM [BasicDef] WHERE ID = ?", {id});
    return rs.IsEOF() ? std::string("<no row>") : rs.Ansi(0);
}

void ExpectSameColumns(const std::vector<FieldReportsDefinition>& got,
                       const std::vector<FieldReportsDefinition>& want, int id) {
    ASSERT_EQ(got.size(), want.size()) << "report " << id;
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(got[i].fieldCode, want[i].fieldCode) << "report " << id << " column " << i;
        EXPECT_EQ(got[i].caption, want[i].caption) << "report " << id << " column " << i;
        EXPECT_EQ(got[i].percentVert, want[i].percentVert) << "report " << id << " column " << i;
        EXPECT_EQ(got[i].percentHoriz, want[i].percentHoriz) << "report " << id << " column " << i;
    }
}

TEST(ReportDefinitionsTest, FreshDatabaseHoldsEveryStandardDefinition) {
    TempDir dir;
    ScriptedMessages messages;
    const auto defs = LoadAll(dir / "ReportsDef.mdb");
    const auto standard = StandardReportDefinitions();
    ASSERT_EQ(defs.size(), standard.size());
    for (const auto& want : standard) {
        auto it = defs.find(want.ID);
        ASSERT_NE(it, defs.end()) << want.ID;
        for (int n = 0; n < GlobalReportsDefinition::kColumnCount; ++n)
            EXPECT_EQ(it->second.ColumnText(n), want.ColumnText(n))
                << "report " << want.ID << " position " << n;
        ExpectSameColumns(it->second.columns, want.columns, want.ID);
        EXPECT_FALSE(it->second.IsOff()) << want.ID;
    }
    EXPECT_TRUE(messages.shown().empty());
}

TEST(ReportDefinitionsTest, StandardDefinitionsCoverTheGenerators) {
    // The report run, the unique visitors, the referrer section and the custom report.
    const int ids[] = {1,  2,  3,  4,  5,  6,  7,  8,  10, 11, 12, 13, 14, 16, 18, 19,
                       20, 21, 23, 24, 26, 27, 30, 31, 34, 36, 37, 38, 39, 40, 42, 43};
    ReportDefinitionMap byId;
    for (auto& d : StandardReportDefinitions())
        byId.emplace(d.ID, d);
    for (int id : ids) {
        auto it = byId.find(id);
        ASSERT_NE(it, byId.end()) << id;
        const auto& d = it->second;
        EXPECT_FALSE(d.name.empty()) << id;
        EXPECT_FALSE(d.title.empty()) << id;
        EXPECT_TRUE(d.HasFieldTable()) << id;
        EXPECT_TRUE(IsFieldTableName(d.FieldTableName())) << id;
        ASSERT_FALSE(d.columns.empty()) << id;
        for (const auto& c : StandardReportColumns(id)) {
            const std::string kind = c.kind;
            if (kind != "NB_PAGES") EXPECT_NE(StoredKindToCode(kind), 0) << id << " " << kind;
        }
        EXPECT_GE(d.defSortCol, 1) << id;
        EXPECT_LE(d.defSortCol, static_cast<int>(d.columns.size())) << id;
    }
    EXPECT_EQ(byId.at(kCustomReportId).FieldTableName(), kCustomReportFieldTable);
    EXPECT_TRUE(byId.at(18).RefererSection);

    // The report engine takes the referrer section in id order (report 37 aside, at most 15)
    // and builds its eleventh report as the pages-by-engine cross table.
    std::vector<int> section;
    for (const auto& [id, d] : byId)
        if (d.RefererSection && d.HasFieldTable() && id != 37) section.push_back(id);
    ASSERT_GE(section.size(), 11u);
    EXPECT_LE(section.size(), 15u);
    const auto& eleventh = byId.at(section[10]);
    EXPECT_EQ(eleventh.text_col16, "PAGE");
    ASSERT_GE(eleventh.columns.size(), 2u);
    EXPECT_EQ(eleventh.columns[1].fieldCode, 91); // F_ENGINE1
}

TEST(ReportDefinitionsTest, StandardColumnsAreKindsTheirGeneratorWrites) {
    // The first column is the row key; the generators fill only these kinds after it and
    // leave no room for any other (percentage columns take none).
    struct Case {
        int id;
        int key;
        std::set<int> kinds;
    } cases[] = {
        {2, 80, {81, 79, 0, 78, 100}},
        {3, 77, {79, 78, 81}},
        {4, 89, {79, 0, 78, 81, 116, 100}},
        {5, 82, {79, 0, 78, 81, 100}},
        {6, 2, {0, 81, 83, 84, 130, 100}},
        {7, 10, {79, 81, 0, 78, 100}},
        {8, 85, {79, 0, 78, 116, 81, 100, 83}},
        {10, 86, {79}},
        {11, 10, {4, 79, 78, 74}},
        {12, 2, {4, 79, 90, 74}},
        {13, 2, {4, 79, 90, 74}},
        {34, 105, {99, 79, 104}},
        {36, 106, {107, 102, 108, 111, 0, 109, 79, 78, 110, 113, 90}},
        {40, 66, {0, 81}},
        {43, 115, {79, 0, 78, 81, 100}},
    };
    ReportDefinitionMap byId;
    for (auto& d : StandardReportDefinitions())
        byId.emplace(d.ID, d);
    for (const auto& c : cases) {
        const auto& columns = byId.at(c.id).columns;
        ASSERT_FALSE(columns.empty()) << c.id;
        EXPECT_EQ(columns[0].fieldCode, c.key) << c.id;
        for (std::size_t i = 1; i < columns.size(); ++i) {
            const int code = columns[i].fieldCode;
            if (code == -1) continue;
            EXPECT_TRUE(c.kinds.contains(code)) << "report " << c.id << " column " << i << " code " << code;
        }
    }
}

TEST(ReportDefinitionsTest, SavedDefinitionRoundTrips) {
    TempDir dir;
    const auto path = dir / "ReportsDef.mdb";
    DatabaseSlot slot = OpenFresh(path);
    ReportDefinitionMap defs;
    ASSERT_TRUE(LoadReportDefinitions(slot, defs));
    GlobalReportsDefinition& d = defs.at(6);
    const GlobalReportsDefinition before = d;
    d.name = "Visitors' pages";
    d.title_short_screen = "Short";
    d.extra_title_screen = "Extra";
    d.excludeSpider = !d.excludeSpider;
    d.excludeHumans = !d.excludeHumans;
    d.excludeAbnormalVisits = !d.excludeAbnormalVisits;
    d.excl_spid_screen = "no spiders";
    d.incl_spid_screen = "with spiders";
    d.defSortCol = 4;
    d.HTMLFile = "p'ages.html";
    d.subtitle1_html = "T1";
    d.subtitle2_html = "T2";
    d.top_display = 55;
    d.subTop_display = 6;
    d.useColNumber = !d.useColNumber;
    d.max_number_displayed = 777;
    d.title = "not saved"; // position 4 is never written
    ASSERT_TRUE(SaveReportDefinition(slot, path, defs, 6));

    const auto back = LoadAll(path);
    const GlobalReportsDefinition& r = back.at(6);
    for (int n = 0; n < GlobalReportsDefinition::kColumnCount; ++n) {
        if (n == 4)
            EXPECT_EQ(r.ColumnText(n), before.ColumnText(n));
        else
            EXPECT_EQ(r.ColumnText(n), d.ColumnText(n)) << "position " << n;
    }
    EXPECT_EQ(back.at(7).ColumnText(1), defs.at(7).ColumnText(1));
}

TEST(ReportDefinitionsTest, NamesAreStoredAsWritten) {
    struct Case {
        std::string name;
        std::string stored;
    } cases[] = {
        {"", "'"}, // the stored form has always turned an empty name into one apostrophe
        {"O'Neil's pages", "O'Neil's pages"},
        {std::string(600, 'x'), std::string(499, 'x')},
    };
    TempDir dir;
    const auto path = dir / "ReportsDef.mdb";
    DatabaseSlot slot = OpenFresh(path);
    ReportDefinitionMap defs;
    ASSERT_TRUE(LoadReportDefinitions(slot, defs));
    for (const auto& c : cases) {
        defs.at(6).name = c.name;
        ASSERT_TRUE(SaveReportDefinition(slot, path, defs, 6));
        EXPECT_EQ(StoredOf(path, 6, "name"), c.stored) << c.name.size();
        EXPECT_EQ(defs.at(6).name, c.name) << "the definition keeps its text";
    }
    defs.at(6).HTMLFile.clear();
    ASSERT_TRUE(SaveReportDefinition(slot, path, defs, 6));
    EXPECT_EQ(StoredOf(path, 6, "HTMLFile"), "");
}

TEST(ReportDefinitionsTest, ReferrerSectionSharesItsExclusions) {
    TempDir dir;
    const auto path = dir / "ReportsDef.mdb";
    DatabaseSlot slot = OpenFresh(path);
    ReportDefinitionMap defs;
    ASSERT_TRUE(LoadReportDefinitions(slot, defs));
    ASSERT_TRUE(defs.at(18).RefererSection);
    ASSERT_TRUE(defs.at(39).RefererSection);
    ASSERT_FALSE(defs.at(6).RefererSection);
    const bool humans39 = defs.at(39).excludeHumans;
    const bool humans6 = defs.at(6).excludeHumans;
    defs.at(18).excludeHumans = true;
    ASSERT_TRUE(SaveReportDefinition(slot, path, defs, 18));
    for (const auto& [id, d] : defs) {
        const std::string stored = StoredOf(path, id, "excludeHumans");
        if (d.RefererSection && id != 39) {
            EXPECT_TRUE(d.excludeHumans) << id;
            EXPECT_EQ(stored, "TRUE") << id;
        }
    }
    EXPECT_EQ(defs.at(39).excludeHumans, humans39);
    EXPECT_EQ(StoredOf(path, 39, "excludeHumans"), humans39 ? "TRUE" : "FALSE");
    EXPECT_EQ(defs.at(6).excludeHumans, humans6);
    EXPECT_EQ(StoredOf(path, 6, "excludeHumans"), humans6 ? "TRUE" : "FALSE");
}

TEST(ReportDefinitionsTest, TreeCommandsStoreVisibility) {
    TempDir dir;
    const auto path = dir / "ReportsDef.mdb";
    DatabaseSlot slot = OpenFresh(path);
    ReportDefinitionMap defs;
    ASSERT_TRUE(LoadReportDefinitions(slot, defs));
    const int owner8 = defs.at(8).owner;
    DeactivateReport(defs.at(6));
    RemoveReport(defs.at(7));
    DeactivateReport(defs.at(8));
    ASSERT_TRUE(SaveReportOwnerDiscard(slot, path, defs));
    auto back = LoadAll(path);
    EXPECT_TRUE(back.at(6).IsOff());
    EXPECT_TRUE(back.at(7).IsOff());
    EXPECT_EQ(StoredOf(path, 7, "owner"), "-2");
    EXPECT_EQ(StoredOf(path, 7, "discard"), "TRUE");
    EXPECT_FALSE(back.at(5).IsOff());

    ReactivateReport(defs.at(7));
    ReactivateReport(defs.at(8));
    ASSERT_TRUE(SaveReportOwnerDiscard(slot, path, defs));
    back = LoadAll(path);
    EXPECT_EQ(StoredOf(path, 7, "discard"), "FALSE");
    EXPECT_EQ(StoredOf(path, 7, "owner"), "-2"); // the owner stays as it is
    EXPECT_TRUE(back.at(7).IsOff());
    EXPECT_FALSE(back.at(8).IsOff());
    EXPECT_EQ(back.at(8).owner, owner8);
}

TEST(ReportDefinitionsTest, OnlyTheFirstHundredRowsAndTheFirstOfAnIdAreRead) {
    TempDir dir;
    const auto path = dir / "ReportsDef.mdb";
    {
        DatabaseSlot slot = OpenFresh(path);
        slot->Execute("DELETE FROM [BasicDef]");
        slot->Execute("INSERT INTO [BasicDef] (ID, name, field_table) VALUES (1, 'first', '')");
        slot->Execute("INSERT INTO [BasicDef] (ID, name, field_table) VALUES (1, 'second', '')");
        for (int id = 2; id <= 119; ++id)
            slot->Execute("INSERT INTO [BasicDef] (ID, name, field_table) VALUES (?, 'r', '')", {id});
    }
    const auto defs = LoadAll(path);
    EXPECT_EQ(defs.size(), 99u); // 100 rows, two of them for id 1
    EXPECT_EQ(defs.at(1).name, "first");
    EXPECT_TRUE(defs.contains(99));
    EXPECT_FALSE(defs.contains(100));
}

// A project database as an older version made it: without the custom report 42 and its
// column table.
DatabaseSlot OpenWithoutCustomReport(const std::filesystem::path& path) {
    DatabaseSlot slot = OpenFresh(path);
    slot->Execute("DELETE FROM [BasicDef] WHERE ID = ?", {kCustomReportId});
    slot->Execute(std::string("DROP TABLE [") + kCustomReportFieldTable + "]");
    return slot;
}

// An older project database is completed in the database and in memory; the next load finds
// the definition stored.
TEST(ReportDefinitionsTest, AnOlderDatabaseIsCompletedWithTheStandardDefinitionsItLacks) {
    TempDir dir;
    ScriptedMessages messages;
    const auto path = dir / "ReportsDef.mdb";
    OpenWithoutCustomReport(path)->Execute("UPDATE [BasicDef] SET name = 'Mine' WHERE ID = 8");
    const auto completeAndRead = [&](std::vector<std::int32_t>& added) {
        DatabaseSlot slot;
        EXPECT_TRUE(OpenReportsDef(slot, path));
        ReportDefinitionMap defs;
        EXPECT_TRUE(LoadReportDefinitions(slot, defs));
        added = CompleteStandardDefinitions(*slot, defs);
        EXPECT_TRUE(LoadPercentFields(slot, defs));
        return defs;
    };
    std::vector<std::int32_t> added;
    const ReportDefinitionMap defs = completeAndRead(added);
    EXPECT_EQ(added, std::vector<std::int32_t>{kCustomReportId});
    ASSERT_TRUE(defs.contains(kCustomReportId));
    EXPECT_EQ(defs.at(kCustomReportId).FieldTableName(), kCustomReportFieldTable);
    EXPECT_FALSE(defs.at(kCustomReportId).columns.empty());
    EXPECT_EQ(defs.at(8).name, "Mine"); // the project's own definitions stay as they are
    EXPECT_EQ(StoredOf(path, kCustomReportId, "field_table"), kCustomReportFieldTable);
    const ReportDefinitionMap again = completeAndRead(added);
    EXPECT_TRUE(added.empty());
    EXPECT_EQ(again.size(), defs.size());
    EXPECT_TRUE(messages.shown().empty());
}

// Rows beyond the first hundred are not read but are the project's: none is added twice. A
// database that cannot be written still shows report 42, without columns to read.
TEST(ReportDefinitionsTest, CompletingAddsNoRowTwiceAndWritesNothingToAReadOnlyDatabase) {
    TempDir dir;
    ScriptedMessages messages;
    const auto path = dir / "ReportsDef.mdb";
    {
        DatabaseSlot slot = OpenWithoutCustomReport(path);
        slot->Execute("DELETE FROM [BasicDef]");
        slot->Execute("INSERT INTO [BasicDef] (ID, name, field_table) VALUES (?, 'Custom', '')",
                      {kCustomReportId});
        for (int id = 1000; id < 1100; ++id) // read first; report 42 comes after them
            slot->Execute("INSERT INTO [BasicDef] (ID, name, field_table) VALUES (?, 'r', '')", {id});
        slot->Execute("INSERT INTO [BasicDef] (ID, name, field_table) SELECT ID, name, field_table FROM "
                      "[BasicDef] WHERE ID = ?",
                      {kCustomReportId});
        slot->Execute("DELETE FROM [BasicDef] WHERE ID = ? AND rowid = (SELECT MIN(rowid) FROM [BasicDef] "
                      "WHERE ID = ?)",
                      {kCustomReportId, kCustomReportId});
    }
    DatabaseSlot slot;
    ASSERT_TRUE(OpenReportsDef(slot, path));
    ReportDefinitionMap defs;
    ASSERT_TRUE(LoadReportDefinitions(slot, defs));
    ASSERT_FALSE(defs.contains(kCustomReportId));
    const std::vector<std::int32_t> added = CompleteStandardDefinitions(*slot, defs);
    EXPECT_EQ(std::count(added.begin(), added.end(), kCustomReportId), 0);
    EXPECT_FALSE(defs.contains(kCustomReportId));
    EXPECT_FALSE(added.empty()); // the other standard definitions
    slot.reset();

    const auto readOnly = dir / "old" / "ReportsDef.mdb";
    OpenWithoutCustomReport(readOnly);
    test::SetWriteVersion(readOnly, 3);
    ASSERT_TRUE(OpenReportsDef(slot, readOnly));
    defs.clear();
    ASSERT_TRUE(LoadReportDefinitions(slot, defs));
    EXPECT_EQ(CompleteStandardDefinitions(*slot, defs), std::vector<std::int32_t>{kCustomReportId});
    EXPECT_FALSE(defs.at(kCustomReportId).HasFieldTable());
    EXPECT_TRUE(LoadPercentFields(slot, defs)); // no missing table to fail on
    EXPECT_EQ(StoredOf(readOnly, kCustomReportId, "name"), "<no row>");
    EXPECT_TRUE(messages.shown().empty());
}

TEST(ReportDefinitionsTest, FailedSaveKeepsTheStoredDefinition) {
    TempDir dir;
    const auto path = dir / "ReportsDef.mdb";
    DatabaseSlot slot = OpenFresh(path);
    // A statement that fails half-way through the save.
    slot->Execute("CREATE TRIGGER refuse BEFORE UPDATE OF HTMLFile ON BasicDef BEGIN "
                  "SELECT RAISE(ABORT, 'refused'); END");
    ReportDefinitionMap defs;
    ASSERT_TRUE(LoadReportDefinitions(slot, defs));
    const std::string oldName = defs.at(6).name;
    defs.at(6).name = "renamed";
    ScriptedMessages messages;
    EXPECT_TRUE(SaveReportDefinition(slot, path, defs, 6));
    EXPECT_EQ(messages.shown().size(), 1u);
    EXPECT_EQ(StoredOf(path, 6, "name"), oldName) << "rolled back";
    EXPECT_EQ(defs.at(6).name, "renamed");
}

TEST(ReportDefinitionsTest, LoadAndSaveFailures) {
    TempDir dir;
    const auto path = dir / "ReportsDef.mdb";
    ReportDefinitionMap defs;
    DatabaseSlot none;
    EXPECT_FALSE(SaveReportDefinition(none, path, defs, 6));
    EXPECT_FALSE(SaveReportOwnerDiscard(none, path, defs));

    {
        SettingsDatabase db;
        db.Open(path, true);
        db.Execute("CREATE TABLE [General] (id Long)");
    }
    ScriptedMessages messages;
    DatabaseSlot slot;
    ASSERT_TRUE(OpenReportsDef(slot, path));
    defs[5].name = "stale";
    EXPECT_FALSE(LoadReportDefinitions(slot, defs));
    EXPECT_EQ(slot, nullptr);
    EXPECT_TRUE(defs.empty());
    EXPECT_EQ(messages.shown().size(), 1u);
}

} // namespace
} // namespace quarn
