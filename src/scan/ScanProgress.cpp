#include "scan/ScanProgress.h"

#include <algorithm>
#include <exception>

#include "platform/Ansi.h"
#include "platform/Messages.h"

namespace quarn {

ScanProgressState& TheScanProgress() {
    static ScanProgressState state;
    return state;
}

ScanPhaseObserver& ScanPhaseObserverHook() {
    static ScanPhaseObserver observer;
    return observer;
}

ProgressTextObserver& ProgressTextObserverHook() {
    static ProgressTextObserver observer;
    return observer;
}

void JobHost::SetPercentage(int percent) {
    ScanProgressState& state = TheScanProgress();
    std::lock_guard<std::mutex> lock(state.logScanLock);
    state.percentage = std::clamp(percent, 0, 100);
}

void RunJob(JobHost& host, const std::function<void(JobHost&)>& body) {
    FinishedGuard finished(host);
    try {
        body(host);
    } catch (const std::exception& e) {
        ShowMessage(std::string("The job stopped: ") + e.what(), MsgIcon::Stop);
    } catch (...) {
        ShowMessage("The job stopped on an unexpected error.", MsgIcon::Stop);
    }
}

JobKind SelectJob(const JobRequest& r) {
    if (r.hasReader) return JobKind::LogScan;
    if (r.hasCustomReport) return JobKind::CustomReport;
    if (r.optimiser) return JobKind::KeywordOptimiser;
    if (r.jobText.empty()) return JobKind::HtmlExport;
    if (r.hasCookieManager) return JobKind::VisitorReport;
    return JobKind::CumulativeMerge;
}

bool CancelEnabledAtStart(JobKind kind) {
    return kind != JobKind::HtmlExport && kind != JobKind::VisitorReport;
}

std::string InitialStatusText(const JobRequest& r) {
    if (r.hasReader) return kReadingLogFileText + r.filePath;
    if (!r.jobText.empty()) return AnsiToUtf8(r.jobText);
    return kGeneratingHtmlText;
}

JobProcedure DispatchJobs(JobProcedures procedures) {
    return [p = std::move(procedures)](JobKind kind, JobHost& host) {
        const std::function<void(JobHost&)>* job = nullptr;
        switch (kind) {
        case JobKind::LogScan:
            job = &p.logScanThread;
            break;
        case JobKind::CustomReport:
            job = &p.buildReportJob;
            break;
        case JobKind::KeywordOptimiser:
            job = &p.kwOptimizerThreadProc;
            break;
        case JobKind::HtmlExport:
            job = &p.htmlExportThread;
            break;
        case JobKind::VisitorReport:
            job = &p.buildVisitorReportJob;
            break;
        case JobKind::CumulativeMerge:
            job = &p.cumulativeMergeThread;
            break;
        }
        if (job && *job) (*job)(host);
    };
}

void JobThread::Start(JobHost& host, std::function<void(JobHost&)> body) {
    Join();
    thread_ = std::thread([&host, body = std::move(body)] { RunJob(host, body); });
}

} // namespace quarn
