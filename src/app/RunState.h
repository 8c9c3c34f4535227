// The document's run-side state: the owned managers, goals and filters of the open project,
// the log reader of the run and what the analysis-run driver keeps between passes, and the
// narrow interface through which the driver runs one scan pass.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>

#include "app/DocumentUi.h"
#include "goals/ActionDef.h"
#include "goals/FilterPersistence.h"
#include "goals/PricePersistence.h"
#include "scan/ScanDocument.h"
#include "scan/input/CheckFetchedLogDates.h"
#include "scan/input/DataLog.h"
#include "store/LookupCaches.h"
#include "util/External404Pages.h"
#include "visitors/CookieManager.h"
#include "visitors/CountryManager.h"
#include "visitors/CustomZoneManager.h"
#include "visitors/Error404Manager.h"
#include "visitors/GeoIpDatabases.h"
#include "visitors/PredefZoneManager.h"

namespace quarn {

class CDaoViewDoc;
class RefererManager;

// kNoPeriodMonth (0xFFFF, no period month) comes with scan/ScanDocument.h.

// What the driver tells one scan pass.
struct ScanPassPlan {
    std::uint16_t periodMonth = kNoPeriodMonth; // monthly projects: the month kept, 0..11
    int periodYear = 0;                         // its year (e.g. 2024)
    std::filesystem::path runStore;             // the store this pass writes (erased before it)
    int passIndex = 0;
};

// What a pass reports back.
struct ScanPassOutcome {
    bool aborted = false;         // cancelled, or a log refused by the cumulative check
    bool moreFilesRemain = false; // memory was short: the files left stay listed, the next first
    bool periodEnded = false;     // a record of a later month was pushed back, the reader kept
    std::uint16_t nextPeriodMonth = kNoPeriodMonth;
    int nextPeriodYear = 0;
    std::int64_t recordsRead = 0;
};

// One scan pass over the document's log-file list, starting with its current reader. A pass
// removes every finished entry from the list; a file it did not finish stays first.
class ScanPassRunner {
  public:
    virtual ~ScanPassRunner() = default;
    virtual ScanPassOutcome RunPass(CDaoViewDoc& doc, const ScanPassPlan& plan) = 0;
};

// Adds a pass's run store into a cumulative store (the yearly store, or a month store).
class CumulativeMerger {
  public:
    virtual ~CumulativeMerger() = default;
    // false on failure (the merge error text is set by the merger).
    virtual bool Merge(CDaoViewDoc& doc, const std::filesystem::path& runStore,
                       const std::filesystem::path& cumulativeStore) = 0;
};

// The merge of a pass's run store into a cumulative store (the job of CumulativeMerger): false
// when it failed or cancelled() answered true; the merge error text and the update-failure flag
// of a yearly project are set then, and the cumulative results stay as they were.
bool MergeRunStore(CDaoViewDoc& doc, const std::filesystem::path& runStore,
                   const std::filesystem::path& cumulativeStore, const std::function<bool()>& cancelled);

// The scan a document uses when none was set: the full scan (LogScanRunner), unless a factory
// is registered; factory may be empty to restore it.
// Sees every record the full scan files under its visitor (tests count them).
using RecordObserver = std::function<void(const DataLog&, const ScanPassPlan&)>;
RecordObserver& RecordObserverHook();

using ScanRunnerFactory = std::function<std::unique_ptr<ScanPassRunner>()>;
void SetDefaultScanRunnerFactory(ScanRunnerFactory factory);
std::unique_ptr<ScanPassRunner> MakeDefaultScanRunner();

struct RunState {
    DocumentUi* ui = nullptr; // not owned; null: no user interface
    // Threads of each pass's report run (0: the machine's cores, at most 8); results are the
    // same on any count.
    int reportThreads = 0;

    // Managers owned by the document.
    CountryManager countries;
    std::unique_ptr<CustomZoneManager> customZones;
    std::unique_ptr<PredefZoneManager> predefZones; // on geoIp; made at start and on project reload
    GeoIpDatabases geoIp;
    Error404Manager errors404;
    std::unique_ptr<CookieManager> cookies; // the run's; replaced by the next run
    std::optional<std::set<std::string>> zoneNames;
    // The pages the scan numbered or met (the click-path store keeps their texts); emptied
    // when a scan is cancelled.
    PageIdSet pageIds;
    // The referrer analysis of the last pass (engines, phrases, word sets, referrer types); its
    // statistics stay readable until the next pass replaces it.
    std::shared_ptr<RefererManager> referrers;

    // Goals, filters and run prices of the open project.
    GoalState goals;
    FilterState filters;
    PriceState prices;

    // The log files opened for the analysis: first-record time -> "%d-" + path.
    std::multimap<std::int32_t, std::u16string> openedLogs;
    bool severalServers = false; // the opened W3C logs carry different "#Fields" lines
    std::unique_ptr<DataLog> reader;
    ScanQuestionState questionState;

    // Between passes.
    bool moreFilesRemain = false;
    std::uint16_t periodMonth = kNoPeriodMonth;
    int periodYear = 0;
    std::uint16_t lastPeriodMonth = kNoPeriodMonth;
    int currentFileIndex = 0;
    int fileCount = 0;
    int passCount = 0;            // passes of the last Parse Log
    std::int64_t recordsRead = 0; // records the passes of the last Parse Log read
    std::filesystem::path nextLogFile;
    // Sessions of a cumulative project that may go on in this run ("unclosedSess"): identity
    // text -> end time; the start time (the last processed time, 0: off) and the window.
    std::unordered_map<std::string, std::int32_t> continuation;
    std::int32_t continuationStart = 0;
    std::int32_t continuationWindow = 0;

    // The scan and the merge (not owned when set; null: the defaults).
    ScanPassRunner* scanner = nullptr;
    CumulativeMerger* merger = nullptr;
    std::unique_ptr<ScanPassRunner> ownScanner;
    // Injected free-memory figure of the memory rule (tests); unset: the machine's.
    std::optional<std::uint64_t> memoryFigure;
};

} // namespace quarn
