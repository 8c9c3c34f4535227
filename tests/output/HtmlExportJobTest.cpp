#include "output/HtmlExportJob.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "HtmlCheck.h"
#include "ReportStoreFixture.h"
#include "ScriptedMessages.h"
#include "output/HtmlPaths.h"

namespace quarn {
namespace {

using test::Definition;
using test::GoalValue;
using test::ReadFileBytes;
using test::ReportStore;
using test::Row;
using test::ScriptedMessages;

constexpr int kPage = 2, kPagesAccessed = 0, kHits = 79, kKb = 78, kVisits = 81, kHour = 82, kDay = 89,
              kOwner = 74, kAvgPages = 32, kEngine = 1;

class CountingHost final : public JobHost {
  public:
    void SetProgressText(const std::string&) override {}
    void DisableCancelButton() override {}
    void Finished() override { ++finished; }
    int finished = 0;
};

// Compares a page with its golden copy in tests/data/html; QUARN_UPDATE_GOLDEN=1 rewrites it.
void ExpectGolden(const std::string& name, const std::string& page) {
    const std::filesystem::path golden = std::filesystem::path(QUARN_TEST_DATA_DIR) / "html" / name;
    if (std::getenv("QUARN_UPDATE_GOLDEN")) {
        std::filesystem::create_directories(golden.parent_path());
        std::ofstream(golden, std::ios::binary) << page;
    }
    EXPECT_EQ(page, ReadFileBytes(golden)) << name;
}

class HtmlExportJob : public ::testing::Test {
  protected:
    HtmlExportJob() {
        exportFolder = store.dir / "export";
        source.reports = &reports;
        source.exportFolder = exportFolder;
        source.storePath = store.path;
        source.pageTitles = &titles;
        source.context.siteDomain = "example.com";
        source.context.goals = &goals;
        source.context.customReportStore = store.dir.path() / "cust_rep.db";
        source.jobAborted = &aborted;
        source.setDateTexts = [this](const std::string& f, const std::string& l) { dates = f + " " + l; };
    }
    void Add(GlobalReportsDefinition d, const std::vector<Row>& rows, std::vector<std::int32_t> keys = {}) {
        store.Write(d, rows, keys);
        reports[d.ID] = std::move(d);
    }
    HtmlExportResult Run() {
        store.Close();
        HtmlExportResult result;
        RunJob(host, [&](JobHost& h) { result = HtmlExportThread(h, source); });
        return result;
    }
    std::string Page(const std::string& name) { return ReadFileBytes(exportFolder / name); }

    ScriptedMessages messages;
    ReportStore store;
    std::filesystem::path exportFolder;
    ReportDefinitionMap reports;
    std::map<std::string, std::string> titles;
    GoalState goals;
    std::atomic<bool> aborted{true};
    std::string dates;
    HtmlExportSource source;
    CountingHost host;
};

TEST_F(HtmlExportJob, PagePathsStayInExportFolder) {
    const std::filesystem::path root = "/exports/run";
    struct Case {
        const char* htmlFile;
        const char* expected; // below root; "" for no page
    } cases[] = {
        {"p.html", "p.html"},
        {"sub/p.html", "sub/p.html"},
        {"sub\\p.html", "sub/p.html"},
        {"a/b/c.html", "a/b/c.html"},
        {"../p.html", "p.html"},
        {"/etc/p.html", "etc/p.html"},
        {"C:\\out\\p.html", "out/p.html"},
        {"sub/../../p.html", "sub/p.html"},
        {"..", ""},
        {"/", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.htmlFile);
        const auto page = HtmlPagePath(root, c.htmlFile);
        if (!*c.expected) {
            EXPECT_FALSE(page);
        } else {
            ASSERT_TRUE(page);
            EXPECT_EQ(*page, root / c.expected);
            EXPECT_TRUE(IsBelowFolder(root, *page));
        }
    }
}

TEST_F(HtmlExportJob, PagesOfHostileFileNamesAreWrittenBelowTheExportFolder) {
    int id = 100;
    for (const char* file :
         {"../escape.html", "/etc/abs.html", "C:\\out\\drive.html", "sub\\deep\\..\\..\\x.html"}) {
        auto d = Definition(id++, {{kPage, "Page"}, {kHits, "Hits"}});
        d.HTMLFile = file;
        Add(d, {{std::string("/a"), 1L}});
    }
    const auto r = Run();
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(r.reports, 4);
    for (const char* expected : {"escape.html", "etc/abs.html", "out/drive.html", "sub/deep/x.html"})
        EXPECT_TRUE(std::filesystem::exists(exportFolder / expected)) << expected;
    EXPECT_FALSE(std::filesystem::exists(store.dir / "escape.html"));
    for (const auto& e : std::filesystem::recursive_directory_iterator(store.dir.path())) {
        if (e.is_regular_file() && e.path().extension() == ".html") {
            EXPECT_TRUE(IsBelowFolder(exportFolder, e.path())) << e.path();
        }
    }
}

TEST_F(HtmlExportJob, FlatPageWithRanksLinksPercentagesAndOthers) {
    auto d = Definition(6, {{kPage, "Page"},
                            {kPagesAccessed, "Number of\\nTimes"},
                            {-1, "%", true},
                            {kVisits, "Nb Visitors"},
                            {-1, "v", false, true},
                            {kHits, "Nb Hits"},
                            {-1, "h", false, true}});
    d.useColNumber = true;
    d.top_display = 3;
    d.subtitle1_html = "Top <NB_TOP_ELEMENTS> of <NB_TOTAL_ELEMENTS> pages";
    d.subtitle2_html = "<i>by visits</i>";
    d.defSortCol = 2;
    d.int_col10 = 0;
    Add(d, {{std::string("/b.html"), 20L, 5L, 15L},
            {std::string("/a.html"), 60L, 10L, 30L},
            {std::string("/c.html"), 20L, 1L, 3L}});
    store.Totals("r_6", {{2, false, 100}, {3, false, 16}, {4, false, 48}});
    titles["r6.html"] = "<b>Pages</b> of the site";
    const auto r = Run();
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(host.finished, 1);
    EXPECT_FALSE(aborted);
    ExpectGolden("flat.html", Page("r6.html"));
}

TEST_F(HtmlExportJob, GroupedPagesWithOthersLinesAndReport37) {
    auto engines = Definition(
        14, {{kEngine, "Search Engine"}, {kPage, "Page"}, {kPagesAccessed, "Nb Pages"}, {kOwner, "Owner"}});
    engines.text_col17 = "PAGE";
    engines.subTop_display = 2;
    engines.HTMLFile = "grouped.html";
    // Top rows 1 (three details, one past the limit), 2 (no details), 3 (one detail).
    Add(engines,
        {{std::string("Google"), std::string(""), 12L, 0L},
         {std::string("Google"), std::string("/a"), 6L, 1L},
         {std::string("Google"), std::string("/b"), 4L, 1L},
         {std::string("Google"), std::string("/c"), 2L, 1L},
         {std::string("Bing"), std::string(""), 3L, 0L},
         {std::string("Yahoo"), std::string(""), 1L, 0L},
         {std::string("Yahoo"), std::string("/d"), 1L, 6L}},
        {1, 2, 3, 4, 5, 6, 7});
    auto items = Definition(
        37, {{kPage, "Requested Item"}, {kPage, "Referrer Page"}, {kHits, "Nb Hits"}, {kOwner, "Owner"}});
    items.text_col17 = "REFERER";
    items.subTop_display = 1;
    items.HTMLFile = "grouped.html";
    Add(items, {{std::string("/x"), std::string(""), 9L, 0L},
                {std::string("/x"), std::string("/r1"), 5L, 1L},
                {std::string("/x"), std::string("/r2"), 4L, 1L}});
    const auto r = Run();
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(r.reports, 2);
    EXPECT_EQ(r.pages, 1);
    ExpectGolden("grouped.html", Page("grouped.html"));
}

TEST_F(HtmlExportJob, ThreeReportsShareOnePageAndTheTrafficCharts) {
    auto hourly = Definition(5, {{kHour, "Hour"}, {kHits, "Nb Hits"}, {kKb, "Kb"}});
    hourly.HTMLFile = "traffic.html";
    hourly.top_display = 24;
    std::vector<Row> hours;
    for (long h = 0; h < 24; ++h)
        hours.push_back({h, 10 + h, 2.5 * h});
    Add(hourly, hours);
    auto daily = Definition(4, {{kDay, "Day"}, {kHits, "Nb Hits"}, {kPagesAccessed, "Nb Pages"}});
    daily.HTMLFile = "traffic.html";
    daily.top_display = 2;
    Add(daily, {{std::string("2009/03/01"), 5L, 2L},
                {std::string("2009/03/02"), 7L, 3L},
                {std::string("Total"), 12L, 5L}});
    auto countries = Definition(8, {{kPage, "Country"}, {kVisits, "Nb Visitors"}});
    countries.HTMLFile = "traffic.html";
    Add(countries, {{std::string("France"), 3L}});
    ASSERT_TRUE(UpdateDateRanges(store.db, store.path, 86400 * 365 * 17, 86400 * 365 * 17 + 86400));
    const auto r = Run();
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(r.reports, 3);
    EXPECT_EQ(r.pages, 1);
    EXPECT_EQ(r.gifs, 2);
    EXPECT_EQ(dates, "2008/12/28 2008/12/29");
    const std::string page = Page("traffic.html");
    ExpectGolden("shared.html", page);
    EXPECT_EQ(page.rfind("</body></html>"), page.size() - 14);
    EXPECT_EQ(page.find("</body></html>"), page.size() - 14);
    EXPECT_EQ(page.find("<HTML>"), page.rfind("<HTML>"));
    for (const char* gif : {"hourly.gif", "daily.gif"})
        EXPECT_EQ(ReadFileBytes(exportFolder / gif).substr(0, 4), "GIF8") << gif;
}

TEST_F(HtmlExportJob, ArabicCellsInTheirCodePage) {
    source.context.arabic = true;
    source.context.projectArabic = true;
    auto d = Definition(19, {{kEngine, "Search Phrase"}, {kHits, "Nb Hits"}, {kPage, "Page"}});
    d.HTMLFile = "arabic.html";
    Add(d,
        {{std::string("%d8%a7%d9%84%d8%b9%d8%b1%d8%a8"), 4L, std::string("/%d8%a7")}, // letters: their bytes
         {std::string("%ef%b7%b2"), 3L, std::string("/")},  // the ligature: a reference
         {std::string("%da%a9 <b>"), 2L, std::string("/")}, // 0x06A9 has no byte: a reference
         {std::string("plain & simple"), 1L, std::string("/")}});
    const auto r = Run();
    EXPECT_EQ(r.error, "");
    const std::string page = Page("arabic.html");
    EXPECT_NE(page.find("charset=windows-1256"), std::string::npos);
    EXPECT_NE(page.find("<SPAN lang=ar-sa>"), std::string::npos);
    EXPECT_NE(page.find("&#65010;"), std::string::npos);
    EXPECT_NE(page.find("&#01705; &lt;b&gt;"), std::string::npos);
    ExpectGolden("arabic.html", page);
}

TEST_F(HtmlExportJob, LogTextsReachThePageAsText) {
    const std::string longPage = "/" + std::string(12000, 'p');
    const std::vector<std::string> hostile = {"<script>alert(1)</script>",
                                              "\"quoted\" 'single'",
                                              "a & b",
                                              "/%00null",
                                              "</a></td></table>",
                                              longPage};
    auto flat = Definition(16, {{kPage, "Page"}, {kHits, "<i>Hits</i>\\n\"&\""}, {kPage, "Referrer Page"}});
    flat.HTMLFile = "hostile.html";
    flat.top_display = -1;
    std::vector<Row> rows;
    for (const auto& h : hostile)
        rows.push_back({h, 1L, h});
    Add(flat, rows);
    auto grouped = Definition(26, {{kEngine, "Engine"}, {kPage, "Page"}, {kHits, "Hits"}, {kOwner, "Owner"}});
    grouped.text_col17 = "PAGE";
    grouped.HTMLFile = "hostile.html";
    std::vector<Row> groupRows{{hostile[0], std::string(""), 1L, 0L}};
    for (const auto& h : hostile)
        groupRows.push_back({hostile[0], h, 1L, 1L});
    Add(grouped, groupRows);
    PageAliasMap aliases;
    aliases.emplace("/aliased", PageAlias{"/aliased", u"<Home> & \"more\""});
    auto aliased = Definition(6, {{kPage, "Page"}});
    aliased.HTMLFile = "hostile.html";
    Add(aliased, {{std::string("/aliased")}});
    source.context.aliasMode = true;
    source.context.aliases = &aliases;
    source.context.siteDomain = "exa\"mple.com";
    const auto r = Run();
    EXPECT_EQ(r.error, "");
    const auto parsed = test::ParsePage(Page("hostile.html"), HtmlPopupScript());
    ASSERT_TRUE(parsed.ok) << parsed.error;
    EXPECT_EQ(parsed.scripts, 1);
    std::multiset<std::string> cells(parsed.cells.begin(), parsed.cells.end());
    const test::ReadReport stored(store.path, reports[16]);
    ASSERT_TRUE(stored.rows);
    for (std::size_t i = 0; i < hostile.size(); ++i) {
        // The long page as the store keeps it (its first characters).
        const std::string h(stored.rows->Text(i, 0));
        SCOPED_TRACE(h.substr(0, 40));
        EXPECT_EQ(h, hostile[i].substr(0, h.size()));
        // First cell, further cell and detail cell (the wrap's line breaks are no text).
        EXPECT_EQ(cells.count(h), 3u);
        const std::string target = HtmlLinkTarget("http://www.exa\"mple.com" + h);
        bool ok = true;
        EXPECT_EQ(std::count(parsed.targets.begin(), parsed.targets.end(), test::DecodeEntities(target, ok)),
                  3);
    }
    EXPECT_EQ(cells.count("<Home> & \"more\""), 1u);
    EXPECT_EQ(cells.count("<i>Hits</i>\"&\""), 1u);
    EXPECT_GE(stored.rows->Text(5, 0).size(), 250u); // the long page fills its cell
    for (const auto& t : parsed.targets)
        EXPECT_EQ(t.find_first_of("<>\" '"), std::string::npos) << t.substr(0, 60);
}

TEST_F(HtmlExportJob, BuilderFailureEndsTheJob) {
    auto first = Definition(6, {{kPage, "Page"}, {kHits, "Hits"}});
    first.HTMLFile = "first.html";
    Add(first, {{std::string("/a"), 1L}});
    // The per-row pictures of report 16 go to "images", which is a file here.
    auto charts = Definition(16, {{kPage, "Page"}, {kAvgPages, "Avg pages"}});
    charts.HTMLFile = "charts.html";
    Add(charts, {{std::string("/a"), std::string("2.00")}});
    store.Distribution("r016-0000001-00", {{2, 5}});
    auto later = Definition(20, {{kPage, "Word"}, {kHits, "Hits"}});
    later.HTMLFile = "later.html";
    Add(later, {{std::string("w"), 1L}});
    std::filesystem::create_directories(exportFolder);
    std::ofstream(exportFolder / "images") << "not a folder";

    const auto r = Run();
    EXPECT_NE(r.error.find("error creating dir"), std::string::npos) << r.error;
    EXPECT_EQ(host.finished, 1);
    ASSERT_EQ(messages.shown().size(), 1u);
    EXPECT_NE(messages.shown()[0].text.find("error creating dir"), std::string::npos);
    // The page written before is ended; the failing report's page is head and end only; none after.
    const std::string page = Page("first.html");
    EXPECT_EQ(page.substr(page.size() - 14), "</body></html>");
    EXPECT_EQ(Page("charts.html").find("<TABLE"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(exportFolder / "later.html"));
    // The store was let go: it can be replaced.
    EXPECT_TRUE(std::filesystem::remove(store.path));
}

TEST_F(HtmlExportJob, AStoreThatDoesNotOpenEndsAtOnce) {
    source.storePath = store.dir / "missing.db";
    Add(Definition(6, {{kPage, "Page"}}), {{std::string("/a")}});
    const auto r = Run();
    EXPECT_FALSE(r.storeOpened);
    EXPECT_EQ(host.finished, 1);
    EXPECT_EQ(messages.shown().size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(exportFolder));
}

TEST_F(HtmlExportJob, SwitchedOffUnnamedAndMissingReportsWriteNoTable) {
    auto off = Definition(6, {{kPage, "Page"}});
    off.discard = true;
    Add(off, {{std::string("/off")}});
    auto removed = Definition(7, {{kPage, "File"}});
    removed.owner = GlobalReportsDefinition::kRemovedOwner;
    Add(removed, {{std::string("/removed")}});
    auto unnamed = Definition(8, {{kPage, "Country"}});
    unnamed.HTMLFile = "NULL";
    Add(unnamed, {{std::string("/unnamed")}});
    auto missing = Definition(10, {{kPage, "Browser"}});
    missing.HTMLFile = "shared.html";
    reports[10] = missing; // no table
    auto present = Definition(11, {{kPage, "Resource"}});
    present.HTMLFile = "shared.html";
    Add(present, {{std::string("/present")}});
    auto empty = Definition(12, {{kPage, "Page"}});
    empty.HTMLFile = "empty.html";
    Add(empty, {});
    // A page left by an earlier export is replaced.
    std::filesystem::create_directories(exportFolder);
    std::ofstream(exportFolder / "empty.html") << "<p>stale</p>";
    titles["empty.html"] = "Nothing";

    const auto r = Run();
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(r.reports, 1);
    EXPECT_EQ(r.pages, 2);
    EXPECT_FALSE(std::filesystem::exists(exportFolder / "r6.html"));
    EXPECT_FALSE(std::filesystem::exists(exportFolder / "r7.html"));
    EXPECT_FALSE(std::filesystem::exists(exportFolder / "NULL"));
    // The head goes with the first table written, not with the missing report before it.
    const std::string shared = Page("shared.html");
    EXPECT_EQ(shared.find("<p></p>"), std::string::npos);
    EXPECT_NE(shared.find("/present"), std::string::npos);
    const std::string emptyPage = Page("empty.html");
    EXPECT_EQ(emptyPage.find("stale"), std::string::npos);
    EXPECT_EQ(emptyPage.find("<TABLE"), std::string::npos);
    EXPECT_NE(emptyPage.find("<h2>Nothing</h2>"), std::string::npos);
    EXPECT_EQ(emptyPage.substr(emptyPage.size() - 14), "</body></html>");
}

TEST_F(HtmlExportJob, EachReportAddsFourPercentUpToAHundred) {
    struct Case {
        int reports;
        int percentage;
    } cases[] = {{1, 4}, {24, 96}, {25, 100}, {30, 100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reports);
        reports.clear();
        for (int id = 100; id < 100 + c.reports; ++id)
            reports[id] = Definition(id, {{kPage, "Page"}}); // no tables
        TheScanProgress().percentage = 77;
        Run();
        EXPECT_EQ(TheScanProgress().percentage.load(), c.percentage);
    }
}

TEST_F(HtmlExportJob, TheCustomReportComesFromItsOwnStore) {
    auto custom = Definition(42, {{kPage, "Detail Field"}, {kHits, "Nb"}});
    custom.HTMLFile = "custom.html";
    const auto customStore = store.dir / "cust_rep.db";
    store.Create(customStore);
    store.Write(custom, {{std::string("gold"), 3L}}, {}, customStore);
    store.db.closeDatabase(customStore);
    reports[42] = custom;
    const auto r = Run();
    EXPECT_EQ(r.reports, 1);
    EXPECT_NE(Page("custom.html").find("gold"), std::string::npos);
}

TEST_F(HtmlExportJob, APageThatCannotBeWrittenEndsTheJobWithItsName) {
    auto d = Definition(6, {{kPage, "Page"}});
    d.HTMLFile = "taken.html";
    Add(d, {{std::string("/a")}});
    std::filesystem::create_directories(exportFolder / "taken.html"); // a folder where the page goes
    const auto r = Run();
    EXPECT_NE(r.error.find("taken.html"), std::string::npos) << r.error;
    EXPECT_EQ(host.finished, 1);
    EXPECT_EQ(messages.shown().size(), 1u);
}

} // namespace
} // namespace quarn
