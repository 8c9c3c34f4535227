// The scan's report-run interface served by a GlobalReports object per pass: BeginReports
// builds it on the pass's stores, each Generate call runs one generator (ended alone when it
// fails), CloseReports destroys it (stores indexed and closed). The per-page referrer calls,
// SetUserManager and FinishScan go to the referrer host given (scan/ScanReferrerHost.h in a
// real run), when there is one; the report steps, browser-text numbering included, stay here.
#pragma once

#include <functional>
#include <memory>
#include <thread>

#include "reports/GlobalReports.h"
#include "scan/ReportRunHost.h"

namespace quarn {

class GlobalReportsHost : public ReportRunHost {
  public:
    // makeRun builds the run object of a pass; empty: a GlobalReports with every generator of
    // this folder installed (visitor and page reports).
    using RunFactory = std::function<std::unique_ptr<GlobalReports>(ReportRunSetup)>;
    explicit GlobalReportsHost(ReferrerAnalysisHost* referrers = nullptr, RunFactory makeRun = {});
    ~GlobalReportsHost() override;

    void SetupReferrerReports(const std::vector<ReferrerReportTask>& tasks, EntryPage& root,
                              const std::filesystem::path& clickPathStore) override;
    void SetCurrentPageText(std::string_view text, std::int32_t pageId) override;
    void SetVisitorNumber(std::int32_t visitor) override;
    void AnalyseReferrer(const ReferrerCall& call) override;
    std::string_view EngineHostText() const override;
    std::string_view CurrentKeyText() const override;
    void SetUserManager(AuthUsersManager& users) override;
    void FinishScan(JobHost& progress) override;

    // With more than one report thread and no global filters, builds the run now and has its
    // generators take their views and start the reports that read only views, hits and goal
    // clones; BeginReports then makes and opens the stores of that run.
    void StartReportsAhead(const ReportRunValues& values, const std::vector<PlannedReport>& reports,
                           EntryPage& root) override;
    void StopReportsAhead() override;
    bool BeginReports(const ReportRunValues& values) override;
    void PlanReports(const std::vector<PlannedReport>& reports) override;
    void PlanPageHistory(std::int32_t day) override;
    void NumberSessionsByKey(const std::filesystem::path& clickPathStore, std::int32_t first,
                             std::int32_t last, EntryPage& root) override;
    void Generate(ReportGenerator generator, const GlobalReportsDefinition* definition,
                  EntryPage& root) override;
    void LoadClickPathCookies(EntryPage& root) override;
    void PrepareUniqueVisitors() override;
    void WritePagesInbounds(std::int32_t day) override;
    void WritePagesOutbounds(std::int32_t day) override;
    void UpdateDateRanges(std::int32_t first, std::int32_t last) override;
    void WriteUnclosedSessions(std::int32_t last, std::int32_t window) override;
    void CloseReports() override;

    GlobalReports* Run() { return run_.get(); }

  private:
    void SyncSessionBase();
    // The run built by the factory (or with every generator of this folder) for the setup.
    std::unique_ptr<GlobalReports> MakeRun(ReportRunSetup setup) const;
    // Ends a run that did not come to CloseReports: work started ahead of its turn is stopped
    // and joined before the run goes.
    void DropRun();
    // Waits for the thread that starts the run's early work; a start that failed ends the run.
    void JoinEarlyStart();
    // The pay-per-click steps of the pass: browser-text numbering (asked for before the run
    // exists, so it runs when the run begins) and the paid-visit collection of report 39.
    void InstallPaidClickSteps(const ReportRunValues& values);

    ReferrerAnalysisHost* referrers_;
    EntryPage* numberByKeyRoot_ = nullptr;
    RunFactory makeRun_;
    std::unique_ptr<GlobalReports> run_;
    bool startedAhead_ = false; // run_ was built by StartReportsAhead
    std::thread earlyStart_;    // takes the views and starts the reports ahead
    const EntryPage* earlyRoot_ = nullptr;
    bool earlyStartFailed_ = false;
    std::int32_t* sessionNumberBase_ = nullptr;
};

// The setup of a pass from the scan's values. A cumulative yearly project keeps its combined
// reference file beside its cumulative store.
ReportRunSetup SetupFromRunValues(const ReportRunValues& values);

} // namespace quarn
