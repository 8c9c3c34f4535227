// The report run of one scan pass: the result store and the click-path store open for the
// generators, which are called in their fixed order, each ended on its own failure (with a
// message) while the run goes on; on destruction the stores are indexed and closed, also after
// a failure.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "goals/GlobalFilter.h"
#include "reports/PageHistoryCounts.h"
#include "store/DBInterface.h"
#include "store/LookupCaches.h"
#include "store/PageDurationTable.h"

namespace quarn {

class AuthUsersManager;
class ClickPathSession;
class CookieManager;
class EntryPage;
class GlobalReportsDefinition;
class JobHost;
struct SessionViews;
class SessionTrail;
class SpiderCatalog;
struct UniqueVisitorWindows;
class ZoneManager;

// What the scan hands to the run of one pass.
struct ReportRunSetup {
    std::filesystem::path resultStore;   // the pass's result store
    std::filesystem::path projectFolder; // holds "unclosedSess"
    std::filesystem::path ipv6Folder;    // holds "ipv6"; empty: the folder of the result store
    // Cumulative reference file of the project ("<cumulative store>_clPathRefs"); empty: none.
    std::filesystem::path cumulativeRefs;
    std::int32_t firstRecordTime = 0;
    std::int32_t lastRecordTime = -1; // -1: the scan read no record
    double aolRatio = 0.0;
    CookieManager* cookies = nullptr;
    AuthUsersManager* users = nullptr;
    SpiderCatalog* spiders = nullptr;
    const ZoneManager* zones = nullptr;
    const GlobalFilterList* filters = nullptr;
    JobHost* progress = nullptr;
    LookupCaches* caches = nullptr; // null: the process's caches
    PageIdSet* pageIds = nullptr;   // pages written to TABLE_PAGES (null: all)
    // Dictionary watermarks read before the pass: pages, queries, referrer pages, short referrers.
    std::int32_t watermarks[4] = {-1, -1, -1, -1};
    std::int32_t sessionNumberBase = -1; // highest session number of the click-path store
    bool clickPathOption = false;
    bool monthlyProject = false;
    bool unicode = false;
    // The cookie values numbered in the click-path store (set by its builder): above 0 the store
    // is indexed on COOKIE_NUM.
    std::int32_t cookieIndexCount = 0;
    std::string siteDomain = "xxx";
    bool subDomain = false;
    bool w3cLog = false; // a record of an IIS W3C extended log was read
    // Threads of the report run: 1 every report at its turn, 0 the machine's cores (at most 8).
    int reportThreads = 0;
    // The run is built before the referrer reports write the result store: its store files are
    // made by CreateStores when the run begins, not by the constructor.
    bool storesMadeLater = false;
};

// The click-path store of a result store: its file name with ".db" replaced by "clp.db" (the
// same path when the name holds no ".db").
std::filesystem::path ClickPathStoreFor(const std::filesystem::path& resultStore);

inline constexpr const char* kClickPathMasterTable = "CLPATH_MASTER";
// A bit of CLPATH_MASTER's IS_SPIDER flags: the session goes on with a visit that was still open
// at the end of the project's previous run, stored and counted there.
inline constexpr std::uint16_t kContinuedVisitFlag = 0x4000;
// The fields of CLPATH_MASTER in their order, PRIMARY_KEY first; count cuts the list to its first
// fields (older stores and small fixtures hold fewer).
FieldList ClickPathMasterFields(std::size_t count = SIZE_MAX);
inline constexpr const char* kClickPathDetailTable = "CLPATH_DETAIL";
inline constexpr const char* kFilesListTable = "TABLE_FILES_LIST";
inline constexpr const char* kUnclosedSessionsName = "unclosedSess";

// The definition of a report id in the project, null when missing.
using DefinitionLookup = std::function<const GlobalReportsDefinition*(int reportId)>;

class GlobalReports {
  public:
    // Creates either store file when missing; throws QuarnError when that fails (no generator
    // can run then).
    explicit GlobalReports(ReportRunSetup setup);
    virtual ~GlobalReports();
    GlobalReports(const GlobalReports&) = delete;
    GlobalReports& operator=(const GlobalReports&) = delete;

    // Creates either store file when missing (the constructor does it unless the setup says
    // storesMadeLater); throws QuarnError when that fails.
    void CreateStores();
    // Opens both stores; false (with a message) when one cannot be opened.
    bool OpenStores();
    void SetEntryTable(EntryPage* root) { entryTable_ = root; }

    // Runs one step; a thrown error or an allocation failure ends the step with a message
    // naming it and false; the run goes on.
    bool RunStep(const std::string& name, const std::function<void()>& step);

    // ---- generators of this issue ----
    void ReportVisitorKinds(const GlobalReportsDefinition& definition);
    void GenerateUniqueVisitors(const GlobalReportsDefinition& definition, std::int32_t lastRecordTime);
    // A work file a step replaces beside the steps after it, so that the run's thread does not
    // wait while the disk takes it; nothing of the run reads the file after that step. `write`
    // returns false when it failed, and `failed` (its message) is then called when the write is
    // joined: when the run stops or ends. With one thread, both at once.
    void ReplaceBeside(std::function<bool()> write, std::function<void()> failed);
    void JoinReplacedBeside();
    // Counts report 38's visitors from the click-path store before its turn (the store is
    // complete once the click path is written), while the page history files written ahead
    // finish; the report takes the counts at its turn for the same last record time. A failure
    // leaves the counting to the turn, which tells it.
    void PrepareUniqueVisitors(std::int32_t lastRecordTime);
    void GenerateClickPath();
    void BuildReturningUsers();
    void WriteLookupTables();
    void UpdateDateRanges(std::int32_t first, std::int32_t last);
    void WriteUnclosedSessions(std::int32_t lastRecordTime, std::int32_t sessionTimeout);
    void LoadClickPathCookies();

    // ---- generators that later work builds ----
    // Each runs the function installed for its report id (SetGenerator), or does nothing; a
    // subclass may override them instead.
    virtual void GenerateReport3(const GlobalReportsDefinition& d) { Dispatch(3, d); }
    virtual void ReportHourlyActivity(const GlobalReportsDefinition& d) { Dispatch(5, d); }
    virtual void CollectPaidClickVisits(const GlobalReportsDefinition& d) { Dispatch(39, d); }
    virtual void GenerateReport6(const GlobalReportsDefinition& d) { Dispatch(6, d); }
    virtual void GenerateReport7(const GlobalReportsDefinition& d) { Dispatch(7, d); }
    virtual void GenerateReport8(const GlobalReportsDefinition& d) { Dispatch(8, d); }
    virtual void GenerateReport10(const GlobalReportsDefinition& d) { Dispatch(10, d); }
    virtual void GenerateReport11(const GlobalReportsDefinition& d) { Dispatch(11, d); }
    virtual void ReportPerDay(const GlobalReportsDefinition& d) { Dispatch(4, d); }
    virtual void ReportDayOfWeek(const GlobalReportsDefinition& d) { Dispatch(43, d); }
    virtual void GenerateReport13(const GlobalReportsDefinition& d) { Dispatch(13, d); }
    virtual void GenerateReport12(const GlobalReportsDefinition& d) { Dispatch(12, d); }
    virtual void GenerateReport37(const GlobalReportsDefinition& d) { Dispatch(37, d); }
    virtual void GenerateHttpStatusReport(const GlobalReportsDefinition& d) { Dispatch(34, d); }
    virtual void GenerateReport36(const GlobalReportsDefinition& d) { Dispatch(36, d); }
    virtual void GenerateReport40(const GlobalReportsDefinition& d) { Dispatch(40, d); }
    virtual void WritePagesInbounds(std::int32_t day) {
        if (pagesInbounds_) pagesInbounds_(*this, day);
    }
    virtual void WritePagesOutbounds(std::int32_t day) {
        if (pagesOutbounds_) pagesOutbounds_(*this, day);
    }

    // The generators of other files install themselves on a run (one function per report id;
    // a later one replaces an earlier one), so that several of them combine on one run object.
    using GeneratorFunction = std::function<void(GlobalReports&, const GlobalReportsDefinition&)>;
    using PageHistoryWriter = std::function<void(GlobalReports&, std::int32_t day)>;
    using PageHistoryStart = std::function<void(GlobalReports&)>;
    void SetGenerator(int reportId, GeneratorFunction generator) {
        generators_[reportId] = std::move(generator);
    }
    // outboundsCounting, when given, is called by the click path once it has handed the outbound
    // history's counting over (OutboundsCounting), so that its file may be written ahead.
    void SetPageHistoryWriters(PageHistoryWriter inbounds, PageHistoryWriter outbounds,
                               PageHistoryStart outboundsCounting = {}) {
        pagesInbounds_ = std::move(inbounds);
        pagesOutbounds_ = std::move(outbounds);
        outboundsCounting_ = std::move(outboundsCounting);
    }
    // The day the page history files are written for at their turn (-1: none), set before the
    // first step, so that a generator may write them ahead of their turn.
    void PlanPageHistory(std::int32_t day) { historyDay_ = day; }
    std::int32_t PlannedHistoryDay() const { return historyDay_; }
    // The click path's counting of the outbound history while it goes on (invalid when done or
    // not begun): work ahead waits for it before it reads PageOutboundsAhead.
    std::shared_future<void> OutboundsCounting() const { return outboundsCounted_; }
    const PageHistory& PageOutboundsAhead() const { return pageOutbounds_; }
    // Work ahead of its turn that reads the page histories: done before they change or go (the
    // run's end, StopAheadWork).
    void AddHistoryReader(std::shared_future<void> done) { historyReaders_.push_back(std::move(done)); }

    // The gated reports the run will dispatch, by id with their definitions (set by the host
    // before the first step); a generator may compute some of them ahead of their turn.
    void SetPlannedReports(std::map<int, const GlobalReportsDefinition*> planned) {
        planned_ = std::move(planned);
    }
    const GlobalReportsDefinition* PlannedDefinition(int reportId) const {
        const auto it = planned_.find(reportId);
        return it == planned_.end() ? nullptr : it->second;
    }
    // True when the report's turn comes after that of `after` in the run's fixed order.
    static bool PlannedAfter(int reportId, int after);
    // Of the planned ids, the one whose turn comes first; 0 when none is planned.
    int FirstPlanned(std::initializer_list<int> reportIds) const;

    // Work a generator may start before the referrer reports are computed and written, before
    // the stores are open: its session views taken and the reports computed ahead that read only
    // those views, the hits and the goal clones, which the referrer reports do not change.
    // StartEarly runs each once (after SetPlannedReports and SetEntryTable).
    using EarlyStart = std::function<void(GlobalReports&)>;
    void AddEarlyStart(EarlyStart start) { earlyStarts_.push_back(std::move(start)); }
    void StartEarly();
    // The session views of the entry table, taken once while StartEarly runs and shared by the
    // early starts that ask for them: nothing there changes what the views read between their
    // takes. Outside StartEarly each call takes them afresh.
    std::shared_ptr<const SessionViews> TakeSessionViews();
    // Work a generator starts ahead of its turn only once the referrer reports are written and
    // the run has begun: what it holds (large tallies) would otherwise add to the memory those
    // reports take. StartLate runs each once, on a thread of its own (at once when no thread can
    // be had); a generator calls WaitForLateStart before it reads what its late start made.
    void AddLateStart(EarlyStart start) { lateStarts_.push_back(std::move(start)); }
    void StartLate();
    void WaitForLateStart();
    // Ends the work started ahead of its turn when the run stops before its reports were taken:
    // the trails are marked built and the generators' state goes now, each worker joined.
    void StopAheadWork();

    // Set on the run's thread once report 6 built the click trails, or once it will not (the
    // turn of a report after it, the end of the run). Computations ahead of their turn wait
    // for it before they read what building the trails changes (texts, page lists).
    std::shared_future<void> TrailsBuilt() const { return trailsBuilt_; }
    void MarkTrailsBuilt() {
        MarkLateStarted();
        if (trailsMarked_) return;
        trailsMarked_ = true;
        trails_.set_value();
    }
    // Set on the run's thread once the referrer reports are written and the late starts begin
    // (or once the trails are marked built): work started early that would only compete with the
    // referrer reports for the machine waits for it.
    std::shared_future<void> LateStarted() const { return lateStarted_; }

    // Working values shared by the generators.
    std::int32_t& AolEstimateRef() { return aolEstimate_; }
    PageDurationTable& PageDurations() { return pageDurations_; }
    PageHistory& PageOutboundsRef() {
        WaitForOutbounds();
        return pageOutbounds_;
    }
    EntryPage* EntryTable() const { return entryTable_; }

    // Session selection of the generators (global filters, exclusion flags).
    bool SessionExcluded(ClickPathSession& s, const GlobalReportsDefinition* definition) const;
    bool FilteredOut(ClickPathSession& s) const;
    // The number of a session of this pass (the base read before the pass; -1 for an empty store).
    std::int32_t SessionNumber(std::int32_t entryIndex) const { return entryIndex + passBase_ + 1; }
    // The base after the click-path step: the highest session number now stored.
    std::int32_t SessionNumberBase() const { return setup_.sessionNumberBase; }
    std::int32_t LastEntryIndex() const;

    const ReportRunSetup& Setup() const { return setup_; }
    DBInterface& ResultStore() { return resultStore_; }
    DBInterface& ClickPathStore() { return SharedStore() ? resultStore_ : clickPathStore_; }
    bool SharedStore() const { return clickPathStorePath_ == resultStorePath_; }
    const std::filesystem::path& ResultStorePath() const { return resultStorePath_; }
    const std::filesystem::path& ClickPathStorePath() const { return clickPathStorePath_; }
    std::filesystem::path RefsFile() const;
    // Once the click path's counting of it is done (its error is thrown here).
    const PageHistory& PageOutbounds() {
        WaitForOutbounds();
        return pageOutbounds_;
    }
    std::int32_t AolEstimate() const { return aolEstimate_; }

  protected:
    void Progress(const std::string& text) const;
    EntryPage* entryTable_ = nullptr;

  private:
    void Dispatch(int reportId, const GlobalReportsDefinition& d) {
        auto it = generators_.find(reportId);
        if (it != generators_.end() && it->second) it->second(*this, d);
    }
    double VisitScale() const;

    ReportRunSetup setup_;
    DBInterface resultStore_;
    DBInterface clickPathStore_;
    std::filesystem::path resultStorePath_;
    std::filesystem::path clickPathStorePath_;
    bool resultOpen_ = false;
    bool clickPathOpen_ = false;
    PageHistory pageOutbounds_;
    // The click path's counting of pageOutbounds_ while it goes on after the step.
    std::shared_future<void> outboundsCounted_;
    void WaitForOutbounds() {
        if (outboundsCounted_.valid()) std::exchange(outboundsCounted_, {}).get();
    }
    std::int32_t aolEstimate_ = 0;
    std::map<int, GeneratorFunction> generators_;
    std::map<int, const GlobalReportsDefinition*> planned_;
    std::vector<EarlyStart> earlyStarts_;
    bool startingEarly_ = false;
    std::shared_ptr<const SessionViews> earlyViews_;
    std::vector<EarlyStart> lateStarts_;
    std::thread lateStart_;
    PageHistoryWriter pagesInbounds_, pagesOutbounds_;
    PageHistoryStart outboundsCounting_;
    std::int32_t historyDay_ = -1;
    std::vector<std::shared_future<void>> historyReaders_;
    void WaitForHistoryReaders() {
        for (const std::shared_future<void>& r : std::exchange(historyReaders_, {}))
            r.wait();
    }
    PageDurationTable pageDurations_; // the timed views of every page (the page reports fill it)
    std::int32_t passBase_ = -1;
    bool clickPathWritten_ = false;
    std::shared_ptr<UniqueVisitorWindows> uniqueVisitors_; // counted ahead of report 38's turn
    struct ReplacedBeside {
        std::future<bool> written;
        std::function<void()> failed;
    };
    std::vector<ReplacedBeside> replacedBeside_;
    std::promise<void> trails_;
    std::shared_future<void> trailsBuilt_ = trails_.get_future().share();
    bool trailsMarked_ = false;
    std::promise<void> late_;
    std::shared_future<void> lateStarted_ = late_.get_future().share();
    bool lateMarked_ = false;
    void MarkLateStarted() {
        if (lateMarked_) return;
        lateMarked_ = true;
        late_.set_value();
    }
};

} // namespace quarn
