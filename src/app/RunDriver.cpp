// The analysis-run driver: one run of passes over the document's log files (several when
// memory is short, one per month in a monthly project), the merge of each pass into the
// cumulative store; the full scan runs when no other scan is registered.
#include <cmath>
#include <mutex>
#include <system_error>

#include "app/CDaoViewDoc.h"
#include "app/LogScanRunner.h"
#include "app/ProjectFiles.h"
#include "goals/GoalPersistence.h"
#include "output/HeapReservation.h"
#include "platform/Ansi.h"
#include "platform/Error.h"
#include "platform/Messages.h"
#include "reports/CumulativeMerge.h"
#include "scan/ScanProgress.h"
#include "scan/input/LogFileEntry.h"
#include "util/SiteContext.h"

namespace quarn {

namespace {

// Adds the pass's result tables into the cumulative store on the calling thread.
class ResultStoreMerger final : public CumulativeMerger {
  public:
    bool Merge(CDaoViewDoc& doc, const std::filesystem::path& runStore,
               const std::filesystem::path& cumulativeStore) override {
        return MergeRunStore(doc, runStore, cumulativeStore, {});
    }
};

std::mutex& FactoryLock() {
    static std::mutex m;
    return m;
}

ScanRunnerFactory& Factory() {
    static ScanRunnerFactory f;
    return f;
}

} // namespace

bool MergeRunStore(CDaoViewDoc& doc, const std::filesystem::path& runStore,
                   const std::filesystem::path& cumulativeStore, const std::function<bool()>& cancelled) {
    std::error_code ec;
    if (runStore == cumulativeStore || !std::filesystem::exists(runStore, ec)) return true;
    std::filesystem::create_directories(cumulativeStore.parent_path(), ec);
    const ReportDefinitionMap& defs = doc.project.reportDefinitions;
    const DefinitionLookup lookup = [&defs](int id) -> const GlobalReportsDefinition* {
        const auto it = defs.find(id);
        return it == defs.end() ? nullptr : &it->second;
    };
    std::string error;
    // Cancel or a failure leaves the cumulative store and its references as they were.
    if (MergeIntoCumulative(runStore, cumulativeStore, lookup, cancelled, &error)) return true;
    doc.SetMergeErrorText(Utf8ToUtf16("Cannot update " + cumulativeStore.string() + ": " + error));
    doc.cumulUpdateFailed = doc.GetCumulativeMode() == 2 || doc.cumulUpdateFailed;
    return false;
}

RecordObserver& RecordObserverHook() {
    static RecordObserver observer;
    return observer;
}

void SetDefaultScanRunnerFactory(ScanRunnerFactory factory) {
    std::lock_guard<std::mutex> lock(FactoryLock());
    Factory() = std::move(factory);
}

std::unique_ptr<ScanPassRunner> MakeDefaultScanRunner() {
    {
        std::lock_guard<std::mutex> lock(FactoryLock());
        if (Factory()) return Factory()();
    }
    return MakeLogScanRunner();
}

void CDaoViewDoc::RunLogAnalysis() {
    scanAborted = false;
    if (!run.reader) return;
    TheScanProgress().Reset();
    // The run's cookie manager, from the project's cookie settings.
    run.cookies = std::make_unique<CookieManager>(
        CurrentSite().siteDomain, GetDataFolder(), project.general.cookieName,
        project.general.sessionCookieName, project.general.alphanumCookie ? 1 : 0, std::string_view());
    {
        std::unique_ptr<SettingsDatabase> owned = ReleaseDatabase();
        PriceProject prices{&owned, projectDatabasePath, &currentReportId, nullptr, &run.goals, nullptr};
        LoadAdwordPrices(prices, run.prices);
        if (owned) owned->Close();
        SetDatabase(std::move(owned));
    }
    if (!run.scanner && !run.ownScanner) run.ownScanner = MakeDefaultScanRunner();
    ScanPassRunner& scanner = run.scanner ? *run.scanner : *run.ownScanner;
    static ResultStoreMerger defaultMerger;
    CumulativeMerger& merger = run.merger ? *run.merger : defaultMerger;

    const int mode = GetCumulativeMode();
    {
        // The reports write their visitor records and the keyword statistics into the result
        // folder: "Months" of a project cumulated by months is otherwise made only when its first
        // month is merged, after the reports of that month.
        std::error_code ec;
        std::filesystem::create_directories(ResultOrProjectFolder(), ec);
    }
    LoadUnclosedSessions();
    if (mode == 1 && run.periodMonth == kNoPeriodMonth) {
        // The first period is the month of the first record of the first file.
        const std::uint16_t month = run.reader->ReadFirstRecordMonth();
        const std::uint16_t year = run.reader->ReadFirstRecordYear();
        if (month <= 11 && year != 0xFFFF) {
            run.periodMonth = month;
            run.periodYear = year + 1900;
        }
    }
    run.fileCount = static_cast<int>(logFiles.size());
    run.moreFilesRemain = false;
    // The small heap holes are held around the passes and merges and given back on every path.
    struct HeapReservation {
        HeapReservation() { ReserveSmallHeapBlocks(0); }
        ~HeapReservation() { ReleaseReservedHeapBlocks(0); }
    } reservation;
    for (;;) {
        ScanPassPlan plan;
        plan.runStore = runStorePath;
        plan.passIndex = run.passCount;
        if (mode == 1) {
            plan.periodMonth = run.periodMonth;
            plan.periodYear = run.periodYear;
        }
        const size_t filesBefore = logFiles.size();
        ScanPassOutcome outcome = scanner.RunPass(*this, plan);
        ++run.passCount;
        run.recordsRead += outcome.recordsRead;
        run.currentFileIndex = run.fileCount - static_cast<int>(logFiles.size());
        if (outcome.aborted) {
            // A cancelled or refused scan leaves nothing to continue with.
            scanAborted = true;
            logFiles.clear();
            run.reader.reset();
            run.moreFilesRemain = false;
            break;
        }
        if (mode == 2)
            merger.Merge(*this, runStorePath, cumulativeStorePath);
        else if (mode == 1 && plan.periodMonth != kNoPeriodMonth)
            merger.Merge(*this, runStorePath, MonthStorePath(plan.periodYear, plan.periodMonth));
        // The next period must lie after this one, or the passes would never end.
        if (mode == 1 && outcome.periodEnded && outcome.nextPeriodMonth <= 11 &&
            outcome.nextPeriodYear * 12 + outcome.nextPeriodMonth > plan.periodYear * 12 + plan.periodMonth) {
            run.periodMonth = outcome.nextPeriodMonth;
            run.periodYear = outcome.nextPeriodYear;
            continue;
        }
        run.moreFilesRemain = outcome.moreFilesRemain && !logFiles.empty();
        // A pass that read nothing and left every file listed would repeat for ever.
        if (run.moreFilesRemain && outcome.recordsRead == 0 && logFiles.size() == filesBefore) {
            ShowMessage("The analysis stopped: there is not enough free memory to read the next log file.",
                        MsgIcon::Exclamation);
            run.moreFilesRemain = false;
        }
        break;
    }
    run.prices.phrasePrices.clear();
    run.prices.networkPrices.clear();
    if (!run.moreFilesRemain) {
        run.periodMonth = kNoPeriodMonth;
        run.reader.reset();
    }
    Ui().ShowTipOfDay();
    Ui().RefreshViews();
}

void CDaoViewDoc::ScanNextLogFiles() {
    if (logFiles.empty()) {
        run.moreFilesRemain = false;
        return;
    }
    AskSiteDomainName();
    const auto front = DecodeLogFileEntry(logFiles.front());
    if (!run.reader || !front || run.reader->Path() != front->path) {
        const std::vector<std::u16string> rest(logFiles.begin(), logFiles.end());
        if (StartLogAnalysis(rest, totalRunSize) != 1 || !run.reader) {
            run.moreFilesRemain = false;
            return;
        }
    }
    RunLogAnalysis();
    if (logFiles.empty()) run.moreFilesRemain = false;
}

void CDaoViewDoc::ParseLog() {
    run.passCount = 0;
    run.recordsRead = 0;
    run.periodMonth = kNoPeriodMonth;
    if (!run.reader && !logFiles.empty()) {
        const std::vector<std::u16string> entries(logFiles.begin(), logFiles.end());
        if (StartLogAnalysis(entries, totalRunSize) != 1) return;
    }
    if (!run.reader) return;
    RunLogAnalysis();
    while (run.moreFilesRemain && !scanAborted)
        ScanNextLogFiles();
}

} // namespace quarn
