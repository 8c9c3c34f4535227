#include <gtest/gtest.h>

#include "ProjectDatabaseFixture.h"
#include "ScriptedMessages.h"
#include "TempDir.h"
#include "app/CDaoViewDoc.h"
#include "util/SiteContext.h"
#include "visitors/ZoneManager.h"

namespace quarn {
namespace {

using test::ScriptedMessages;
using test::TempDir;

class NamedZones final : public ZoneManager {
  public:
    explicit NamedZones(std::initializer_list<const char*> names) {
        for (const char* n : names)
            names_.emplace(n, "");
    }
    const std::string& FindZone(std::string_view, bool, int) const override { return Unresolved(); }
    const std::string& FindZoneByNumber(std::uint32_t) const override { return Unresolved(); }
    std::size_t EntryCount() const override { return names_.size(); }
};

TEST(CDaoViewDocProjectTest, OpeningAProjectCreatesAndReadsItsDatabase) {
    TempDir data;
    ScriptedMessages messages;
    CDaoViewDoc doc(data.path());
    doc.SetProjectName(u"shop");
    doc.Settings().identityCookieName = "uid";
    ASSERT_TRUE(doc.LoadProjectDatabase());
    EXPECT_EQ(doc.projectDatabasePath, data / "Projects/shop/ReportsDef.mdb");
    EXPECT_TRUE(std::filesystem::exists(doc.projectDatabasePath));
    EXPECT_TRUE(doc.project.reportDefinitions.contains(42));
    EXPECT_FALSE(doc.project.reportDefinitions.at(6).columns.empty());
    EXPECT_TRUE(doc.reportHtmlFiles.contains(doc.project.reportDefinitions.at(6).HTMLFile));
    EXPECT_EQ(CurrentSite().queryPolicy, kDiscardQueries);
    ASSERT_NE(doc.Database(), nullptr);
    EXPECT_FALSE(doc.Database()->IsOpen());
    EXPECT_TRUE(messages.shown().empty());
}

TEST(CDaoViewDocProjectTest, ProjectSavesNeverWriteIntoConfMdb) {
    TempDir data;
    CDaoViewDoc doc(data.path());
    ASSERT_TRUE(doc.LoadProjectDatabase());
    // The document's object is open on another database, as after a program-wide save.
    SettingsDatabase other;
    other.Open(data / "other.mdb", true);
    other.Execute("CREATE TABLE [General] (id Long, clickpath Text(1), iDiscardQueries Text(1))");
    other.Execute("INSERT INTO [General] VALUES (1, '1', '1')");
    other.Close();
    doc.Database()->Open(data / "other.mdb");

    doc.SaveClickPathMode(false);
    doc.SaveDiscardQueries(kKeepQueries);
    EXPECT_EQ(test::StoredText(data / "other.mdb", "General", "clickpath"), "1");
    EXPECT_EQ(test::StoredText(doc.projectDatabasePath, "General", "clickpath"), "0");
    EXPECT_EQ(test::StoredText(doc.projectDatabasePath, "General", "iDiscardQueries"), "0");
    EXPECT_EQ(CurrentSite().queryPolicy, kKeepQueries);

    doc.project.general.cookieName = "visitor";
    EXPECT_TRUE(doc.SaveCookieSettings(true));
    EXPECT_EQ(test::StoredText(doc.projectDatabasePath, "General", "cookieName"), "visitor");
}

TEST(CDaoViewDocProjectTest, FtpPasswordIsKeptPerProjectOutsideTheDatabase) {
    TempDir data;
    ScriptedMessages messages;
    CDaoViewDoc doc(data.path());
    doc.SetProjectName(u"shop");
    ASSERT_TRUE(doc.LoadProjectDatabase());
    doc.project.ftp.remoteSite = u"ftp.example.com";
    doc.project.ftp.password = u"Pw-Of-Shop-77";
    ASSERT_TRUE(doc.SaveFtpParams()); // no keyring installed: session only, said once
    EXPECT_TRUE(messages.Saw(kNoKeyringMessage));
    doc.project.ftp = {};
    ASSERT_TRUE(doc.LoadFtpParams());
    EXPECT_EQ(doc.project.ftp.password, u"Pw-Of-Shop-77");
    doc.Database()->Close();
    EXPECT_EQ(test::ReadFileBytes(doc.projectDatabasePath).find("Pw-Of-Shop-77"), std::string::npos);
}

TEST(CDaoViewDocProjectTest, ZoneNameKindsInLookupOrder) {
    TempDir data;
    CDaoViewDoc doc(data.path());
    NamedZones countries{"FRANCE", "SHARED"};
    NamedZones custom{"Office", "SHARED"};
    NamedZones predef{"Intranet"};
    doc.countryManager = &countries;
    doc.customZoneManager = &custom;
    doc.predefZoneManager = &predef;
    doc.Config().countryGroups["Europe"] = {u"FRANCE"};
    struct Case {
        const char* name;
        int16_t kind;
    } cases[] = {
        {"FRANCE", static_cast<int16_t>(kZoneKindCountry)},
        {"SHARED", static_cast<int16_t>(kZoneKindCountry)},
        {"Office", kZoneKindCustomZone},
        {"Europe", kZoneKindCountryGroup},
        {"Intranet", kZoneKindPredefinedZone},
        {"france", static_cast<int16_t>(kZoneKindUnknown)},
        {"", static_cast<int16_t>(kZoneKindUnknown)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(doc.GetZoneNameKind(c.name), c.kind) << c.name;
}

} // namespace
} // namespace quarn
