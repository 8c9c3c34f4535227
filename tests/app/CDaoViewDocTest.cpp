#include <gtest/gtest.h>

#include <cstdlib>

#include "ScriptedMessages.h"
#include "TempDir.h"
#include "app/CDaoViewDoc.h"
#include "clickpath/WebServices.h"
#include "config/ConfSchema.h"
#include "config/ProjectDatabase.h"
#include "config/WebServiceAddresses.h"
#include "platform/Ansi.h"
#include "util/FileTypeClassifier.h"
#include "util/SiteContext.h"

namespace quarn {
namespace {

std::vector<std::string> Lines(const std::filesystem::path& p) {
    std::vector<std::string> out;
    std::string all = test::ReadFileBytes(p), line;
    for (char c : all) {
        if (c == '\n') {
            out.push_back(line);
            line.clear();
        } else {
            line += c;
        }
    }
    if (!line.empty()) out.push_back(line);
    return out;
}

TEST(CDaoViewDoc, DefaultPageNamesSetTheSiteDefaultPage) {
    struct Case {
        const char* name;
        const char* sitePage;
    } cases[] = {{"default.asp", ""},         {"Default.ASPX", ""},           {"INDEX.HTML", ""},
                 {"index.htm", ""},           {"home.php", "/home.php"},      {"/start.html", "/start.html"},
                 {"index.php", "/index.php"}, {"index.html5", "/index.html5"}};
    test::TempDir dir;
    CDaoViewDoc doc(dir.path());
    for (const Case& c : cases) {
        doc.SetDefaultPageNames(c.name);
        EXPECT_EQ(CurrentSite().siteDefaultPage, c.sitePage) << c.name;
        EXPECT_EQ(doc.GetMainPage(), c.name);
    }
    doc.SetDefaultPageNames("");
    EXPECT_EQ(CurrentSite().siteDefaultPage, "/index.html5") << "an empty name changes nothing";
    EXPECT_EQ(doc.GetMainPage(), "index.html5");
}

TEST(CDaoViewDoc, CumulativeDateRangeAcceptsOnlyLogsAfterTheStoredTimes) {
    struct Case {
        int mode;
        const char* repInfo; // null: no file
        int32_t firstRecord;
        bool accepted;
        int32_t storedFirst, storedLast;
    } cases[] = {
        {0, "1\nsite\n\n1000\n2000\nindex.html\n", 500, true, 0, 0}, // not cumulative
        {1, nullptr, 500, true, 0, 0},
        {1, "1\nsite\n\n1000\n2000\nindex.html\n", 2500, true, 1000, 2000},
        {2, "2\nsite\n\n1000\n2000\nindex.html\n", 2000, false, 1000, 2000},
        {1, "1\nsite\n\n1000\n2000\nindex.html\n", 1500, false, 1000, 2000},
        {1, "1\nsite\n\n1000\n2000\nindex.html\n", 500, false, 1000, 2000},
        {1, "1\nsite\n\n1000\n0\nindex.html\n", 1000, false, 1000, 0},
        {1, "1\nsite\n\n1000\n0\nindex.html\n", 1001, true, 1000, 0},
        {1, "1\r\nsite\r\n\r\n0\r\n0\r\nindex.html\r\n", 5, true, 0, 0},
        {1, "1\nnone\n\nindex.html\n", 5, true, 0, 0}, // before the first scan
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.repInfo ? c.repInfo : "(none)") + " at " + std::to_string(c.firstRecord));
        test::TempDir dir;
        CDaoViewDoc doc(dir.path());
        doc.SetCumulativeMode(c.mode);
        if (c.repInfo) dir.Write("default/RepInfo.inf", c.repInfo);
        EXPECT_EQ(doc.CheckCumulDateRange(c.firstRecord), c.accepted);
        EXPECT_EQ(doc.storedFirstTime, c.storedFirst);
        EXPECT_EQ(doc.storedLastTime, c.storedLast);
    }
}

TEST(CDaoViewDoc, RepInfoWidensTheProcessedRange) {
    test::TempDir dir;
    CDaoViewDoc doc(dir.path());
    const auto repInfo = dir.Write("default/RepInfo.inf", "1\nexample.com\nMy site\nindex.php\n");
    doc.SetCumulativeMode(0);
    doc.WriteRepInfo(1000, 2000);
    EXPECT_EQ(Lines(repInfo).size(), 4u) << "not cumulative: untouched";

    doc.SetCumulativeMode(1);
    struct Step {
        int32_t first, last;
        const char* storedFirst;
        const char* storedLast;
    } steps[] = {{1000, 2000, "1000", "2000"},
                 {1500, 1800, "1000", "2000"},
                 {500, 2500, "500", "2500"},
                 {0, 0, "500", "2500"}};
    for (const Step& s : steps) {
        doc.WriteRepInfo(s.first, s.last);
        EXPECT_EQ(Lines(repInfo), (std::vector<std::string>{"1", "example.com", "My site", s.storedFirst,
                                                            s.storedLast, "index.php"}));
    }
    EXPECT_TRUE(doc.CheckCumulDateRange(2501));
    EXPECT_FALSE(doc.CheckCumulDateRange(2400));
}

TEST(CDaoViewDoc, LogFilesKeepTheirOrderAndAHalfReadFileMovesToTheFront) {
    test::TempDir dir;
    CDaoViewDoc doc(dir.path());
    doc.AddLogFile(u"1-/logs/a.log");
    doc.AddLogFile(u"1-/logs/b.log");
    doc.AddLogFile(u"1-/logs/c.log");
    doc.MoveLogFileToFront(u"1-/logs/c.log");
    EXPECT_EQ(doc.logFiles,
              (std::list<std::u16string>{u"1-/logs/c.log", u"1-/logs/a.log", u"1-/logs/b.log"}));
    doc.MoveLogFileToFront(u"1-/logs/c.log");
    EXPECT_EQ(doc.logFiles.size(), 3u);
    EXPECT_EQ(doc.logFiles.front(), u"1-/logs/c.log");
}

TEST(CDaoViewDoc, ClearingTheReportMapsForgetsThePreviousReport) {
    test::TempDir dir;
    CDaoViewDoc doc(dir.path());
    doc.pageNameToId["/index.html"] = 4;
    doc.inboundBlockOffsets[4] = 100;
    doc.outboundBlockOffsets[4] = 200;
    doc.pageIdToName[4] = "/index.html";
    doc.rowChartFigures[1] = 2.5;
    EXPECT_EQ(doc.FindIdInNameMap("/index.html"), 4);
    doc.ClearReportMaps();
    EXPECT_EQ(doc.FindIdInNameMap("/index.html"), -1);
    EXPECT_TRUE(doc.inboundBlockOffsets.empty() && doc.outboundBlockOffsets.empty() &&
                doc.pageIdToName.empty() && doc.rowChartFigures.empty());
}

TEST(CDaoViewDoc, ProjectFoldersFollowTheProjectName) {
    test::TempDir dir;
    CDaoViewDoc doc(dir.path());
    EXPECT_EQ(doc.GetProjectFolder(), dir.path() / "default");
    EXPECT_EQ(doc.ConfPath(), dir.path() / "conf.mdb");
    EXPECT_EQ(doc.OrgPath(), dir.path() / "default" / "org.mdb");
    doc.SetProjectName(u"Shop \u00e9t\u00e9");
    EXPECT_EQ(doc.GetProjectFolder(), dir.path() / "Projects" / "Shop \xC3\xA9t\xC3\xA9");
    EXPECT_EQ(doc.RepInfoPath(), doc.GetProjectFolder() / "RepInfo.inf");
    EXPECT_EQ(doc.ResultOrProjectFolder(), doc.GetProjectFolder());
}

class DocumentSettingsTest : public ::testing::Test {
  protected:
    test::TempDir dir;
    test::ScriptedMessages msgs;
};

TEST_F(DocumentSettingsTest, AFreshDataFolderGetsAWorkingConfDatabase) {
    CDaoViewDoc doc(dir.path());
    ASSERT_TRUE(doc.LoadGlobalConfig());
    EXPECT_TRUE(std::filesystem::is_regular_file(dir / "conf.mdb"));
    EXPECT_FALSE(std::filesystem::exists(dir / "conf.mdb.new"));
    EXPECT_TRUE(msgs.shown().empty()) << msgs.shown().front().text;
    ASSERT_NE(doc.Database(), nullptr);
    EXPECT_TRUE(doc.Database()->IsOpen()) << "open on conf.mdb until the project replaces it";
    EXPECT_EQ(doc.GetSearchEngines().size(), 38u);
    EXPECT_EQ(doc.GetBuiltinEngineCount(), 38);
    int count = 0;
    EXPECT_EQ(doc.GetSearchEngineTable(count), doc.GetSearchEngines().data());
    EXPECT_EQ(count, 38);
    EXPECT_EQ(doc.Settings().configVersionFound, 164);
    EXPECT_EQ(doc.Settings().useCounter, 1);
    EXPECT_EQ(doc.Settings().visitTimeOut, 1800);
    EXPECT_FALSE(doc.Config().spiders.patterns.empty());
    EXPECT_TRUE(TheFileTypeClassifier().PageExtensions().count("html"));
    EXPECT_TRUE(doc.Config().aolRanges.empty());

    doc.SearchEngines()[3].counter = 12;
    doc.SearchEngines()[3].ids.Add(4);
    doc.SearchEngines()[3].texts["a.example"] = 2;
    doc.ResetSearchEngineCounters();
    EXPECT_EQ(doc.GetSearchEngines()[3].counter, 0);
    EXPECT_TRUE(doc.GetSearchEngines()[3].ids.Empty() && doc.GetSearchEngines()[3].texts.empty());

    ASSERT_TRUE(doc.LoadGlobalConfig());
    EXPECT_EQ(doc.Settings().useCounter, 1) << "the counter moves once per process";
    EXPECT_EQ(doc.GetSearchEngines().size(), 38u);

    EXPECT_FALSE(doc.LoadOrganisations()) << "the installation ships no org.mdb";
    EXPECT_EQ(doc.OrganisationName(1), "");
}

TEST_F(DocumentSettingsTest, TheStoredWebServiceAddressesAreUsedFromStartUp) {
    if (std::getenv("QUARN_WEB_SERVICE") || std::getenv("QUARN_SEARCH_ENGINE_PREFIX"))
        GTEST_SKIP() << "the environment names the addresses";
    const WebServiceSettings saved = CurrentWebServiceSettings();
    {
        CDaoViewDoc first(dir.path());
        ASSERT_TRUE(first.LoadGlobalConfig());
        EXPECT_TRUE(CurrentWebServiceSettings().serviceAddress.empty()) << "none ships";
        EXPECT_EQ(CurrentWebServiceSettings().enginePrefix, "https://www.");
        ASSERT_TRUE(
            SaveWebServiceAddresses(*first.Database(), {"http://127.0.0.1:9", "http://127.0.0.1:9/www."}));
    }
    CDaoViewDoc doc(dir.path());
    ASSERT_TRUE(doc.LoadGlobalConfig());
    EXPECT_EQ(CurrentWebServiceSettings().serviceAddress, "http://127.0.0.1:9");
    EXPECT_EQ(CurrentWebServiceSettings().enginePrefix, "http://127.0.0.1:9/www.");
    SetWebServiceSettings(saved);
}

TEST_F(DocumentSettingsTest, AnOldConfDatabaseIsUpgradedAtStartUp) {
    {
        SettingsDatabase db;
        db.Open(dir / "conf.mdb", true);
        CreateConfTables(db);
        db.Execute("DROP TABLE [General]");
        db.Execute("CREATE TABLE [General] (TimeOut Integer, DiscardQuery BIT, r2 Text(50), "
                   "lastLogDateFormat Integer, "
                   "cookieName Text(255), alphanumCookie BIT, sessionCookieName Text(255), nbCommonWordsWSET "
                   "Integer, "
                   "r8 Text(50), r9 Text(50), r10 Text(50), r11 Text(50))");
        db.Execute("INSERT INTO [General] (TimeOut, lastLogDateFormat, cookieName, alphanumCookie, "
                   "nbCommonWordsWSET) "
                   "VALUES (600, 8, 'NULL', TRUE, 5)");
    }
    CDaoViewDoc doc(dir.path());
    ASSERT_TRUE(doc.LoadGlobalConfig());
    EXPECT_TRUE(msgs.shown().empty()) << msgs.shown().front().text;
    EXPECT_EQ(doc.Settings().configVersionFound, 100);
    EXPECT_EQ(doc.Settings().visitTimeOut, 600);
    EXPECT_EQ(doc.Settings().lastLogDateFormat, 8);
    EXPECT_EQ(doc.Settings().identityCookieName, "");
    EXPECT_EQ(doc.Settings().nbCommonWords, 5);
    EXPECT_FALSE(doc.Settings().aliasMode);
    EXPECT_EQ(doc.Settings().useCounter, 1);
    const auto columns = doc.Database()->ColumnNames("General");
    EXPECT_EQ(std::vector<std::string>(columns.begin() + 12, columns.end()),
              (std::vector<std::string>{"version", "aliasmode", "time_zone", "sub_domain", "incUse"}));
}

// A damaged conf.mdb stops the start with the report offered and both boxes; the file stays as
// it was for the user (or support) to look at.
TEST_F(DocumentSettingsTest, AnUnreadableConfDatabaseStopsTheStartAndIsKept) {
    const std::string junk(4096, '\x7f');
    dir.Write("conf.mdb", junk);
    CDaoViewDoc doc(dir.path());
    EXPECT_FALSE(doc.LoadGlobalConfig());
    EXPECT_EQ(doc.Database(), nullptr);
    ASSERT_EQ(msgs.shown().size(), 2u);
    EXPECT_EQ(msgs.shown()[0].text.rfind("unable to open file:" + (dir / "conf.mdb").string(), 0), 0u);
    EXPECT_NE(msgs.shown()[0].text.find("This file should be present"), std::string::npos);
    EXPECT_NE(msgs.shown()[1].text.find("Would you like to see help?"), std::string::npos);
    EXPECT_EQ(test::ReadFileBytes(dir / "conf.mdb"), junk);
}

// Damage inside the file (not in its header) shows the error boxes of the loaders that meet
// it; the start goes on with what could be read and nothing crashes.
TEST_F(DocumentSettingsTest, ADamagedConfDatabaseNeverCrashesTheStart) {
    CreateConfDatabase(dir / "conf.mdb");
    const std::string good = test::ReadFileBytes(dir / "conf.mdb");
    ASSERT_GT(good.size(), 3 * 4096u);
    for (size_t page = 1; page * 4096 < good.size(); ++page) {
        SCOPED_TRACE("page " + std::to_string(page));
        std::string bad = good;
        for (size_t i = page * 4096 + 8; i < std::min(bad.size(), page * 4096 + 4096); i += 7)
            bad[i] ^= 0x5A;
        test::TempDir other;
        other.Write("conf.mdb", bad);
        test::ScriptedMessages quiet;
        CDaoViewDoc doc(other.path());
        doc.LoadGlobalConfig();
        EXPECT_LE(doc.GetSearchEngines().size(), 38u);
    }
}

TEST_F(DocumentSettingsTest, AnEmptyConfFileIsFilledLikeANewOne) {
    dir.Write("conf.mdb", "");
    CDaoViewDoc doc(dir.path());
    ASSERT_TRUE(doc.LoadGlobalConfig());
    EXPECT_TRUE(msgs.shown().empty()) << msgs.shown().front().text;
    EXPECT_EQ(doc.GetSearchEngines().size(), 38u);
    EXPECT_EQ(doc.Settings().useCounter, 1);
}

TEST_F(DocumentSettingsTest, SaversWithoutADatabaseObjectWriteNothing) {
    CDaoViewDoc doc(dir.path());
    EXPECT_FALSE(doc.SaveGeneralParameters());
    EXPECT_FALSE(doc.SaveLastLogDateFormat(4));
    EXPECT_FALSE(doc.SaveSearchEngines());
    EXPECT_FALSE(doc.SaveSpiderNames({}, {}));
    EXPECT_FALSE(doc.SaveAOLRange());
    EXPECT_FALSE(doc.SaveFileTypes({}));
    EXPECT_FALSE(doc.SaveHtmlTitles());
    EXPECT_TRUE(msgs.shown().empty());
    EXPECT_FALSE(std::filesystem::exists(dir / "conf.mdb"));
}

// Every list and setting the program-wide savers write comes back at the next start.
TEST_F(DocumentSettingsTest, EverySavedSettingComesBackAtTheNextStart) {
    {
        CDaoViewDoc doc(dir.path());
        ASSERT_TRUE(doc.LoadGlobalConfig());
        // The general save first writes the project's cookie columns: the project is there.
        std::filesystem::create_directories(doc.GetProjectFolder());
        ASSERT_TRUE(EnsureProjectDatabase(doc.GetProjectFolder() / "ReportsDef.mdb"));
        doc.Settings().visitTimeOut = 2700;
        doc.Settings().nbCommonWords = 7;
        EXPECT_TRUE(doc.SaveGeneralParameters());
        EXPECT_FALSE(doc.Database()->IsOpen()) << "the program-wide savers leave the object closed";
        EXPECT_TRUE(doc.SaveLastLogDateFormat(64));
        EXPECT_EQ(doc.Settings().lastLogDateFormat, 64);
        EXPECT_TRUE(doc.SaveTimeZone(-10));
        EXPECT_TRUE(doc.SaveAliasMode(true));
        EXPECT_FALSE(doc.Settings().aliasMode) << "no alias to show";
        doc.pageAliases.emplace("/a.html", PageAlias{"/a.html", u"Home"});
        EXPECT_TRUE(doc.SaveAliasMode(true));

        std::vector<SearchEngineEntry> entries;
        for (const SearchEngineDef& e : doc.GetSearchEngines()) {
            SearchEngineEntry x{e.pattern, e.name, e.param1, e.param2, e.param3, e.param4, e.language};
            x.enabled = e.enabled;
            entries.push_back(x);
        }
        entries[0].enabled = false;
        SearchEngineEntry mine{"find.example", "Find's", "q", "s", "", "", "English"};
        entries.push_back(mine);
        EXPECT_TRUE(doc.SetSearchEngines(entries));

        SpiderDefinition spider;
        spider.name = "My Bot";
        spider.pattern = "MyBot/2";
        spider.added = 1;
        EXPECT_TRUE(doc.SaveSpiderNames({spider}, {}));
        EXPECT_EQ(doc.Config().spiders.patterns.at("MyBot/2"), "My Bot") << "reloaded after the save";

        doc.SetAOLRangeList({"10.1.2.* 10.1.3.*"});
        EXPECT_TRUE(doc.SaveAOLRange());
        EXPECT_TRUE(doc.SaveFileTypes({{"PAGE", "html"}, {"FILE", "pdf"}}));
        doc.Config().countryGroups = {{"Benelux", {u"BELGIUM", u"NETHERLANDS", u"LUXEMBOURG"}}};
        EXPECT_TRUE(doc.SaveCountryGroups());
        doc.reportHtmlFiles = {"r1.html"};
        doc.Config().pageTitles = {{"r1.html", "Visitors' report"}, {"unused.html", "x"}};
        EXPECT_TRUE(doc.SaveHtmlTitles());
        doc.SaveBannedWebsite({{"spam.example", 3}});
        doc.SavePermissionToTransmit(-1);
        EXPECT_TRUE(msgs.shown().empty()) << msgs.shown().front().text;
    }
    CDaoViewDoc doc(dir.path());
    ASSERT_TRUE(doc.LoadGlobalConfig());
    EXPECT_TRUE(msgs.shown().empty()) << msgs.shown().front().text;
    EXPECT_EQ(doc.Settings().visitTimeOut, 2700);
    EXPECT_EQ(doc.Settings().nbCommonWords, 7);
    EXPECT_EQ(doc.Settings().lastLogDateFormat, 64);
    EXPECT_EQ(doc.Settings().timeZone, -10);
    EXPECT_TRUE(doc.Settings().aliasMode);
    ASSERT_EQ(doc.GetSearchEngines().size(), 39u);
    EXPECT_FALSE(doc.GetSearchEngines()[0].enabled);
    EXPECT_EQ(doc.GetSearchEngines()[38].name, "Find's");
    EXPECT_EQ(doc.GetSearchEngines()[38].param2, "s");
    EXPECT_EQ(doc.Config().spiders.userSpiders.size(), 1u);
    EXPECT_EQ(doc.Config().aolRanges, std::vector<std::string>{"10.1.2.* 10.1.3.*"});
    {
        SettingsDatabase conf;
        conf.Open(dir / "conf.mdb");
        DbRecordset rs(conf, "SELECT type, extension FROM [FileTypes]");
        std::vector<std::string> types;
        for (; !rs.IsEOF(); rs.MoveNext())
            types.push_back(rs.Ansi(0) + " " + rs.Ansi(1));
        EXPECT_EQ(types, (std::vector<std::string>{"PAGE html", "FILE pdf"}));
    }
    EXPECT_EQ(doc.Config().countryGroups.at("Benelux").size(), 3u);
    EXPECT_EQ(doc.Config().pageTitles, (std::map<std::string, std::string>{{"r1.html", "Visitors' report"}}));
    EXPECT_EQ(doc.Config().ratedWebsites, (std::map<std::string, int16_t>{{"spam.example", 3}}));
    EXPECT_EQ(doc.LoadPermissionToTransmit(), -1);
    EXPECT_EQ(doc.Settings().useCounter, 2);
}

} // namespace
} // namespace quarn
