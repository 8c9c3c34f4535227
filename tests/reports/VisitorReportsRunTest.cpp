#include <gtest/gtest.h>

#include <memory>

#include "ReportFixture.h"
#include "ScriptedMessages.h"
#include "StoredReport.h"
#include "TempDir.h"
#include "platform/Bytes.h"
#include "reports/ClickPathRefs.h"
#include "reports/ResultReader.h"
#include "reports/VisitorReportsRun.h"
#include "scan/DeferredRelease.h"
#include "store/ReportFieldCode.h"
#include "util/FileTypeClassifier.h"

namespace quarn {
namespace {

using test::FixtureSession;
using test::ReportPass;

class VisitorReportsRunTest : public ::testing::Test {
  protected:
    std::filesystem::path Store() const { return dir_ / "General.db"; }

    // The session's hits, one a minute from its start, all pages.
    static void Hits(ClickPathSession& s, int count, float kb = 1.0f, std::int16_t status = 200) {
        for (int i = 0; i < count; ++i) {
            SessionHitRecord h;
            h.time = s.firstHitTime + 60 * i;
            h.kiloBytes = kb;
            h.kind = static_cast<std::uint8_t>(HitKind::Page);
            h.status = status;
            h.pageId = 0;
            s.hits.push_back(h);
        }
    }

    // The rows of report id; -1 when its table cannot be read.
    std::int64_t Rows(int id) {
        auto reader = ResultReader::Open(Store(), id, &defs_[id]);
        EXPECT_TRUE(reader) << id << ": " << reader.failure().message;
        return reader ? static_cast<std::int64_t>(reader->RowCount()) : -1;
    }

    test::ScriptedMessages messages_;
    test::TempDir dir_;
    test::StandardDefinitions defs_;
};

TEST_F(VisitorReportsRunTest, TheRunWritesEveryReportAndKeepsOneAolEstimate) {
    ReportPass pass(test::Noon(2009, 3, 7));
    Hits(pass.Add({.start = 0, .duration = 120, .hits = 3, .pages = 3, .kiloBytes = 3.0, .cookie = "c1"}), 3);
    Hits(pass.Add(
             {.start = 600, .duration = 60, .hits = 2, .pages = 2, .kiloBytes = 2.0, .address = "10.0.0.2"}),
         2, 1.0f, 304);
    Hits(pass.Add(
             {.start = 900, .duration = 0, .hits = 1, .pages = 1, .kiloBytes = 1.0, .address = "10.0.0.3"}),
         1);
    Hits(pass.Add({.start = 1200,
                   .duration = 60,
                   .hits = 2,
                   .pages = 2,
                   .kiloBytes = 2.0,
                   .address = "66.1.1.1",
                   .spider = true}),
         2);
    Hits(pass.Add({.start = 1500,
                   .duration = 60,
                   .hits = 2,
                   .pages = 2,
                   .kiloBytes = 2.0,
                   .address = "172.16.0.1",
                   .aol = true}),
         2);
    TheLookupCaches().pages.Insert("/index.html", 0);
    ReportRunSetup setup = test::SetupFor(Store(), pass);
    setup.aolRatio = 0.5;
    test::ReportRunOptions options;
    options.make = [](const ReportRunSetup& s) {
        auto run = std::make_unique<GlobalReports>(s);
        InstallVisitorReports(*run);
        return run;
    };
    std::int32_t aolEstimate = -1;
    options.inspect = [&aolEstimate](GlobalReports& run) { aolEstimate = run.AolEstimate(); };
    test::RunReports(setup, pass.Root(), defs_.Lookup(), options);

    EXPECT_EQ(Rows(4), 2); // one day and the total
    EXPECT_EQ(Rows(5), 24);
    EXPECT_EQ(Rows(43), 7);
    EXPECT_EQ(Rows(34), 1); // the two 304 answers of /index.html
    EXPECT_EQ(Rows(3), 0);  // no spider catalogue, no tallies
    EXPECT_EQ(Rows(8), 2);  // every address unresolved; the AOL traffic on the United States
    // Countries left the spider out (three sessions: estimate 1); the sessions report reuses it.
    EXPECT_EQ(aolEstimate, 1);
    EXPECT_EQ(Rows(36), 5); // four sessions and the AOL row
    const test::StoredReport r36(Store(), 36, &defs_[36]);
    ASSERT_EQ(r36.size(), 5u);
    EXPECT_EQ(r36.Text(4, fieldcode::kUserId), "1 estimated AOL America visitors");
    // The placeholder of the estimated visitors and the three people (the spider is excluded).
    EXPECT_EQ(ReadRowRefs(ClickPathRefsFile(Store()), 4, 1).size(), 4u);
}

// The views live from the early start to the last planned visitor report, not to the end of the
// run; a visitor report run out of plan afterwards takes them afresh.
TEST_F(VisitorReportsRunTest, TheViewsGoWithTheLastPlannedReportAndALaterOneTakesThemAfresh) {
    ReportPass pass(test::Noon(2009, 3, 7));
    Hits(pass.Add({.start = 0, .duration = 120, .hits = 3, .pages = 3, .kiloBytes = 3.0}), 3);
    Hits(pass.Add({.start = 600, .duration = 60, .hits = 2, .pages = 2, .address = "10.0.0.2"}), 2);
    ReportRunSetup setup = test::SetupFor(Store(), pass);
    setup.reportThreads = 2;
    GlobalReports run(setup);
    InstallVisitorReports(run);
    run.SetPlannedReports({{5, &defs_[5]}, {8, &defs_[8]}});
    run.SetEntryTable(&pass.Root());
    std::weak_ptr<const SessionViews> views;
    run.AddEarlyStart(
        [&views](GlobalReports& r) { views = r.TakeSessionViews(); }); // the visitor reports' own
    run.StartEarly();
    ASSERT_TRUE(run.OpenStores());
    run.ReportHourlyActivity(defs_[5]);
    WaitForDeferredReleases();
    EXPECT_FALSE(views.expired()) << "report 8 still reads them";
    run.GenerateReport8(defs_[8]);
    WaitForDeferredReleases();
    EXPECT_TRUE(views.expired());
    run.ReportDayOfWeek(defs_[43]);
    EXPECT_EQ(Rows(5), 24);
    EXPECT_EQ(Rows(8), 1);
    EXPECT_EQ(Rows(43), 7);
}

} // namespace
} // namespace quarn
