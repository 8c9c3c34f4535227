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
