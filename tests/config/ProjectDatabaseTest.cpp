#include "config/ProjectDatabase.h"

#include <gtest/gtest.h>

#include "ProjectDatabaseFixture.h"
#include "ScriptedMessages.h"
#include "TempDir.h"

namespace quarn {
namespace {

using test::Columns;
using test::OpenFresh;
using test::ScriptedMessages;
using test::StoredText;
using test::TempDir;
using test::WriteOldGeneral;

ProjectSettings Load(const std::filesystem::path& path, bool* ok = nullptr) {
    DatabaseSlot slot;
    OpenReportsDef(slot, path);
    ProjectSettings s;
    const bool r = LoadProjectGeneral(slot, s);
    if (ok) *ok = r;
    return s;
}

TEST(ProjectDatabaseTest, LocationFollowsTheProjectName) {
    const std::filesystem::path data = "/data";
    EXPECT_EQ(ProjectDatabasePath(data, "default"), data / "default" / "ReportsDef.mdb");
    EXPECT_EQ(ProjectDatabasePath(data, "Default"), data / "Projects" / "Default" / "ReportsDef.mdb");
    EXPECT_EQ(ProjectDatabasePath(data, "shop.db"), data / "Projects" / "shop.db" / "ReportsDef.mdb");
}

TEST(ProjectDatabaseTest, MissingDatabaseIsCreatedAtTheCurrentSchema) {
    TempDir dir;
    const auto path = dir / "Projects/site/ReportsDef.mdb";
    ScriptedMessages messages;
    DatabaseSlot slot;
    ASSERT_TRUE(OpenReportsDef(slot, path));
    ASSERT_TRUE(std::filesystem::exists(path));
    EXPECT_FALSE(std::filesystem::exists(path.string() + ".new"));
    EXPECT_EQ(Columns(path, "General"), test::GeneralColumns());
    ProjectSettings s;
    ASSERT_TRUE(LoadProjectGeneral(slot, s));
    EXPECT_TRUE(s.clickPath);
    EXPECT_EQ(s.discardQueries, kDiscardQueries);
    EXPECT_FALSE(s.subDomain);
    EXPECT_EQ(s.cookieName, "");
    EXPECT_EQ(s.sessionCookieName, "NULL"); // no session cookie, as conf.mdb has it
    EXPECT_TRUE(s.alphanumCookie);
    EXPECT_TRUE(messages.shown().empty());
}

TEST(ProjectDatabaseTest, DamagedDatabaseGivesAMessageAndStaysAsItWas) {
    TempDir dir;
    const std::string garbage = "this is no database, only some text\n";
    const auto path = dir.Write("ReportsDef.mdb", garbage);
    ScriptedMessages messages;
    DatabaseSlot slot;
    ProjectSettings s;
    if (OpenReportsDef(slot, path)) EXPECT_FALSE(LoadProjectGeneral(slot, s));
    EXPECT_EQ(slot, nullptr);
    EXPECT_FALSE(messages.shown().empty());
    EXPECT_EQ(test::ReadFileBytes(path), garbage);

    // A project folder that cannot be made: a file stands where the folder should be.
    const auto blocked = dir.Write("Projects", "x") / "site" / "ReportsDef.mdb";
    messages.Clear();
    EXPECT_FALSE(OpenReportsDef(slot, blocked));
    EXPECT_FALSE(messages.shown().empty());
}

TEST(ProjectDatabaseTest, GeneralRowRoundTripsThroughItsSavers) {
    TempDir dir;
    const auto path = dir / "ReportsDef.mdb";
    DatabaseSlot slot = OpenFresh(path);
    ProjectSettings s;
    ASSERT_TRUE(LoadProjectGeneral(slot, s));

    s.cookieName = "visitor's id"; // quotes are bound, never pasted into the statement
    s.sessionCookieName = "NULL";
    s.alphanumCookie = true;
    s.specCookMode = 3;
    s.specCookField1 = "__utma";
    s.specCookField2 = 2;
    s.unicode = true;
    s.arabic = true;
    ASSERT_TRUE(SaveCookieSettings(slot, path, s, true));
    SaveClickPathMode(slot, path, s, false);
    SaveDiscardQueries(slot, path, s, kKeepListedQueries);
    SaveTrackingFile(slot, path, s, "/track.gif?a='b'");
    VirtualHostMap hosts;
    SaveSubDomain(slot, path, s, true, hosts);
    EXPECT_TRUE(s.trackExitClicks);

    ProjectSettings r = Load(path);
    EXPECT_EQ(r.cookieName, "visitor's id");
    EXPECT_EQ(r.sessionCookieName, "NULL"); // only the identity cookie reads "NULL" as empty
    EXPECT_TRUE(r.alphanumCookie);
    EXPECT_EQ(r.specCookMode, 3);
    EXPECT_EQ(r.specCookField1, "__utma");
    EXPECT_EQ(r.specCookField2, 2);
    EXPECT_TRUE(r.unicode);
    EXPECT_TRUE(r.arabic);
    EXPECT_FALSE(r.clickPath);
    EXPECT_EQ(r.discardQueries, kKeepListedQueries);
    EXPECT_EQ(r.trackingFile, "/track.gif?a='b'");
    EXPECT_TRUE(r.trackExitClicks);
    EXPECT_TRUE(r.subDomain);
}

TEST(ProjectDatabaseTest, StoredTextsReadAsTheirSettings) {
    struct Case {
        int position;
        std::string text;
        int expected; // the setting as a number (switches 0/1)
    } cases[] = {
        // Switches: off only for exactly "0".
        {4, "0", 0},
        {4, "1", 1},
        {4, "", 1},
        {4, "NULL", 1},
        {4, "no", 1},
        // The query policy as the scan reads it: 0 keep, 1 discard, 2/3 by the lists; a text
        // that is no policy reads as the value a new column gets (1).
        {16, "0", kKeepQueries},
        {16, "1", kDiscardQueries},
        {16, "2", kDiscardListedQueries},
        {16, "3", kKeepListedQueries},
        {16, "7", kDiscardQueries},
        {16, "x", kDiscardQueries},
        {16, "", kDiscardQueries},
        // Numbers out of their range read as their default.
        {9, "1", 1},
        {9, "5", 0},
        {9, "abc", 0},
        {11, "3", 3},
        {11, "12", 0},
        {11, "-1", 0},
        {13, "42", 42},
        {13, "x", 0},
    };
    for (const auto& c : cases) {
        TempDir dir;
        const auto path = dir / "ReportsDef.mdb";
        std::vector<std::string> row = {"1", "0", "", "",  "1", "c", "0", "s", "", "0",
                                        "0", "0", "", "0", "0", "0", "1", "",  "0"};
        row[c.position] = c.text;
        WriteOldGeneral(path, row);
        ProjectSettings s = Load(path);
        int got = 0;
        switch (c.position) {
        case 4:
            got = s.clickPath;
            break;
        case 9:
            got = s.filterScope;
            break;
        case 11:
            got = s.specCookMode;
            break;
        case 13:
            got = s.specCookField2;
            break;
        case 16:
            got = s.discardQueries;
            break;
        }
        EXPECT_EQ(got, c.expected) << "position " << c.position << " text '" << c.text << "'";
    }
}

TEST(ProjectDatabaseTest, IdentityCookieNullReadsEmpty) {
    TempDir dir;
    const auto path = dir / "ReportsDef.mdb";
    WriteOldGeneral(path, {"1", "7", "", "", "1", "NULL", "1", "NULL", "", "0", "0", "0", "", "0", "0", "0",
                           "1", "", "0"});
    ProjectSettings s = Load(path);
    EXPECT_EQ(s.cookieName, "");
    EXPECT_EQ(s.sessionCookieName, "NULL");
    EXPECT_EQ(s.configDefinitions.value0, 1);
    EXPECT_EQ(s.configDefinitions.value1, 2); // any number but 0 and 1
}

// An older project database: [General] ends before filter_scope.
TEST(ProjectDatabaseTest, OldRowGainsEveryLaterColumnInOneLoad) {
    TempDir dir;
    const auto path = dir / "ReportsDef.mdb";
    WriteOldGeneral(path, {"1", "0", "", "", "0", "uid", "1", "sess", ""});
    ScriptedMessages messages;
    bool ok = false;
    ProjectSettings s = Load(path, &ok);
    ASSERT_TRUE(ok);
    EXPECT_TRUE(messages.shown().empty());
    EXPECT_FALSE(s.clickPath);
    EXPECT_EQ(s.cookieName, "uid");
    EXPECT_TRUE(s.alphanumCookie);
    EXPECT_EQ(s.sessionCookieName, "sess");
    EXPECT_EQ(s.discardQueries, kDiscardQueries);
    EXPECT_EQ(Columns(path, "General"), test::GeneralColumns());

    struct Stored {
        const char* column;
        const char* text;
    } stored[] = {
        {"filter_scope", "NULL"}, {"b_unicode", "0"},  {"is_arabic", "0"},
        {"spec_cook_mode", "0"},  {"filter_or", "0"},  {"iDiscardQueries", "1"},
        {"tracking_file", ""},    {"sub_domain", "0"}, {"cookieName", "uid"},
    };
    for (const auto& c : stored)
        EXPECT_EQ(StoredText(path, "General", c.column), c.text) << c.column;

    ProjectSettings again = Load(path, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(again.filterScope, 0);
    EXPECT_TRUE(messages.shown().empty());
}

TEST(ProjectDatabaseTest, EarlyColumnsArriveOneStepPerLoad) {
    TempDir dir;
    const auto path = dir / "ReportsDef.mdb";
    WriteOldGeneral(path, {"1", "0", "", ""});
    ScriptedMessages messages;
    DatabaseSlot slot;
    OpenReportsDef(slot, path);
    ProjectSettings s;
    s.clickPath = true;
    s.cookieName = "program-wide";
    ASSERT_TRUE(LoadProjectGeneral(slot, s));
    EXPECT_EQ(Columns(path, "General").size(), 5u);
    EXPECT_EQ(StoredText(path, "General", "clickpath"), "1");

    ASSERT_TRUE(LoadProjectGeneral(slot, s)); // position 5: the cookie columns
    EXPECT_EQ(Columns(path, "General").size(), 8u);
    EXPECT_TRUE(messages.shown().empty()) << "the cookie columns are written without a failing statement";
    EXPECT_EQ(StoredText(path, "General", "cookieName"), "program-wide");
    EXPECT_FALSE(LoadProjectGeneral(slot, s)); // position 8 is the template's: no group
    EXPECT_FALSE(messages.shown().empty());
    EXPECT_EQ(slot, nullptr);
}

TEST(ProjectDatabaseTest, RowWithoutTemplateColumnEightFailsTheLoad) {
    TempDir dir;
    const auto path = dir / "ReportsDef.mdb";
    WriteOldGeneral(path, {"1", "0", "", "", "1", "c", "0", "s"});
    ScriptedMessages messages;
    DatabaseSlot slot;
    OpenReportsDef(slot, path);
    ProjectSettings s;
    EXPECT_FALSE(LoadProjectGeneral(slot, s));
    EXPECT_EQ(slot, nullptr);
    EXPECT_EQ(messages.shown().size(), 1u);
}

TEST(ProjectDatabaseTest, FailedUpgradeLeavesTheRowAsItWasAndOpenable) {
    TempDir dir;
    const auto path = dir / "ReportsDef.mdb";
    // Position 8 of this template carries a name that a later group adds again: the upgrade
    // fails part-way.
    std::vector<std::string> names = test::GeneralColumns();
    names[8] = "b_unicode";
    WriteOldGeneral(path, {"1", "0", "", "", "1", "c", "0", "s", ""}, names);
    ScriptedMessages messages;
    for (int attempt = 0; attempt < 2; ++attempt) {
        bool ok = false;
        ProjectSettings s = Load(path, &ok);
        EXPECT_TRUE(ok);
        EXPECT_EQ(s.cookieName, "c");
        EXPECT_EQ(Columns(path, "General").size(), 9u) << "rolled back";
    }
    // Each attempt shows the error and the failed statement.
    ASSERT_EQ(messages.shown().size(), 4u);
    EXPECT_NE(messages.shown()[1].text.find("b_unicode"), std::string::npos);
}

TEST(ProjectDatabaseTest, SaveWithoutDatabaseObjectUsesOneForTheSaveOnly) {
    TempDir dir;
    const auto path = dir / "ReportsDef.mdb";
    EnsureProjectDatabase(path);
    DatabaseSlot none;
    ProjectSettings s;
    SaveClickPathMode(none, path, s, false);
    EXPECT_EQ(none, nullptr);
    EXPECT_FALSE(s.clickPath);
    EXPECT_EQ(StoredText(path, "General", "clickpath"), "0");
    EXPECT_FALSE(SaveCookieSettings(none, path, s, true));
}

TEST(ProjectDatabaseTest, SubDomainOffEmptiesTheVirtualHosts) {
    TempDir dir;
    const auto path = dir / "ReportsDef.mdb";
    DatabaseSlot slot = OpenFresh(path);
    slot->Execute("INSERT INTO list_vhosts VALUES ('a.example', '/a')"); // the template holds the table
    ProjectSettings s;
    VirtualHostMap hosts = {{"a.example", "/a"}};
    SaveSubDomain(slot, path, s, true, hosts);
    EXPECT_EQ(hosts.size(), 1u);
    EXPECT_EQ(StoredText(path, "list_vhosts", "vhost"), "a.example");
    SaveSubDomain(slot, path, s, false, hosts);
    EXPECT_TRUE(hosts.empty());
    EXPECT_FALSE(s.subDomain);
    EXPECT_EQ(StoredText(path, "list_vhosts", "vhost"), "<no row>");
    EXPECT_EQ(StoredText(path, "General", "sub_domain"), "0");

    const auto other = dir / "other.mdb";
    EnsureProjectDatabase(other);
    SaveSubDomainTo(other, s, true, hosts);
    EXPECT_EQ(StoredText(other, "General", "sub_domain"), "1");
    EXPECT_TRUE(s.subDomain);
}

TEST(ProjectDatabaseTest, StartUpUpgradeByConfigurationVersion) {
    struct Case {
        int version;
        bool result;
        bool spider39;
        bool filterScopeAdded;
    } cases[] = {
        {162, false, false, false},
        {150, false, true, false},
        {110, true, true, true},
    };
    for (const auto& c : cases) {
        TempDir dir;
        const auto path = dir / "ReportsDef.mdb";
        {
            SettingsDatabase db;
            db.Open(path, true);
            db.Execute(
                "CREATE TABLE [General] (id Long, a Text(1), b Text(1), c Text(1), clickpath Text(1))");
            db.Execute("INSERT INTO [General] VALUES (1, '0', '', '', '1')");
            db.Execute("CREATE TABLE [BasicDef] (ID Long, excludeSpider YesNo)");
            db.Execute("INSERT INTO [BasicDef] VALUES (39, 0), (40, 0)");
        }
        DatabaseSlot slot;
        EXPECT_EQ(UpgradeProjectDatabase(slot, path, c.version), c.result) << c.version;
        SettingsDatabase db;
        db.Open(path);
        DbRecordset rs(db, "SELECT ID, excludeSpider FROM [BasicDef] ORDER BY ID");
        EXPECT_EQ(rs.Text(1), c.spider39 ? u"TRUE" : u"FALSE") << c.version;
        rs.MoveNext();
        EXPECT_EQ(rs.Text(1), u"FALSE") << "only report 39";
        const auto cols = db.ColumnNames("General");
        EXPECT_EQ(cols.back() == "filter_scope", c.filterScopeAdded) << c.version;
        if (c.filterScopeAdded) {
            EXPECT_NE(slot, nullptr);
            EXPECT_FALSE(slot->IsOpen());
        }
    }
}

} // namespace
} // namespace quarn
