#include <gtest/gtest.h>

#include "RunDocument.h"
#include "app/EditedSettings.h"
#include "app/ReportCatalogue.h"
#include "app/RunControl.h"
#include "store/ReportFieldCode.h"

namespace quarn {
namespace {

using test::Records;
using test::Utc;

// A pass that stops as a cancelled scan does.
class StoppedPass final : public ScanPassRunner {
  public:
    ScanPassOutcome RunPass(CDaoViewDoc&, const ScanPassPlan&) override {
        ScanPassOutcome o;
        o.aborted = true;
        return o;
    }
};

// The full scan, with Cancel pressed as it starts.
class CancelledPass final : public ScanPassRunner {
  public:
    CancelledPass(RunControl& control, ScanPassRunner& scan) : control_(control), scan_(scan) {}
    ScanPassOutcome RunPass(CDaoViewDoc& doc, const ScanPassPlan& plan) override {
        running = control_.Running();
        control_.Cancel();
        return scan_.RunPass(doc, plan);
    }
    bool running = false;

  private:
    RunControl& control_;
    ScanPassRunner& scan_;
};

class DocumentFaces : public test::RunDocument {
  protected:
    DocumentRunControl run{doc};
    DocumentReportCatalogue catalogue{doc};
    DocumentSettings settings{doc};
};

TEST_F(DocumentFaces, ARunComesBackAsAValueAndItsReportsReadThroughTheCatalogue) {
    EXPECT_FALSE(run.CanStart());
    EXPECT_EQ(run.Start().status, RunOutcome::Status::NothingToRun);
    EXPECT_FALSE(catalogue.HasResults(2));
    EXPECT_EQ(catalogue.StoredPeriod().error(), ReadError::NoStore);

    OpenLog("a.log", Records(Utc(2024, 5, 1), 60, 45));
    ASSERT_TRUE(run.CanStart());
    const RunOutcome outcome = run.Start();
    EXPECT_EQ(outcome.status, RunOutcome::Status::Finished);
    EXPECT_EQ(outcome.passes, 1);
    EXPECT_EQ(outcome.recordsRead, 60);
    EXPECT_FALSE(outcome.cumulativeUpdateFailed);
    ASSERT_TRUE(run.LastOutcome());
    EXPECT_FALSE(run.Running());
    EXPECT_FALSE(run.CanStart());

    const auto categories = catalogue.Categories();
    ASSERT_FALSE(categories.empty());
    EXPECT_EQ(categories.front().name, "Traffic");
    const auto entries = catalogue.Entries();
    EXPECT_GT(entries.size(), categories.size());
    ASSERT_NE(catalogue.Definition(2), nullptr);
    EXPECT_EQ(catalogue.Definition(100000), nullptr);

    ASSERT_TRUE(catalogue.HasResults(2));
    auto reader = catalogue.OpenReport(2);
    ASSERT_TRUE(reader) << reader.failure().message;
    EXPECT_TRUE(reader->DefinitionMatches());
    const auto visits = reader->ColumnOf(fieldcode::kVisits);
    ASSERT_TRUE(visits);
    auto rows = reader->ReadAllRows();
    ASSERT_TRUE(rows);
    std::int64_t sum = 0;
    for (std::size_t i = 0; i < rows->size(); ++i)
        sum += rows->Number(i, *visits);
    EXPECT_GT(sum, 0);
    auto period = catalogue.StoredPeriod();
    ASSERT_TRUE(period);
    EXPECT_EQ(period->first, test::Calendar(Utc(2024, 5, 1)));

    catalogue.SetCurrentReport(2);
    EXPECT_EQ(doc.currentReportId, 2);
    EXPECT_EQ(catalogue.CurrentReport(), 2);
}

TEST_F(DocumentFaces, AStoppedRunSaysSo) {
    StoppedPass stopped;
    doc.run.scanner = &stopped;
    OpenLog("a.log", Records(Utc(2024, 5, 1), 5, 45));
    const RunOutcome outcome = run.Start();
    EXPECT_EQ(outcome.status, RunOutcome::Status::Stopped);
    EXPECT_TRUE(doc.logFiles.empty());
}

TEST_F(DocumentFaces, CancelStopsTheRunningScan) {
    CancelledPass cancelled(run, *scan);
    doc.run.scanner = &cancelled;
    OpenLog("a.log", Records(Utc(2024, 5, 1), 6000, 1));
    const RunOutcome outcome = run.Start();
    EXPECT_TRUE(cancelled.running);
    EXPECT_EQ(outcome.status, RunOutcome::Status::Stopped);
    EXPECT_LT(outcome.recordsRead, 6000);
    EXPECT_EQ(run.LastOutcome()->status, RunOutcome::Status::Stopped);
    EXPECT_FALSE(run.Running());
}

TEST_F(DocumentFaces, EditedSettingsAreSavedAndReadBack) {
    ProgramSettings program = settings.Program();
    program.visitTimeOut = 900;
    program.timeZone = 3;
    ASSERT_TRUE(settings.SaveProgram(program));
    ProjectSettings project = settings.Project();
    project.clickPath = !project.clickPath;
    project.cookieName = "visitor";
    ASSERT_TRUE(settings.SaveProject(project));
    EXPECT_EQ(settings.Program().visitTimeOut, 900);
    EXPECT_EQ(settings.Project().cookieName, "visitor");

    CDaoViewDoc again(data.path());
    again.run.ui = &ui;
    ASSERT_TRUE(again.OnNewDocument());
    DocumentSettings reread(again);
    EXPECT_EQ(reread.Program().visitTimeOut, 900);
    EXPECT_EQ(reread.Program().timeZone, 3);
    EXPECT_EQ(reread.Project().clickPath, project.clickPath);
    EXPECT_EQ(reread.Project().cookieName, "visitor");
}

} // namespace
} // namespace quarn
