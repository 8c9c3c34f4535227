#include <fstream>

#include <gtest/gtest.h>

#include "ScriptedMessages.h"
#include "TempDir.h"
#include "app/CDaoViewDoc.h"
#include "app/ProjectFiles.h"
#include "platform/Ansi.h"
#include "util/SiteContext.h"

namespace quarn {
namespace {

using test::ReadFileBytes;
using test::ScriptedMessages;
using test::TempDir;
namespace fs = std::filesystem;

class CountingUi final : public DocumentUi {
  public:
    bool AskDefaultCharset(bool& arabic) override {
        ++charsetQuestions;
        arabic = chooseArabic;
        return chooseUnicode;
    }
    void ShowReadme() override { ++readmes; }
    bool AskSiteDomain(std::string& d, std::string& page) override {
        d = domain;
        page = mainPage;
        return !domain.empty();
    }
    int charsetQuestions = 0;
    int readmes = 0;
    bool chooseUnicode = true;
    bool chooseArabic = true;
    std::string domain;
    std::string mainPage;
    void SetCaption(const std::u16string& c) override { caption = c; }
    bool ChooseDiscardedReports(ReportDefinitionMap&) override {
        ++discardQuestions;
        return false;
    }
    std::u16string caption;
    int discardQuestions = 0;
};

TEST(Projects, StartUpOnAnEmptyDataFolderCreatesTheDefaultProject) {
    TempDir data;
    ScriptedMessages messages;
    CountingUi ui;
    CDaoViewDoc doc(data.path() / "Quarn Data");
    doc.run.ui = &ui;
    ASSERT_TRUE(doc.OnNewDocument());
    const fs::path def = data.path() / "Quarn Data" / "default";
    EXPECT_EQ(ReadFileBytes(def / "RepInfo.inf"), "0\nnone\n\n\n");
    EXPECT_TRUE(fs::is_regular_file(def / "ReportsDef.mdb"));
    EXPECT_TRUE(fs::is_regular_file(data.path() / "Quarn Data" / "conf.mdb"));
    EXPECT_TRUE(doc.projectLoaded);
    EXPECT_EQ(doc.GetProjectName(), u"default");
    EXPECT_EQ(doc.GetCumulativeMode(), 0);
    EXPECT_FALSE(doc.project.reportDefinitions.empty());
    EXPECT_EQ(doc.runStorePath, def / "General.db");
    EXPECT_EQ(doc.resultStorePath, def / "General.db");
    EXPECT_EQ(CurrentSite().siteDomain, "none");
    EXPECT_EQ(ui.caption, u"V 1.64" + std::u16string(36, u' ') + u"    Project: default (No Cumulative)");
}

TEST(Projects, ADamagedDefaultProjectDatabaseIsReportedAndTheProgramStillStarts) {
    TempDir data;
    ScriptedMessages messages;
    data.Write("default/RepInfo.inf", "0\nnone\n\n\n");
    const std::string damaged(4096, '\x5a');
    data.Write("default/ReportsDef.mdb", damaged);
    CDaoViewDoc doc(data.path());
    EXPECT_TRUE(doc.OnNewDocument());
    EXPECT_FALSE(doc.projectLoaded);
    EXPECT_FALSE(messages.shown().empty());
    EXPECT_EQ(ReadFileBytes(data / "default/ReportsDef.mdb"), damaged);
}

TEST(Projects, OnlyTheFirstUseAsksForTheCharacterSetAndKeepsTheAnswer) {
    TempDir data;
    ScriptedMessages messages;
    {
        CountingUi ui;
        CDaoViewDoc doc(data.path());
        doc.run.ui = &ui;
        ASSERT_TRUE(doc.OnNewDocument());
        EXPECT_EQ(ui.charsetQuestions, 1);
        EXPECT_EQ(ui.readmes, 1);
        EXPECT_TRUE(CurrentSite().unicodeCharset);
    }
    CurrentSite().unicodeCharset = false;
    CurrentSite().arabicCharset = false;
    CountingUi ui;
    CDaoViewDoc doc(data.path());
    doc.run.ui = &ui;
    ASSERT_TRUE(doc.OnNewDocument());
    EXPECT_EQ(ui.charsetQuestions, 0);
    EXPECT_EQ(ui.readmes, 0);
    EXPECT_TRUE(doc.project.general.unicode);
    EXPECT_TRUE(doc.project.general.arabic);
    EXPECT_TRUE(CurrentSite().unicodeCharset);
}

TEST(Projects, TheDefaultProjectAsksItsDomainOnceAndWritesIt) {
    TempDir data;
    ScriptedMessages messages;
    CountingUi ui;
    ui.domain = "www.example.com";
    ui.mainPage = "home.php";
    CDaoViewDoc doc(data.path());
    doc.run.ui = &ui;
    ASSERT_TRUE(doc.OnNewDocument());
    doc.AskSiteDomainName();
    EXPECT_EQ(ReadFileBytes(data / "default/RepInfo.inf"), "0\nwww.example.com\n\nhome.php\n");
    EXPECT_EQ(CurrentSite().siteDomain, "www.example.com");
    EXPECT_EQ(CurrentSite().savedSiteDomain, "www.example.com");
    EXPECT_EQ(CurrentSite().siteDefaultPage, "/home.php");
    EXPECT_TRUE(messages.Saw("You can now scan your log file(s)"));
    ui.domain = "other.example.com";
    doc.AskSiteDomainName(); // the domain is known now
    EXPECT_EQ(CurrentSite().siteDomain, "www.example.com");
}

TEST(Projects, ZoneNamesHoldTheCountriesAndStayCached) {
    TempDir data;
    ScriptedMessages messages;
    CDaoViewDoc doc(data.path());
    ASSERT_TRUE(doc.OnNewDocument());
    const std::set<std::string>& names = doc.GetZoneNames();
    EXPECT_EQ(names.count("FRANCE"), 1u);
    EXPECT_EQ(&doc.GetZoneNames(), &names);
}

TEST(Projects, NamedProjectsOfEachTypeAreCreatedReopenedAndKeepTheirSettings) {
    struct Case {
        int mode;
        const char* runStore;
        const char* cumulativeStore;
        const char* resultStore;
        const char* resultFolder;
    } cases[] = {
        {0, "General.db", "General.db", "General.db", ""},
        {1, "MonthlCumul.db", "MonthlCumul.db", "MonthlCumul.db", "Months"},
        {2, "tmpYearlCumul.db", "YearlCumul.db", "YearlCumul.db", ""},
    };
    TempDir data;
    ScriptedMessages messages;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        const std::u16string name = u"site " + std::u16string(1, char16_t(u'0' + c.mode));
        {
            CDaoViewDoc doc(data.path());
            ASSERT_TRUE(doc.OnNewDocument());
            ASSERT_TRUE(doc.CreateProject(name, c.mode, "example.com", "shop", "index.php"));
            doc.SetProjectName(name);
            ASSERT_TRUE(doc.ReloadProject(2));
            doc.SaveClickPathMode(true);
            doc.SaveDiscardQueries(kKeepListedQueries);
        }
        CDaoViewDoc doc(data.path());
        ASSERT_TRUE(doc.OnNewDocument());
        doc.SetProjectName(name);
        ASSERT_TRUE(doc.ReloadProject(2));
        const fs::path folder = data.path() / "Projects" / fs::path(Utf16ToUtf8(name));
        EXPECT_EQ(doc.GetCumulativeMode(), c.mode);
        EXPECT_TRUE(doc.project.general.clickPath);
        EXPECT_EQ(doc.project.general.discardQueries, kKeepListedQueries);
        EXPECT_EQ(CurrentSite().siteDomain, "example.com");
        EXPECT_EQ(doc.GetMainPage(), "index.php");
        EXPECT_EQ(doc.runStorePath, folder / c.runStore);
        EXPECT_EQ(doc.cumulativeStorePath, folder / c.cumulativeStore);
        EXPECT_EQ(doc.resultStorePath, folder / c.resultStore);
        EXPECT_EQ(doc.resultFolder, *c.resultFolder ? folder / c.resultFolder : folder);
    }
}

TEST(Projects, AChosenMonthStoreIsShownByTheNextReopeningOnly) {
    TempDir data;
    ScriptedMessages messages;
    CDaoViewDoc doc(data.path());
    ASSERT_TRUE(doc.OnNewDocument());
    ASSERT_TRUE(doc.CreateProject(u"monthly", 1, "example.com", "", ""));
    doc.SetProjectName(u"monthly");
    doc.monthStoreName = u"2024-3.db";
    ASSERT_TRUE(doc.ReloadProject(1));
    EXPECT_EQ(doc.resultStorePath, data / "Projects/monthly/Months/2024-3.db");
    ASSERT_TRUE(doc.ReloadProject(1));
    EXPECT_EQ(doc.resultStorePath, data / "Projects/monthly/MonthlCumul.db");
}

TEST(Projects, NamesThatAreNotOneFolderNameAreRefused) {
    TempDir data;
    ScriptedMessages messages;
    CDaoViewDoc doc(data.path());
    for (const char16_t* name : {u"", u".", u"..", u"../outside", u"a/b", u"default"}) {
        SCOPED_TRACE(Utf16ToUtf8(name));
        EXPECT_FALSE(doc.CreateProject(name, 0, "example.com", "", ""));
    }
    EXPECT_FALSE(fs::exists(data / "outside"));
    doc.SetProjectName(u"../outside");
    EXPECT_FALSE(doc.OpenProject());
    EXPECT_FALSE(fs::exists(data / "outside"));
}

TEST(Projects, ReloadAsksWhichReportsStayOnlyInModeZeroOfACumulativeProject) {
    TempDir data;
    ScriptedMessages messages;
    CountingUi ui;
    CDaoViewDoc doc(data.path());
    doc.run.ui = &ui;
    ASSERT_TRUE(doc.OnNewDocument());
    ASSERT_TRUE(doc.CreateProject(u"yearly", 2, "example.com", "", ""));
    doc.SetProjectName(u"yearly");
    ASSERT_TRUE(doc.ReloadProject(2));
    EXPECT_EQ(ui.discardQuestions, 0);
    doc.currentReportId = 5;
    ASSERT_TRUE(doc.ReloadProject(0));
    EXPECT_EQ(ui.discardQuestions, 1);
    EXPECT_EQ(doc.currentReportId, -1);
    ASSERT_TRUE(doc.ReloadProject(1));
    EXPECT_EQ(ui.discardQuestions, 1);
}

// A project with results, a neighbour project and a folder outside the data folder that a link
// inside the project points to.
struct ResultsFixture {
    TempDir data;
    TempDir outside;
    fs::path project = data / "Projects/shop";
    void Fill() {
        for (const char* f :
             {"General.db", "Generalclp.db", "MonthlCumul.db", "YearlCumul.db", "tmpYearlCumul.db",
              "filters_in", "ipv6", "unclosedSess", "pagesInbounds", "General.index/r_1.idx",
              "rUsrsRec_18.db", "keywords_noimages", "KWOptimizer.db", "tmpYearlCumulclp.db",
              "Months/2024-1.db", "Months/2024-1.index/r_1.idx"})
            Put(project / f);
        Put(data / "Projects/other/General.db");
        Put(outside / "keep.db");
        fs::create_directory_symlink(outside.path(), project / "clPathRefs");
    }
    static void Put(const fs::path& p) {
        fs::create_directories(p.parent_path());
        std::ofstream(p) << "x";
    }
};

TEST(Projects, ResetRemovesTheResultsAndNothingOutsideTheProject) {
    ScriptedMessages messages;
    ResultsFixture f;
    CDaoViewDoc doc(f.data.path());
    ASSERT_TRUE(doc.CreateProject(u"shop", 2, "example.com", "d", "index.php"));
    ASSERT_TRUE(fs::exists(f.project / "ReportsDef.mdb"));
    f.Fill();
    doc.SetProjectName(u"shop");
    ASSERT_TRUE(doc.ReadProjectInfo());
    doc.SetProjectPaths();
    doc.WriteRepInfo(1700000000, 1700100000);
    doc.ResetProjectData();
    for (const char* gone :
         {"General.db", "Generalclp.db", "General.index", "MonthlCumul.db", "YearlCumul.db",
          "tmpYearlCumul.db", "filters_in", "ipv6", "unclosedSess", "pagesInbounds", "Months",
          "rUsrsRec_18.db", "keywords_noimages", "KWOptimizer.db", "tmpYearlCumulclp.db", "clPathRefs"})
        EXPECT_FALSE(fs::exists(fs::symlink_status(f.project / gone))) << gone;
    EXPECT_TRUE(fs::exists(f.project / "ReportsDef.mdb"));
    EXPECT_EQ(ReadFileBytes(f.project / "RepInfo.inf"), "2\nexample.com\nd\n0\n0\nindex.php\n");
    EXPECT_TRUE(fs::exists(f.data / "Projects/other/General.db"));
    EXPECT_TRUE(fs::exists(f.outside / "keep.db"));
}

TEST(Projects, UninstallKeepsTheSettingsAndRemovesProjectsAndResults) {
    ScriptedMessages messages;
    ResultsFixture f;
    {
        CDaoViewDoc doc(f.data.path());
        ASSERT_TRUE(doc.OnNewDocument());
    }
    f.Fill();
    ResultsFixture::Put(f.data / "default/General.db");
    ResultsFixture::Put(f.data / "db/GeoIPCity.dat");
    CDaoViewDoc doc(f.data.path());
    EXPECT_FALSE(doc.OnNewDocument(true)); // the program ends
    EXPECT_FALSE(fs::exists(f.data / "Projects"));
    EXPECT_FALSE(fs::exists(f.data / "default/General.db"));
    EXPECT_TRUE(fs::exists(f.data / "conf.mdb"));
    EXPECT_TRUE(fs::exists(f.data / "default/ReportsDef.mdb"));
    EXPECT_TRUE(fs::exists(f.data / "db/GeoIPCity.dat"));
    EXPECT_TRUE(fs::exists(f.outside / "keep.db"));
}

TEST(Projects, RemovalOutsideTheGivenFolderIsRefused) {
    TempDir root;
    TempDir other;
    ResultsFixture::Put(other / "file");
    struct Case {
        fs::path target;
        bool removed;
    } cases[] = {
        {other / "file", false},
        {root / ".." / other.path().filename() / "file", false},
        {root.path(), false},
        {root / "missing", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target.string());
        EXPECT_EQ(RemoveInside(root.path(), c.target), c.removed);
    }
    EXPECT_TRUE(fs::exists(other / "file"));
}

} // namespace
} // namespace quarn
