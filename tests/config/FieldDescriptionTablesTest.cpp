#include "config/FieldDescriptionTables.h"

#include <gtest/gtest.h>

#include "ProjectDatabaseFixture.h"
#include "ScriptedMessages.h"
#include "TempDir.h"
#include "config/ReportDefinitions.h"
#include "config/StandardReports.h"
#include "store/ReportFieldCode.h"

namespace quarn {
namespace {

using test::OpenFresh;
using test::ScriptedMessages;
using test::TempDir;

std::vector<FieldReportsDefinition> ReadBack(DatabaseSlot& slot, const std::string& table) {
    ReportDefinitionMap defs;
    defs[1].ID = 1;
    defs[1].text_col20 = table;
    EXPECT_TRUE(LoadPercentFields(slot, defs));
    return defs[1].columns;
}

TEST(FieldDescriptionTablesTest, EveryCatalogueColumnReloadsAsItself) {
    // Every plain code the catalogue names, goal columns and percentage columns.
    std::vector<FieldReportsDefinition> columns;
    for (int code = 0; code <= 251; ++code) {
        std::string name, type;
        std::int32_t width = 0;
        GetFieldSqlType(code, name, type, width);
        if (!name.empty()) columns.emplace_back(code, "c" + std::to_string(code));
    }
    ASSERT_FALSE(columns.empty());
    columns.emplace_back(0x200C, "goal");
    columns.emplace_back(0x600C, "cumulated goal");
    columns.emplace_back(-1, "%", true, false);
    columns.emplace_back(-1, "% row", false, true);

    TempDir dir;
    const auto path = dir / "ReportsDef.mdb";
    DatabaseSlot slot = OpenFresh(path);
    slot->Execute("CREATE TABLE T_TEST (ID Long, FIELD_NAME Text(50), FIELD_DESCR Text(255))");
    ASSERT_TRUE(WriteFieldDescriptions(slot, path, "T_TEST", columns));
    const auto back = ReadBack(slot, "T_TEST");
    ASSERT_EQ(back.size(), columns.size());
    for (std::size_t i = 0; i < columns.size(); ++i) {
        EXPECT_EQ(back[i].fieldCode, columns[i].fieldCode) << columns[i].caption;
        EXPECT_EQ(back[i].percentVert, columns[i].percentVert) << columns[i].caption;
        EXPECT_EQ(back[i].percentHoriz, columns[i].percentHoriz) << columns[i].caption;
    }
}

TEST(FieldDescriptionTablesTest, StoredKindNames) {
    struct Case {
        FieldReportsDefinition column;
        const char* kind;
    } cases[] = {
        {{-1, "", false, true}, "PERCENT_HORIZ"},
        {{-1, "", true, false}, "PERCENT_VERT"},
        {{-1, "", false, false}, "PERCENT_VERT"},
        {{0x200C, ""}, "ACTION_12"},
        {{0x600C, ""}, "ACTIONCUMUL_12"},
        {{82, ""}, "HOUR"},
        {{64, ""}, "CODE_64"}, // F_FREQUENCY has no kind name of its own
        {{65, ""}, "CODE_65"}, // F_PERCENT neither
    };
    for (const auto& c : cases)
        EXPECT_EQ(ColumnKindName(c.column), c.kind) << c.column.fieldCode;
    struct Read {
        const char* kind;
        int code;
    } reads[] = {
        {"CODE_64", 64}, {"CODE_", 0}, {"CODE_6x", 0}, {"ACTION_12", 0x200C}, {"ACTION_", 0}, {"", 0},
    };
    for (const auto& r : reads)
        EXPECT_EQ(StoredKindToCode(r.kind), r.code) << r.kind;
}

TEST(FieldDescriptionTablesTest, CaptionsBreakFromTheSecondColumnOn) {
    TempDir dir;
    const auto path = dir / "ReportsDef.mdb";
    DatabaseSlot slot = OpenFresh(path);
    slot->Execute("CREATE TABLE T_TEST (ID Long, FIELD_NAME Text(50), FIELD_DESCR Text(255))");
    const std::vector<FieldReportsDefinition> columns = {
        {2, "Requested\\nPage Name"}, {79, "Number of Hits"}, {81, "Visits"}, {78, "Visitor's Kb"}};
    ASSERT_TRUE(WriteFieldDescriptions(slot, path, "T_TEST", columns));
    const auto back = ReadBack(slot, "T_TEST");
    ASSERT_EQ(back.size(), 4u);
    EXPECT_EQ(back[0].caption, "RequestedPage Name"); // the mark is taken out, nothing put back
    EXPECT_EQ(back[1].caption, "Number \\nof Hits");
    EXPECT_EQ(back[2].caption, "Visits");          // 11 characters or fewer stay whole
    EXPECT_EQ(back[3].caption, "Visitor's \\nKb"); // apostrophes are stored as typed
    SettingsDatabase check;
    check.Open(path);
    DbRecordset rs(check, "SELECT ID FROM T_TEST");
    for (int id = 1; !rs.IsEOF(); rs.MoveNext(), ++id)
        EXPECT_EQ(rs.Int(0), id);
}

TEST(FieldDescriptionTablesTest, ReportsWithoutTableKeepNoColumns) {
    TempDir dir;
    DatabaseSlot slot = OpenFresh(dir / "ReportsDef.mdb");
    ReportDefinitionMap defs;
    for (const char* name : {"", "NULL", "F_50", "t_lower"}) {
        defs.clear();
        defs[1].text_col20 = name;
        EXPECT_TRUE(LoadPercentFields(slot, defs)) << name;
        EXPECT_TRUE(defs[1].columns.empty()) << name;
    }
}

TEST(FieldDescriptionTablesTest, MissingOrUnsafeTableEndsTheLoad) {
    for (const char* name : {"T_MISSING", "T_F1]; DROP TABLE [General"}) {
        TempDir dir;
        const auto path = dir / "ReportsDef.mdb";
        DatabaseSlot slot = OpenFresh(path);
        ReportDefinitionMap defs;
        defs[1].text_col20 = "T_F1";
        defs[2].text_col20 = name;
        ScriptedMessages messages;
        EXPECT_FALSE(LoadPercentFields(slot, defs)) << name;
        EXPECT_EQ(slot, nullptr);
        EXPECT_EQ(messages.shown().size(), 1u);
        EXPECT_FALSE(defs[1].columns.empty()) << "read before the failure";
        EXPECT_EQ(test::Columns(path, "General").size(), test::GeneralColumns().size());
    }
}

TEST(FieldDescriptionTablesTest, RewriteOfMissingTableWritesNothing) {
    TempDir dir;
    const auto path = dir / "ReportsDef.mdb";
    DatabaseSlot slot = OpenFresh(path);
    ScriptedMessages messages;
    EXPECT_TRUE(WriteFieldDescriptions(slot, path, "T_MISSING", {{2, "Page"}}));
    EXPECT_EQ(messages.shown().size(), 1u);
    SettingsDatabase check;
    check.Open(path);
    EXPECT_FALSE(check.TableExists("T_MISSING"));

    DatabaseSlot none;
    EXPECT_FALSE(WriteFieldDescriptions(none, path, "T_F1", {{2, "Page"}}));
}

TEST(FieldDescriptionTablesTest, RewriteReplacesEveryRow) {
    TempDir dir;
    const auto path = dir / "ReportsDef.mdb";
    DatabaseSlot slot = OpenFresh(path);
    ASSERT_TRUE(
        WriteFieldDescriptions(slot, path, kCustomReportFieldTable, {{134, "Detail"}, {81, "Visits"}}));
    ASSERT_TRUE(WriteFieldDescriptions(slot, path, kCustomReportFieldTable, {{82, "Hour"}}));
    const auto back = ReadBack(slot, kCustomReportFieldTable);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].fieldCode, 82);
}

} // namespace
} // namespace quarn
