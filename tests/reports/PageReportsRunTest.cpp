#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "ReportFixture.h"
#include "ScriptedMessages.h"
#include "StoredReport.h"
#include "TempDir.h"
#include "reports/NotFoundReports.h"
#include "reports/PageHistory.h"
#include "reports/PageReportsRun.h"
#include "store/ReportFieldCode.h"
#include "util/FileTypeClassifier.h"
#include "visitors/Error404Manager.h"

namespace quarn::test {
namespace {

class PageReportsRunTest : public ::testing::Test {
  protected:
    std::filesystem::path Store() const { return dir_ / "General.db"; }

    static void Page(ClickPathSession& s, std::int32_t page, std::int32_t referrer, std::int16_t kind) {
        SessionPageHit h;
        h.pageId = page;
        h.referrerId = referrer;
        h.referrerClass = kind;
        h.day = s.firstHitTime - s.firstHitTime % kSecondsPerDay;
        h.time = s.firstHitTime + 10 * static_cast<std::int32_t>(s.pageHits.size());
        s.pageHits.push_back(h);
    }
    static void Hit(ClickPathSession& s, std::int32_t item, std::int16_t status, std::uint8_t kind) {
        SessionHitRecord h;
        h.pageId = item;
        h.time = s.firstHitTime;
        h.status = status;
        h.kind = kind;
        h.kiloBytes = 5.0f;
        h.referrerPageId = 1;
        s.hits.push_back(h);
    }

    // A pass of forty visits of three of six pages each, linked in and out, in a folder of its own;
    // Setup gives a run of it on `threads` report threads.
    struct LinkedVisits {
        TempDir dir;
        ScriptedMessages messages;
        LookupCaches caches;
        ReportPass pass{Noon(2009, 3, 7)};
        const std::int32_t today = Noon(2009, 3, 7) - Noon(2009, 3, 7) % kSecondsPerDay;
        LinkedVisits() {
            for (std::int32_t page = 1; page <= 6; ++page)
                caches.pages.Insert("/p" + std::to_string(page) + ".html", page);
            for (std::int32_t v = 0; v < 40; ++v) {
                FixtureSession visit;
                visit.start = 60 * v;
                visit.address = "10.0.0." + std::to_string(v % 7);
                visit.pages = 3;
                ClickPathSession& s = pass.Add(visit);
                Page(s, 1 + v % 6, 9, kExternalReferrer);
                Page(s, 1 + (v + 1) % 6, 1 + v % 6, kInternalReferrer);
                Page(s, 1 + (v * 5) % 6, 1 + (v + 1) % 6, kInternalReferrer);
            }
        }
        // Stored days of a history file inside the window of the run.
        PageHistoryMap StoredDays() const {
            PageHistoryMap stored;
            stored[2][today - kSecondsPerDay].count = 3;
            stored[2][today - kSecondsPerDay].keys[1] = 3;
            stored[5][today].count = 1;
            stored[5][today].keys[4] = 1;
            return stored;
        }
        ReportRunSetup Setup(int threads, bool clickPath) {
            ReportRunSetup setup = SetupFor(dir / "General.db", pass);
            setup.caches = &caches;
            setup.reportThreads = threads;
            setup.clickPathOption = clickPath;
            return setup;
        }
    };

    ScriptedMessages messages_;
    TempDir dir_;
    StandardDefinitions defs_;
    LookupCaches caches_;
};

TEST_F(PageReportsRunTest, ARunWritesThePageFileItemQueryAndMissingPageReportsAndThePageHistory) {
    caches_.pages.Insert("/index.html", 1);
    caches_.pages.Insert("/news.html", 2);
    caches_.pages.Insert("/get/tool.zip", 3);
    caches_.pages.Insert("/gone.html", 4);
    caches_.pages.Insert("/lost.html", 5);
    ReportPass pass(Noon(2009, 3, 7));
    FixtureSession first;
    first.hits = 3;
    ClickPathSession& a = pass.Add(first);
    Page(a, 1, 7, kExternalReferrer);
    Page(a, 2, 1, kInternalReferrer);
    Hit(a, 1, 200, 1);
    Hit(a, 3, 200, 2);
    FixtureSession second;
    second.start = 600;
    second.hits = 1;
    second.pages = 1;
    second.address = "10.0.0.2";
    ClickPathSession& b = pass.Add(second);
    Page(b, 2, 1, kInternalReferrer);
    Hit(b, 2, 200, 1);

    Error404Manager errors(dir_.path());
    errors.RecordHit(4, "/gone.html", "-", "10.0.0.1 GET /gone.html 404");
    External404PageMap outside;
    outside[5].hitCount = 1;
    outside[5].linesByReferrer["http://other.example/"] = {"10.0.0.9 GET /lost.html 404"};
    const std::string earlier = "old line\n";
    dir_.Write(kErr404FileName, earlier);

    ReportRunSetup setup = SetupFor(Store(), pass);
    setup.caches = &caches_;
    PageHistory inbound;
    PageReportsContext context;
    context.errors404 = &errors;
    context.external404 = &outside;
    context.pageInbounds = &inbound;
    context.isFile = [](std::string_view t) { return t.ends_with(".zip"); };
    test::ReportRunOptions options;
    options.make = [&context](const ReportRunSetup& s) {
        auto run = std::make_unique<GlobalReports>(s);
        InstallPageReports(*run, context);
        return run;
    };
    test::RunReports(setup, pass.Root(), defs_.Lookup(), options);

    const StoredReport r6(Store(), 6, &defs_[6]);
    std::map<std::string, std::int64_t> hitsByPage;
    for (std::size_t row = 0; row < r6.size(); ++row)
        hitsByPage[r6.Text(row, fieldcode::kPages)] = r6.Number(row, fieldcode::kPagesAccessed);
    EXPECT_EQ(hitsByPage, (std::map<std::string, std::int64_t>{{"/index.html", 1}, {"/news.html", 2}}));

    const StoredReport r7(Store(), 7, &defs_[7]);
    ASSERT_EQ(r7.size(), 1u);
    EXPECT_EQ(r7.Text(0, fieldcode::kFiles), "/get/tool.zip");

    const StoredReport r37(Store(), 37, &defs_[37]);
    EXPECT_EQ(r37.size(), 6u); // three items, each with its referrer page

    // Report 13 then report 12: each referrer row's range selects its raw line after the old one.
    std::vector<std::pair<int, std::vector<std::string>>> linesByReport;
    for (int id : {13, 12}) {
        const StoredReport report(Store(), id, &defs_[id]);
        ASSERT_TRUE(report.Reader().DefinitionMatches()) << id;
        ASSERT_EQ(report.size(), 2u);
        // The referrer row comes first; its two hidden columns are the first and the last line.
        std::vector<std::string> lines;
        ASSERT_TRUE(ReadErr404Lines(
            dir_ / kErr404FileName, static_cast<std::int32_t>(report.Number(0, fieldcode::kHiddenLong, 0)),
            static_cast<std::int32_t>(report.Number(0, fieldcode::kHiddenLong, 1)), lines));
        linesByReport.emplace_back(id, lines);
    }
    EXPECT_EQ(linesByReport[0].second, (std::vector<std::string>{"10.0.0.1 GET /gone.html 404"}));
    EXPECT_EQ(linesByReport[1].second, (std::vector<std::string>{"10.0.0.9 GET /lost.html 404"}));
    EXPECT_TRUE(errors.Counts().empty()); // the 404 store starts the next run empty

    // The inbound history went to the document's map and to the project folder.
    EXPECT_EQ(inbound.ToMap().at(2).begin()->second.count, 2);
    const auto index = IndexPageHistoryFile(dir_ / kPagesInboundsFileName);
    ASSERT_TRUE(index.count(2));
    PageDayMap days;
    LoadPageHistoryRecord(dir_ / kPagesInboundsFileName, index.at(2), days);
    ASSERT_EQ(days.size(), 1u);
    EXPECT_EQ(days.begin()->second.keys.at(1), 2);
    EXPECT_TRUE(std::filesystem::exists(dir_ / kPagesOutboundsFileName));
    EXPECT_TRUE(messages_.shown().empty()) << messages_.shown().front().text;
}

// Every cell of a stored report, row by row.
std::vector<std::string> CellsOf(const StoredReport& report) {
    std::vector<std::string> cells;
    for (std::size_t row = 0; row < report.size(); ++row) {
        std::map<int, int> nth;
        for (const ResultColumn& column : report.Reader().Columns()) {
            const ResultCell c = report.Cell(row, column.code, nth[column.code]++);
            cells.push_back(c.text + "|" + std::to_string(c.number) + "|" + std::to_string(c.real) + "|" +
                            std::to_string(c.count));
        }
    }
    return cells;
}

// A trail's nodes in the order they were made.
std::string NodesOf(const SessionTrail& trail) {
    std::string out;
    for (std::size_t at = 0; at < trail.size(); ++at) {
        const TrailNode& n = trail[static_cast<SessionTrail::Place>(at)];
        for (const std::int32_t v : {n.pageId, n.queryId, n.timeIn, n.timeOut, n.firstChild, n.nextSibling})
            out += std::to_string(v) + ",";
        out += std::to_string(n.cached) + std::to_string(n.fromReferrer) + " ";
    }
    return out;
}

TEST_F(PageReportsRunTest, TrailsBuiltOnThreadsNumberTextsAndTellTheirFaultsAsOneThreadDoes) {
    // Seven hundred visits whose trails the page report builds: some are referred by pages never
    // shown (their texts are numbered in visit order, some by more than one visit), some by a
    // page off the site (a message each), some are spiders without a landing referrer.
    struct Result {
        std::vector<std::string> texts, shown, rows;
        std::vector<std::string> trails;
    } results[4];
    for (const int threads : {1, 2, 3, 4}) {
        Result& r = results[threads - 1];
        TempDir dir;
        ScriptedMessages messages;
        LookupCaches caches;
        for (std::int32_t page = 1; page <= 6; ++page) {
            caches.pages.Insert("/p" + std::to_string(page) + ".html", page);
            caches.pages.Insert("http://www.site.example/p" + std::to_string(page) + ".html", 100 + page);
        }
        for (std::int32_t k = 0; k < 8; ++k)
            caches.pages.Insert("http://www.site.example/new-" + std::to_string(k) + ".html", 200 + k);
        caches.pages.Insert("http://elsewhere.example/x.html", 300);
        caches.refererPages.Insert("http://search.example/?q=shoes", 9);
        ReportPass pass(Noon(2009, 3, 7));
        pass.Context().caches = &caches;
        pass.Context().settings.siteDomain = "www.site.example";
        std::vector<ClickPathSession*> sessions;
        for (std::int32_t v = 0; v < 700; ++v) {
            FixtureSession visit;
            visit.start = 5 * v;
            visit.address = "10.0." + std::to_string(v / 200) + "." + std::to_string(v % 200);
            visit.pages = 3;
            visit.spider = v % 31 == 5;
            ClickPathSession& s = pass.Add(visit);
            s.clickTrail.Release();
            s.clickTrailBuilt = false;
            s.hasReferrer = true;
            if (visit.spider && v % 2 == 1) s.SetLandingReferrer("-");
            Page(s, 1 + v % 6, 9, kExternalReferrer);
            Page(s, 1 + (v + 1) % 6, 101 + v % 6, kInternalReferrer);
            std::int32_t third = 101 + (v + 1) % 6;
            if (v % 50 == 7) third = 200 + (v / 100) % 8;
            if (v % 97 == 13) third = 300;
            Page(s, 1 + (v * 5) % 6, third, kInternalReferrer);
            sessions.push_back(&s);
        }
        ReportRunSetup setup = SetupFor(dir / "General.db", pass);
        setup.caches = &caches;
        setup.reportThreads = threads;
        test::ReportRunOptions options;
        options.make = [](const ReportRunSetup& s) {
            auto run = std::make_unique<GlobalReports>(s);
            InstallPageReports(*run);
            return run;
        };
        test::RunReports(setup, pass.Root(), defs_.Lookup(), options);
        for (const NumberedText& t : caches.pages.EntriesBetween(-1))
            r.texts.push_back(std::to_string(t.number) + " " + std::string(t.text));
        for (const auto& m : messages.shown())
            r.shown.push_back(m.text);
        r.rows = CellsOf(StoredReport(dir / "General.db", 6, &defs_[6]));
        for (const ClickPathSession* s : sessions)
            r.trails.push_back(std::to_string(s->clickTrailBuilt) + " " + NodesOf(s->ClickTrail()));
    }
    for (int k = 1; k < 4; ++k) {
        SCOPED_TRACE(std::to_string(k + 1) + " threads");
        EXPECT_EQ(results[k].texts, results[0].texts);
        EXPECT_EQ(results[k].shown, results[0].shown);
        EXPECT_EQ(results[k].rows, results[0].rows);
        EXPECT_EQ(results[k].trails, results[0].trails);
    }
    // The pages never shown were numbered after the known ones, in the order they were met.
    ASSERT_GE(results[0].texts.size(), 26u);
    EXPECT_EQ(results[0].texts[21], "301 /new-0.html");
    EXPECT_EQ(results[0].texts[22], "302 /new-1.html");
    EXPECT_EQ(results[0].shown.size(), 8u); // one per visit referred from off the site
    EXPECT_GT(results[0].rows.size(), 6u);
}

// What a run leaves of the page history in its folder: each history file's bytes (a folder in
// its way shows as such), and every other name that starts with a history file's.
std::map<std::string, std::string> HistoryFilesIn(const TempDir& dir) {
    std::map<std::string, std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        const std::string name = entry.path().filename().string();
        if (!name.starts_with(kPagesInboundsFileName) && !name.starts_with(kPagesOutboundsFileName)) continue;
        found[name] = entry.is_directory() ? "(folder)" : ReadFileBytes(entry.path());
    }
    return found;
}

TEST_F(PageReportsRunTest, HistoryFilesWrittenAheadOnThreadsEqualThoseWrittenAtTheirTurn) {
    struct Case {
        const char* name;
        bool clickPath;
        bool outboundsInTheWay;
    } cases[] = {{"after the click path", true, false},
                 {"without a click path", false, false},
                 {"a folder where the outbound file goes", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::map<std::string, std::string> files[2];
        std::vector<std::string> shown[2];
        for (int threads : {1, 4}) {
            const int k = threads == 1 ? 0 : 1;
            LinkedVisits v;
            const TempDir& dir = v.dir;
            // Stored days of both files inside the window: they are summed with the run's.
            const PageHistoryMap stored = v.StoredDays();
            ASSERT_TRUE(WritePageHistoryFile(dir / kPagesInboundsFileName, stored, v.today));
            if (c.outboundsInTheWay)
                std::filesystem::create_directory(dir / kPagesOutboundsFileName);
            else
                ASSERT_TRUE(WritePageHistoryFile(dir / kPagesOutboundsFileName, stored, v.today));

            const ReportRunSetup setup = v.Setup(threads, c.clickPath);
            test::ReportRunOptions options;
            options.make = [](const ReportRunSetup& s) {
                auto run = std::make_unique<GlobalReports>(s);
                InstallPageReports(*run);
                return run;
            };
            test::RunReports(setup, v.pass.Root(), defs_.Lookup(), options);
            files[k] = HistoryFilesIn(dir);
            for (const auto& m : v.messages.shown())
                shown[k].push_back(m.text.substr(0, m.text.find(dir.path().string())));
        }
        EXPECT_EQ(files[1], files[0]);
        EXPECT_EQ(shown[1], shown[0]);
        ASSERT_EQ(files[0].size(), 2u); // no replacement is left beside them
        EXPECT_GT(files[0].at(kPagesInboundsFileName).size(), 100u);
        EXPECT_EQ(shown[0].size(), c.outboundsInTheWay ? 1u : 0u);
    }
}

TEST_F(PageReportsRunTest, ARunThatEndsBeforeTheHistoryTurnsLeavesTheStoredFilesAsTheyWere) {
    // The files are written ahead once each history is complete; the run then ends without
    // reaching their turns.
    for (const bool clickPath : {false, true}) {
        SCOPED_TRACE(clickPath ? "after the click path" : "after the page report");
        LinkedVisits v;
        for (const char* name : {kPagesInboundsFileName, kPagesOutboundsFileName})
            ASSERT_TRUE(WritePageHistoryFile(v.dir / name, v.StoredDays(), v.today));
        const std::map<std::string, std::string> before = HistoryFilesIn(v.dir);
        {
            GlobalReports run(v.Setup(4, clickPath));
            InstallPageReports(run);
            ASSERT_TRUE(run.OpenStores());
            run.SetEntryTable(&v.pass.Root());
            run.PlanPageHistory(v.today);
            run.GenerateReport6(defs_[6]);
            if (clickPath) run.GenerateClickPath();
        }
        // Once the run object is gone, though it hands its generators to a thread of their own.
        EXPECT_EQ(HistoryFilesIn(v.dir), before);
        EXPECT_TRUE(v.messages.shown().empty());
    }
}

} // namespace
} // namespace quarn::test
