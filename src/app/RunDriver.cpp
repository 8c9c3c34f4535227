// The analysis-run driver: one run of passes over the document's log files (several when
// memory is short, one per month in a monthly project), the merge of each pass into the
// cumulative store, and the scan that runs when no other is registered.
#include <cmath>
#include <mutex>
#include <system_error>

#include "app/CDaoViewDoc.h"
#include "app/ProjectFiles.h"
#include "goals/GoalPersistence.h"
#include "platform/Ansi.h"
#include "platform/Error.h"
#include "platform/Messages.h"
#include "reports/CumulativeMerge.h"
#include "scan/input/LogFileEntry.h"
#include "scan/ScanProgress.h"
#include "store/SiteContext.h"

namespace quarn {

namespace {

int MonthKey(const std::tm& t) { return (t.tm_year + 1900) * 12 + t.tm_mon; }

// Reads every record of the listed logs and keeps none: format detection, the cumulative date
// check, the records of the period month, the memory rule between files, the cancel flag.
class RecordReadingScan final : public ScanPassRunner {
public:
    ScanPassOutcome RunPass(CDaoViewDoc& doc, const ScanPassPlan& plan) override {
        ScanPassOutcome outcome;
        DateConflictChoices& choices = TheDateConflictChoices();
        bool acceptOverlap = choices.acceptOverlap;
        const int planKey = plan.periodMonth == kNoPeriodMonth ? -1 : plan.periodYear * 12 + plan.periodMonth;
        std::int64_t taken = 0;
        bool firstOfPass = true;
        std::int64_t lines = 0;
        while (!doc.logFiles.empty()) {
            const std::u16string entry = doc.logFiles.front();
            const auto decoded = DecodeLogFileEntry(entry);
            if (!decoded) {
                doc.logFiles.pop_front();
                continue;
            }
            int code = decoded->code;
            const std::filesystem::path& path = decoded->path;
            bool newFile = false;
            if (!doc.CurrentReader() || doc.CurrentReader()->Path() != path) {
                std::unique_ptr<DataLog> reader;
                try {
                    reader = std::make_unique<DataLog>(path, doc.ReaderSettings());
                    reader->SetAlphanumericCookie(doc.project.general.alphanumCookie);
                    if (!reader->DetectLogFormat(code, code)) reader.reset();
                } catch (const QuarnError& e) {
                    ShowMessage(AnsiToUtf8(e.what()));
                    reader.reset();
                }
                if (!reader) {
                    doc.logFiles.pop_front();
                    continue;
                }
                // The memory rule: a file needs 1.5 times its (decompressed) size besides what
                // this pass already took; the first file of a pass is always read.
                const double need = 1.5 * static_cast<double>(reader->FileSize()) + static_cast<double>(taken);
                if (!firstOfPass && need > static_cast<double>(doc.AvailablePhysicalMemory())) {
                    doc.MoveLogFileToFront(entry);
                    doc.SetCurrentLogReader(nullptr);
                    outcome.moreFilesRemain = true;
                    return outcome;
                }
                doc.SetCurrentLogReader(std::move(reader));
                newFile = true;
            } else {
                newFile = doc.CurrentReader()->LineNumber() == 0;
            }
            firstOfPass = false;
            DataLog& reader = *doc.CurrentReader();
            for (;;) {
                bool complete = true;
                const int r = reader.ParseNextRecord(complete);
                if (r == kParseEnd) break;
                if (++lines % 5000 == 0 && TheScanProgress().cancelFlag) {
                    outcome.aborted = true;
                    return outcome;
                }
                if (r != kParseRecord) continue;
                const std::int32_t t = reader.GetRecordTime();
                if (newFile) {
                    newFile = false;
                    std::string text;
                    if (!doc.CheckNewLogAgainstDateRange(doc.cumulativeStorePath, t, text, acceptOverlap)) {
                        outcome.aborted = true;
                        return outcome;
                    }
                }
                if (choices.skipProcessed && doc.storedLastTime != 0 && t <= doc.storedLastTime) continue;
                if (planKey >= 0 && MonthKey(reader.Hit().dateTime) > planKey) {
                    // The pushed-back record opens the next period (the push-back restores the
                    // time of the record before it).
                    outcome.periodEnded = true;
                    outcome.nextPeriodMonth = static_cast<std::uint16_t>(reader.Hit().dateTime.tm_mon);
                    outcome.nextPeriodYear = reader.Hit().dateTime.tm_year + 1900;
                    reader.PushBackRecord();
                    return outcome;
                }
                ++outcome.recordsRead;
                const RecordObserver& observer = RecordObserverHook();
                if (observer) observer(reader, plan);
            }
            taken += reader.FileSize();
            doc.logFiles.pop_front();
            doc.SetCurrentLogReader(nullptr);
        }
        return outcome;
    }
};

// Adds the pass's result tables into the cumulative store; the old store stays as it was when
// the merge fails.
class ResultStoreMerger final : public CumulativeMerger {
public:
    bool Merge(CDaoViewDoc& doc, const std::filesystem::path& runStore,
               const std::filesystem::path& cumulativeStore) override {
        std::error_code ec;
        if (runStore == cumulativeStore || !std::filesystem::exists(runStore, ec)) return true;
        std::filesystem::create_directories(cumulativeStore.parent_path(), ec);
        const ReportDefinitionMap& defs = doc.project.reportDefinitions;
        const DefinitionLookup lookup = [&defs](int id) -> const GlobalReportsDefinition* {
            const auto it = defs.find(id);
            return it == defs.end() ? nullptr : &it->second;
        };
        std::string error;
        if (MergeIntoCumulative(runStore, cumulativeStore, lookup, {}, &error)) return true;
        doc.SetMergeErrorText(Utf8ToUtf16("Cannot update " + cumulativeStore.string() + ": " + error));
        doc.cumulUpdateFailed = doc.GetCumulativeMode() == 2 || doc.cumulUpdateFailed;
        return false;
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
    return std::make_unique<RecordReadingScan>();
}

void CDaoViewDoc::RunLogAnalysis() {
    scanAborted = false;
    if (!run.reader) return;
    TheScanProgress().Reset();
    // The run's cookie manager, from the project's cookie settings.
    run.cookies = std::make_unique<CookieManager>(CurrentSite().siteDomain, GetDataFolder(), project.general.cookieName,
                                                  project.general.sessionCookieName,
                                                  project.general.alphanumCookie ? 1 : 0, std::string_view());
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
