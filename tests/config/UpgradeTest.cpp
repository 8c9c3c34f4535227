#include <gtest/gtest.h>

#include "ConfFixture.h"
#include "ScriptedMessages.h"
#include "config/GeneralConfig.h"
#include "config/VersionTransition.h"

namespace quarn {
namespace {

using conftest::Query;

// The twelve template columns of [General] and, after them, the columns each later schema
// added, in the order the upgrades add them.
const std::vector<std::string> kTemplate = {
    "TimeOut Integer",      "DiscardQuery BIT",   "reserved2 Text(50)",          "lastLogDateFormat Integer",
    "cookieName Text(255)", "alphanumCookie BIT", "sessionCookieName Text(255)", "nbCommonWordsWSET Integer",
    "reserved8 Text(50)",   "reserved9 Text(50)", "reserved10 Text(50)",         "reserved11 Text(50)"};
const std::vector<std::string> kCurrentColumns = {
    "TimeOut",    "DiscardQuery",   "reserved2",         "lastLogDateFormat",
    "cookieName", "alphanumCookie", "sessionCookieName", "nbCommonWordsWSET",
    "reserved8",  "reserved9",      "reserved10",        "reserved11",
    "version",    "aliasmode",      "time_zone",         "sub_domain",
    "incUse"};

// A conf.mdb whose [General] stops after `later` of the added columns (0: no version column),
// with one row holding the given version text, or no row.
std::filesystem::path MakeOldConf(const test::TempDir& dir, int later, const char* version,
                                  bool withRow = true) {
    const std::vector<std::string> added = {"version Text(6)", "aliasmode Text(1)", "time_zone numeric",
                                            "sub_domain Text(1)", "incUse numeric"};
    const auto path = dir / "conf.mdb";
    SettingsDatabase db;
    db.Open(path, true);
    std::string create = "CREATE TABLE [General] (";
    for (size_t i = 0; i < kTemplate.size(); ++i)
        create += (i ? ", " : "") + kTemplate[i];
    for (int i = 0; i < later; ++i)
        create += ", " + added[static_cast<size_t>(i)];
    db.Execute(create + ")");
    if (withRow) {
        db.Execute("INSERT INTO [General] (TimeOut, lastLogDateFormat, cookieName, alphanumCookie, "
                   "sessionCookieName, nbCommonWordsWSET) VALUES (900, 32, 'uid', FALSE, 'sess', 3)");
        if (later >= 1) db.Execute("UPDATE [General] SET version = ?", {version});
        if (later >= 2) db.Execute("UPDATE [General] SET aliasmode = '1'");
        if (later >= 3) db.Execute("UPDATE [General] SET time_zone = -5");
        if (later >= 5) db.Execute("UPDATE [General] SET sub_domain = '0', incUse = 2");
    }
    return path;
}

// Each older schema, upgraded the way the start-up does it, ends with the current columns in
// the current order, version '1.64', and the values of the old row still in place; the new
// columns hold their initial values and the loader reads them in the same pass.
TEST(ConfUpgrade, EveryOlderSchemaReachesTheCurrentOne) {
    struct Case {
        int later;           // added columns the old file already has
        const char* version; // its version text
        int found;
        const char* aliasmode; // after the upgrade
        int timeZone;
    } cases[] = {
        {0, "", 100, "0", 0},                                // the template alone: no version column
        {1, "1.04", 104, "0", 0},                            // version only: aliasmode is added
        {2, "1.05", 105, "1", 0},                            // aliasmode kept, time_zone added
        {2, "1.40", 140, "1", 0}, {3, "1.45", 145, "1", -5}, // time_zone kept, sub_domain and incUse added
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        test::TempDir dir;
        test::ScriptedMessages msgs;
        const auto path = MakeOldConf(dir, c.later, c.version);
        SettingsDatabase db;
        db.Open(path);
        EXPECT_EQ(UpgradeConfGeneral(db), c.found);
        EXPECT_EQ(db.ColumnNames("General"), kCurrentColumns);
        ProgramSettings s;
        s.aliasMode = std::string(c.aliasmode) == "0"; // the opposite of what must be read
        LoadGeneralConfig(db, s);
        EXPECT_TRUE(msgs.shown().empty()) << msgs.shown().front().text;
        const auto row = Query(db, "SELECT version, aliasmode, sub_domain, incUse FROM [General]");
        ASSERT_EQ(row.size(), 1u);
        EXPECT_EQ(row[0],
                  (std::vector<std::string>{"1.64", c.aliasmode, "0", c.later >= 5 ? "2" : "0.000000e+00"}));
        EXPECT_EQ(s.visitTimeOut, 900);
        EXPECT_EQ(s.lastLogDateFormat, 32);
        EXPECT_EQ(s.identityCookieName, "uid");
        EXPECT_FALSE(s.alphanumCookie);
        EXPECT_EQ(s.sessionCookieName, "sess");
        EXPECT_EQ(s.nbCommonWords, 3);
        EXPECT_EQ(s.aliasMode, std::string(c.aliasmode) == "1");
        EXPECT_EQ(s.timeZone, c.timeZone);
        EXPECT_EQ(s.useCounter, 0);
    }
}

TEST(ConfUpgrade, TheCurrentOrALaterVersionWritesNothing) {
    for (const char* version : {"1.64", "2.00"}) {
        test::TempDir dir;
        test::ScriptedMessages msgs;
        const auto path = MakeOldConf(dir, 5, version);
        SettingsDatabase db;
        db.Open(path);
        const auto before = Query(db, "SELECT * FROM [General]");
        EXPECT_EQ(UpgradeConfGeneral(db), version == std::string("1.64") ? 164 : 200);
        EXPECT_EQ(Query(db, "SELECT * FROM [General]"), before);
        EXPECT_EQ(db.ColumnNames("General"), kCurrentColumns);
        EXPECT_TRUE(msgs.shown().empty());
    }
}

// Without a row the version reads 0: every addition is tried, those whose column exists fail
// with the description and the statement boxes, and the table is otherwise left as it was.
TEST(ConfUpgrade, ATableWithoutRowsReadsVersionZeroAndKeepsItsColumns) {
    test::TempDir dir;
    test::ScriptedMessages msgs;
    const auto path = MakeOldConf(dir, 5, "", false);
    SettingsDatabase db;
    db.Open(path);
    EXPECT_EQ(UpgradeConfGeneral(db), 0);
    EXPECT_EQ(db.ColumnNames("General"), kCurrentColumns);
    EXPECT_TRUE(Query(db, "SELECT * FROM [General]").empty());
    ASSERT_EQ(msgs.shown().size(), 6u) << "three failed additions, two boxes each";
    EXPECT_TRUE(msgs.Saw("ALTER TABLE [General] ADD COLUMN aliasmode"));
    EXPECT_TRUE(msgs.Saw("ALTER TABLE [General] ADD COLUMN time_zone"));
    EXPECT_TRUE(msgs.Saw("ALTER TABLE [General] ADD COLUMN sub_domain"));
    ProgramSettings s;
    s.visitTimeOut = 1234;
    LoadGeneralConfig(db, s);
    EXPECT_EQ(s.visitTimeOut, 1234) << "no row: nothing read";
}

TEST(ConfUpgrade, VersionTextsReadAsWholeHundredths) {
    struct Case {
        const char16_t* text;
        int version;
    } cases[] = {{u"1.64", 164}, {u"1.05", 105}, {u"1.04", 104}, {u"1.4", 140},   {u"2.00", 200},
                 {u"", 0},       {u"NULL", 0},   {u"abc", 0},    {u" 1.46x", 146}};
    for (const Case& c : cases)
        EXPECT_EQ(CVersionTransition::VersionFromText(c.text), c.version);
}

TEST(ConfUpgrade, FilterScopeIsAddedToAProjectGeneral) {
    test::TempDir dir;
    SettingsDatabase db;
    db.Open(dir / "ReportsDef.mdb", true);
    db.Execute("CREATE TABLE [General] (id Integer)");
    db.Execute("INSERT INTO [General] VALUES (1)");
    CVersionTransition().AddFilterScope(db);
    EXPECT_EQ(Query(db, "SELECT * FROM [General]"), (conftest::Rows{{"1", "0"}}));
    EXPECT_EQ(db.ColumnNames("General"), (std::vector<std::string>{"id", "filter_scope"}));
}

} // namespace
} // namespace quarn
