// The checks and steps behind the project dialogs: site names, project names, the project list,
// the month stores and the creation of a project from another one.
#include <gtest/gtest.h>

#include <fstream>

#include "ScriptedMessages.h"
#include "TempDir.h"
#include "app/CDaoViewDoc.h"
#include "app/PageAliasEditing.h"
#include "app/ProjectSetup.h"
#include "app/RepInfoFile.h"
#include "config/ProjectDatabase.h"
#include "config/ProjectSettingTables.h"
#include "util/Calendar.h"
#include "util/SiteContext.h"

namespace fs = std::filesystem;

namespace quarn {
namespace {

using test::ScriptedMessages;
using test::TempDir;

void WriteFile(const fs::path& p, const std::string& bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
}

TEST(ProjectSetup, SiteNamesAreCleanedOfTheirPrefixes) {
    struct Case {
        const char* typed;
        const char* cleaned; // null: refused with message
        const char* message;
    } cases[] = {
        {" http://www.x", "x", ""},
        {"http:///x", "x", ""},
        {"HTTP://x", "HTTP://x", ""}, // the prefix test is case-sensitive
        {"https://x", "https://x", ""},
        {"www2.x", "x", ""},
        {"www.www2.x", "x", ""},
        {"x.example.com ", "x.example.com ", ""}, // trailing blanks stay
        {"www.", nullptr, "You must enter a valid Website name"},
        {"http://", nullptr, "You must enter a valid Website name"},
        {"   ", nullptr, "You must enter a Website name"},
        {"", nullptr, "You must enter a Website name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        std::string cleaned, message;
        EXPECT_EQ(CleanSiteName(c.typed, cleaned, message), c.cleaned != nullptr);
        if (c.cleaned) {
            EXPECT_EQ(cleaned, c.cleaned);
        }
        EXPECT_EQ(message, c.message);
    }
}

TEST(ProjectSetup, ProjectNamesMustBeOnePlainFolder) {
    struct Case {
        std::u16string typed;
        std::u16string name; // empty: refused
        const char* message;
    } cases[] = {
        {u"  shop", u"shop", ""},
        {u"my shop ", u"my shop ", ""},
        {u"a/b", u"", "The project name is not valid: a/b"},
        {u"a\\b", u"", "The project name is not valid: a\\b"},
        {u"..", u"", "The project name is not valid: .."},
        {u" .", u"", "The project name is not valid: ."},
        {u"default", u"", "The project name is not valid: default"},
        {u"", u"", "You must enter a project name"},
        {u"    ", u"", "You must enter a project name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.typed.begin(), c.typed.end()));
        std::u16string name;
        std::string message;
        EXPECT_EQ(CheckNewProjectName(c.typed, name, message), !c.name.empty());
        if (!c.name.empty()) {
            EXPECT_EQ(name, c.name);
        }
        EXPECT_EQ(message, c.message);
    }
    std::u16string name;
    std::string message;
    ASSERT_TRUE(CheckNewProjectName(std::u16string(200, u'n'), name, message));
    EXPECT_EQ(name.size(), 160u);
}

TEST(ProjectSetup, SizesAndTypesAsTheListShowsThem) {
    EXPECT_EQ(FolderSizeText(999), "0.00");
    EXPECT_EQ(FolderSizeText(1000000), "1.00");
    EXPECT_EQ(FolderSizeText(1234567), "1.23");
    EXPECT_STREQ(ProjectListTypeText(0), "No Cumulative");
    EXPECT_STREQ(ProjectListTypeText(1), "Cumulative by Months");
    EXPECT_STREQ(ProjectListTypeText(2), "Cumulative - Year");
    EXPECT_EQ(MainPageOfDefinition({"0", "x", "d", "index.php"}), "index.php");
    EXPECT_EQ(MainPageOfDefinition({"1", "x", "d", "100", "200", "home.php"}), "home.php");
}

TEST(ProjectSetup, TheProjectListReadsEachDefinitionAndSaysWhatIsWrong) {
    TempDir data;
    WriteFile(data / "default/RepInfo.inf", "0\nexample.org\n\n\n");
    WriteFile(data / "Projects/a/RepInfo.inf", "1\na.example\nShop A\nindex.php\n");
    WriteFile(data / "Projects/a/General.db", std::string(1234567 - 40, 'x'));
    fs::create_directories(data / "Projects/b"); // no definition
    WriteFile(data / "Projects/c/RepInfo.inf", "3\nc.example\nC\n\n");
    WriteFile(data / "Projects/d/RepInfo.inf", "");
    WriteFile(data / "Projects/e/RepInfo.inf", "2\ne.example\nE\n\n");
    fs::permissions(data / "Projects/e/RepInfo.inf", fs::perms::owner_read);
    std::vector<std::string> messages;
    const std::vector<ProjectListRow> rows = ListProjects(data.path(), messages);
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[0].name, u"default");
    EXPECT_EQ(rows[0].domain, "example.org");
    EXPECT_EQ(rows[1].name, u"a");
    EXPECT_EQ(rows[1].type, 1);
    EXPECT_EQ(rows[1].domain, "a.example");
    EXPECT_EQ(rows[1].description, "Shop A");
    EXPECT_EQ(FolderSizeText(rows[1].bytes), "1.23");
    EXPECT_EQ(rows[2].type, 0);
    EXPECT_EQ(rows[2].domain, "");
    EXPECT_EQ(rows[3].type, 0);
    EXPECT_EQ(rows[3].domain, "c.example");
    EXPECT_EQ(rows[4].type, 0);
    EXPECT_EQ(rows[5].type, 2); // a read-only definition keeps its type
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0], "Error: file " + (data / "Projects/b/RepInfo.inf").string() +
                               " is missing. Quarn will consider this project as non cumulative");
    EXPECT_EQ(messages[1],
              "can't recognize the format of project definition in:" + (data / "Projects/c").string());
}

TEST(ProjectSetup, MonthStoresAreTheIndexFoldersOfYearAndMonth) {
    TempDir months;
    for (const char* f : {"2008-3.index", "2008-4.index", "2008-13.index", "x.index", "2008-3.db",
                          "2009-12.index", "20a8-1.index", "2008-3.index.old"})
        fs::create_directories(months / f);
    const std::vector<MonthStore> stores = ListMonthStores(months.path());
    ASSERT_EQ(stores.size(), 3u);
    EXPECT_EQ(stores[0].storeName, u"2008-3.db");
    EXPECT_EQ(stores[0].text, "March 2008");
    EXPECT_EQ(stores[1].text, "April 2008");
    EXPECT_EQ(stores[2].text, "December 2009");
}

TEST(ProjectSetup, CaptionTimesAreUnpadded) {
    std::tm t{};
    t.tm_year = 2008 - 1900;
    t.tm_mon = 2;
    t.tm_mday = 2;
    t.tm_hour = 7;
    t.tm_min = 5;
    t.tm_sec = 9;
    EXPECT_EQ(CaptionTimeText(DateToSeconds(t)), "2008/3/2 7:5:9");
}

class NewProject : public ::testing::Test {
  protected:
    void SetUp() override {
        doc = std::make_unique<CDaoViewDoc>(data.path());
        ASSERT_TRUE(EnsureProjectDatabase(data / "default/ReportsDef.mdb"));
        WriteFile(data / "default/aliases", "alias file");
        CurrentSite().SetSiteDomain("before.example");
    }
    TempDir data;
    ScriptedMessages messages;
    std::unique_ptr<CDaoViewDoc> doc;
};

TEST_F(NewProject, MonthlyProjectGetsCopiesDefinitionAndVirtualHosts) {
    NewProjectRequest r;
    r.typedName = u"  shop";
    r.type = 1;
    r.typedSite = " http://www.example.com";
    r.description = "Example shop";
    r.mainPage = "index.php";
    r.subDomains = true;
    int edits = 0;
    r.editHosts = [&](VirtualHostMap& hosts) {
        ++edits;
        hosts["blog.example.com"] = "/blog/";
    };
    ASSERT_TRUE(CreateProjectFrom(*doc, r));
    EXPECT_EQ(edits, 1);
    const fs::path folder = data / "Projects/shop";
    std::vector<std::string> lines;
    ASSERT_TRUE(ReadRepInfoLines(folder / "RepInfo.inf", lines));
    EXPECT_EQ(lines, (std::vector<std::string>{"1", "example.com", "Example shop", "index.php"}));
    EXPECT_TRUE(fs::exists(folder / "ReportsDef.mdb"));
    EXPECT_TRUE(fs::exists(folder / "Months/aliases"));
    EXPECT_FALSE(fs::exists(folder / "aliases"));
    VirtualHostMap hosts;
    ASSERT_TRUE(LoadVirtualHostsFrom(folder / "ReportsDef.mdb", hosts));
    EXPECT_EQ(hosts, (VirtualHostMap{{"blog.example.com", "/blog/"}}));
    EXPECT_EQ(CurrentSite().siteDomain, "example.com");
    EXPECT_EQ(doc->GetProjectName(), u"shop");
    EXPECT_EQ(doc->GetCumulativeMode(), 1);
    EXPECT_NE(doc->caption.find(u"Project: shop (Monthly Cumulative)"), std::u16string::npos);
    EXPECT_TRUE(messages.shown().empty());
}

TEST_F(NewProject, RefusalsChangeNothing) {
    fs::create_directories(data / "Projects/taken");
    struct Case {
        std::u16string name;
        const char* site;
        std::u16string source;
        const char* message;
    } cases[] = {
        {u"../up", "example.com", u"", "The project name is not valid: ../up"},
        {u"default", "example.com", u"", "The project name is not valid: default"},
        {u"taken", "example.com", u"", "Cannot create project \"taken\" since it already exist!"},
        {u"new", "www.", u"", "You must enter a valid Website name"},
        {u"new", "example.com", u"../..", "The project name is not valid: ../.."},
        {u"new", "example.com", u"missing", "Cannot copy "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        messages.Clear();
        NewProjectRequest r;
        r.typedName = c.name;
        r.typedSite = c.site;
        r.sourceProject = c.source;
        EXPECT_FALSE(CreateProjectFrom(*doc, r));
        EXPECT_TRUE(messages.Saw(c.message));
        EXPECT_FALSE(fs::exists(data / "Projects/new"));
        EXPECT_FALSE(fs::exists(data / "up"));
        EXPECT_EQ(CurrentSite().siteDomain, "before.example");
        EXPECT_EQ(doc->GetProjectName(), u"default");
    }
}

TEST_F(NewProject, DeletingStaysInsideProjectsAndSparesTheOpenOne) {
    TempDir outside;
    WriteFile(outside / "keep.txt", "keep");
    fs::create_directories(data / "Projects/old");
    fs::create_directory_symlink(outside.path(), data / "Projects/old/link");
    fs::create_directory_symlink(outside.path(), data / "Projects/linked");
    EXPECT_FALSE(DeleteProject(*doc, u"default"));
    EXPECT_TRUE(messages.Saw("Sorry, deleting the default project can prevent the system to work properly"));
    EXPECT_TRUE(DeleteProject(*doc, u"old"));
    EXPECT_TRUE(DeleteProject(*doc, u"linked"));
    EXPECT_FALSE(fs::exists(data / "Projects/old"));
    EXPECT_FALSE(fs::exists(fs::symlink_status(data / "Projects/linked")));
    EXPECT_TRUE(fs::exists(outside / "keep.txt"));
    EXPECT_FALSE(DeleteProject(*doc, u".."));
    EXPECT_TRUE(fs::exists(data / "Projects"));
    fs::create_directories(data / "Projects/open");
    doc->SetProjectName(u"open");
    EXPECT_FALSE(DeleteProject(*doc, u"open"));
    EXPECT_TRUE(fs::exists(data / "Projects/open"));
}

TEST_F(NewProject, SelectingTakesTheMainPageOfEitherDefinitionForm) {
    WriteFile(data / "Projects/m/RepInfo.inf", "1\nm.example\nM\n100\n200\nhome.php\n");
    SelectProject(*doc, u"m", 1);
    EXPECT_EQ(CurrentSite().siteDomain, "m.example");
    EXPECT_EQ(doc->GetMainPage(), "home.php");
    EXPECT_EQ(doc->GetCumulativeMode(), 1);
    WriteFile(data / "Projects/p/RepInfo.inf", "0\np.example\nP\nstart.php\n");
    SelectProject(*doc, u"p", 0);
    EXPECT_EQ(doc->GetMainPage(), "start.php");
    WriteFile(data / "default/RepInfo.inf", "0\ndefault.example\n\n\n");
    fs::create_directories(data / "Projects/bare");
    SelectProject(*doc, u"bare", 0);
    EXPECT_EQ(CurrentSite().siteDomain, "default.example");
}

} // namespace
} // namespace quarn

namespace quarn {
namespace {

TEST(PageAliasEditing, FiltersListPagesBySuffix) {
    struct Case {
        const char* page;
        const char* filter;
        bool shown;
    } cases[] = {
        {"/a.php", "*.*", true},       {"/a.php?x=1.html", ".php", true},
        {"/a.php", "php", false},      {"/a.php", "*.php,*.pl", true},
        {"/b.pl", "*.php,*.pl", true}, {"/c.html", "*.php,*.pl", false},
        {"/a.PHP", ".php", false},     {"/x", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.page) + " " + c.filter);
        EXPECT_EQ(PageShownByFilter(c.page, c.filter), c.shown);
    }
}

TEST(PageAliasEditing, RowsMergeByWholePageAndUnlistedAliasesSurvive) {
    const std::string prefix(100, 'p');
    PageAliasMap map;
    map.emplace(prefix, PageAlias{prefix + "/one", u"One"});
    map.emplace(prefix, PageAlias{prefix + "/two", u"Two"});
    map.emplace("/hidden", PageAlias{"/hidden", u"Hidden"});
    MergePageAliasRows(map, {{prefix + "/two", u"Second"},
                             {prefix + "/one", u""},
                             {"/new", std::u16string(300, u'n')},
                             {"/empty", u""}});
    std::map<std::string, std::u16string> byPage;
    for (const auto& [key, a] : map)
        byPage[a.page] = a.alias;
    EXPECT_EQ(byPage.size(), 4u);
    EXPECT_EQ(byPage[prefix + "/one"], u"");
    EXPECT_EQ(byPage[prefix + "/two"], u"Second");
    EXPECT_EQ(byPage["/hidden"], u"Hidden");
    EXPECT_EQ(byPage["/new"].size(), 254u);
}

TEST(PageAliasEditing, FetchedTitlesAreDecoded) {
    EXPECT_EQ(DecodeFetchedTitle("&#233;t&#xE9; &#x1F600;"), u"été \U0001F600");
    EXPECT_EQ(DecodeFetchedTitle("Caf%c3%a9 %d8%a7"), u"Café \u0627");
    EXPECT_EQ(DecodeFetchedTitle("Caf%e9 100%"), u"Café 100%"); // not UTF-8: the ANSI code page
    EXPECT_EQ(DecodeFetchedTitle("a &# b &#12 &#xZZ; &#55296;"), u"a &# b &#12 &#xZZ; &#55296;");
    EXPECT_EQ(DecodeFetchedTitle("<b>&#60;</b>"), u"<b><</b>");
}

} // namespace
} // namespace quarn
