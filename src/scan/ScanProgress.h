// The shared state of the one running job (percentage, cancel flag and event, the two locks),
// the job host a worker reports to, the choice of the job procedure, and the job thread that
// always tells its host it finished.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace quarn {

// Process-wide: only one job runs at a time (the user-interface thread waits in its dialog).
class ScanProgressState {
  public:
    std::atomic<int> percentage{0};
    // Cancel: the flag stays set; the event is auto-reset, a poll that sees it consumes it.
    std::atomic<bool> cancelFlag{false};
    std::atomic<bool> cancelEvent{false};
    // Taken around each write of the percentage: the log scan, the keyword optimiser and the
    // custom report take the first, the merge, the HTML export and the visitor report the second.
    // A reader of both takes the merge/export lock first.
    std::mutex logScanLock;
    std::mutex mergeExportLock;

    void Reset() {
        percentage = 0;
        cancelFlag = false;
        cancelEvent = false;
    }
    void RequestCancel() {
        cancelFlag = true;
        cancelEvent = true;
    }
    // The zero-time-out wait on the cancel event.
    bool PollCancelEvent() { return cancelEvent.exchange(false); }
};

ScanProgressState& TheScanProgress();

// What a job's worker reports to. The worker never touches a widget: the dialog that
// implements this marshals each call to its own thread.
class JobHost {
  public:
    virtual ~JobHost() = default;
    // The percentage (clamped to 0..100) under the log-scan lock.
    virtual void SetPercentage(int percent);
    virtual void SetProgressText(const std::string& text) = 0; // 8-bit (Windows-1252)
    virtual bool CancelRequested() const { return TheScanProgress().cancelFlag; }
    virtual bool PollCancelEvent() { return TheScanProgress().PollCancelEvent(); }
    virtual void DisableCancelButton() = 0;
    // The end message: called once, on every path of the job.
    virtual void Finished() = 0;
};

// Calls host.Finished() when it goes out of scope, whatever way the job ends.
class FinishedGuard {
  public:
    explicit FinishedGuard(JobHost& host) : host_(host) {}
    ~FinishedGuard() { host_.Finished(); }
    FinishedGuard(const FinishedGuard&) = delete;
    FinishedGuard& operator=(const FinishedGuard&) = delete;

  private:
    JobHost& host_;
};

// Runs a job body: an exception ends the job with a message (never the program), and the host
// hears Finished on every path.
void RunJob(JobHost& host, const std::function<void(JobHost&)>& body);

// The job procedures the progress dialog can start, by the first member that selects them.
enum class JobKind { LogScan, CustomReport, KeywordOptimiser, HtmlExport, VisitorReport, CumulativeMerge };

struct JobRequest {
    bool hasReader = false;
    bool hasCustomReport = false;
    bool optimiser = false;
    std::string jobText; // 8-bit; empty selects the HTML export
    bool hasCookieManager = false;
    std::string filePath; // the reader's file, for the status text (UTF-8)
};

JobKind SelectJob(const JobRequest& request);
bool CancelEnabledAtStart(JobKind kind);
// The status text the dialog opens with (UTF-8).
std::string InitialStatusText(const JobRequest& request);

// The job procedures a dialog runs; the app hands in the real ones (the jobs of later work are
// stubs that return at once).
using JobProcedure = std::function<void(JobKind, JobHost&)>;

// The job procedures by name; the ones not built yet stay empty and the job then only ends
// (the host still hears Finished). The app fills the members it has.
struct JobProcedures {
    std::function<void(JobHost&)> logScanThread;         // LogScanThread
    std::function<void(JobHost&)> buildReportJob;        // CustomReports::BuildReportJob
    std::function<void(JobHost&)> kwOptimizerThreadProc; // KWOptimizerThreadProc
    std::function<void(JobHost&)> htmlExportThread;      // HtmlExportThread
    std::function<void(JobHost&)> buildVisitorReportJob; // CookieManager::BuildVisitorReportJob
    std::function<void(JobHost&)> cumulativeMergeThread; // CumulativeMergeThread
};

// A JobProcedure that runs the member of procedures the kind selects.
JobProcedure DispatchJobs(JobProcedures procedures);

// The parts of a scan pass a benchmark shows apart: reading the logs (parsing and the sessions),
// the visitor pass over the sessions, and the report run. The observer hears each part begin and
// end on the scan's thread; it is empty outside benchmarks.
enum class ScanPhase { Reading, VisitorPass, ReportRun };
using ScanPhaseObserver = std::function<void(ScanPhase, bool starting)>;
ScanPhaseObserver& ScanPhaseObserverHook();
// Hears every progress text of a headless pass (the window's dialog shows them instead); empty
// outside benchmarks, which time the report steps by it.
using ProgressTextObserver = std::function<void(const std::string& text)>;
ProgressTextObserver& ProgressTextObserverHook();

inline constexpr char kReadingLogFileText[] = "Reading Log File:";
inline constexpr char kGeneratingHtmlText[] = "Generating HTML Files";
inline constexpr char kUpdatingReferrersText[] = "Updating Referrers";

// One worker thread of a job. The destructor waits for it.
class JobThread {
  public:
    JobThread() = default;
    ~JobThread() { Join(); }
    JobThread(const JobThread&) = delete;
    JobThread& operator=(const JobThread&) = delete;

    void Start(JobHost& host, std::function<void(JobHost&)> body);
    void Join() {
        if (thread_.joinable()) thread_.join();
    }

  private:
    std::thread thread_;
};

} // namespace quarn
