#include "reports/GlobalReports.h"

#include <future>
#include <new>
#include <system_error>
#include <utility>

#include "config/GlobalReportsDefinition.h"
#include "platform/Messages.h"
#include "reports/AheadTasks.h"
#include "reports/ReportSessionView.h"
#include "reports/ResultTables.h"
#include "scan/ClickPathSession.h"
#include "scan/DeferredRelease.h"
#include "scan/ReportRunOrder.h"
#include "scan/ScanProgress.h"
#include "scan/ScanTables.h"
#include "visitors/IdentityQueries.h"

namespace quarn {

std::filesystem::path ClickPathStoreFor(const std::filesystem::path& resultStore) {
    // Only the file name changes: a folder whose name holds ".db" stays as it is.
    std::string name = resultStore.filename().string();
    const auto at = name.find(".db");
    if (at == std::string::npos) return resultStore;
    name = name.substr(0, at) + "clp.db";
    return resultStore.parent_path() / name;
}

GlobalReports::GlobalReports(ReportRunSetup setup)
    : setup_(std::move(setup)), resultStorePath_(setup_.resultStore),
      clickPathStorePath_(ClickPathStoreFor(setup_.resultStore)), passBase_(setup_.sessionNumberBase) {
    if (!setup_.caches) setup_.caches = &TheLookupCaches();
    if (!setup_.storesMadeLater) CreateStores();
}

void GlobalReports::CreateStores() {
    for (const auto* p : {&resultStorePath_, &clickPathStorePath_}) {
        std::error_code ec;
        if (std::filesystem::exists(*p, ec)) continue;
        if (resultStore_.createDatabase(*p) != 0)
            throw QuarnError("The report store " + p->string() +
                             " cannot be created; no report was written.");
    }
}

GlobalReports::~GlobalReports() {
    MarkTrailsBuilt(); // no computation ahead waits for ever
    try {
        JoinReplacedBeside();
    } catch (...) { // a message that failed: the writes are joined all the same
    }
    WaitForLateStart();
    WaitForHistoryReaders();
    try {
        WaitForOutbounds(); // nothing outlives the history it adds to
    } catch (const std::exception&) {
    }
    // The readers of these stores start once the run object is gone: every path ends with
    // both stores indexed and closed.
    try {
        if (resultOpen_) {
            if (StoreHasTable(resultStore_, resultStorePath_, "F_AVG_NB_PAGES_PER_VIS_VALUES"))
                resultStore_.createIndex(resultStorePath_, "F_AVG_NB_PAGES_PER_VIS_VALUES", 1, true, true);
            if (StoreHasTable(resultStore_, resultStorePath_, kTablesTotalTable))
                resultStore_.createIndex(resultStorePath_, kTablesTotalTable, 1, false, false);
        }
    } catch (const std::exception&) {
    }
    resultStore_.closeDatabase(resultStorePath_);
    if (!SharedStore()) clickPathStore_.closeDatabase(clickPathStorePath_);
    // The generators' working state and the page history go on a thread of their own.
    struct Held {
        std::map<int, GeneratorFunction> generators;
        PageHistory outbounds;
        PageDurationTable durations;
    };
    auto held = std::make_shared<Held>(
        Held{std::move(generators_), std::move(pageOutbounds_), std::move(pageDurations_)});
    ReleaseLater([held] {
        held->generators.clear();
        held->outbounds.clear();
        held->durations.clear();
    });
}

bool GlobalReports::PlannedAfter(int reportId, int after) {
    return ReportStepPosition(reportId) > ReportStepPosition(after);
}

int GlobalReports::FirstPlanned(std::initializer_list<int> reportIds) const {
    int first = 0;
    for (const int id : reportIds)
        if (PlannedDefinition(id) && (first == 0 || PlannedAfter(first, id))) first = id;
    return first;
}

void GlobalReports::StartEarly() {
    std::vector<EarlyStart> starts = std::move(earlyStarts_);
    earlyStarts_.clear();
    startingEarly_ = true;
    struct Done {
        GlobalReports& run;
        ~Done() {
            run.startingEarly_ = false;
            run.earlyViews_.reset(); // the generators that took them hold their own
        }
    } done{*this};
    for (const EarlyStart& start : starts)
        start(*this);
}

std::shared_ptr<const SessionViews> GlobalReports::TakeSessionViews() {
    if (startingEarly_ && earlyViews_) return earlyViews_;
    auto views =
        std::make_shared<const SessionViews>(ViewsOfEntries(entryTable_, setup_.filters, setup_.zones));
    if (startingEarly_) earlyViews_ = views;
    return views;
}

void GlobalReports::StartLate() {
    MarkLateStarted();
    std::vector<EarlyStart> starts = std::move(lateStarts_);
    lateStarts_.clear();
    if (starts.empty()) return;
    // A start that fails leaves its work to the generator's turn.
    const auto run = [this, starts = std::move(starts)] {
        for (const EarlyStart& start : starts) {
            try {
                start(*this);
            } catch (...) {
            }
        }
    };
    try {
        lateStart_ = std::thread(run);
    } catch (const std::system_error&) {
        run();
    }
}

void GlobalReports::WaitForLateStart() {
    if (lateStart_.joinable()) lateStart_.join();
}

void GlobalReports::StopAheadWork() {
    MarkTrailsBuilt();
    JoinReplacedBeside();
    WaitForLateStart();
    WaitForHistoryReaders();
    lateStarts_.clear();
    // The generators' state is held by each of these; the last one to go joins its workers.
    earlyStarts_.clear();
    pagesInbounds_ = {};
    pagesOutbounds_ = {};
    outboundsCounting_ = {};
    generators_.clear();
}

void GlobalReports::ReplaceBeside(std::function<bool()> write, std::function<void()> failed) {
    if (ReportThreadsFor(setup_.reportThreads) >= 2) {
        try {
            replacedBeside_.push_back({std::async(std::launch::async, std::move(write)), std::move(failed)});
            return;
        } catch (const std::system_error&) {
        }
    }
    if (!write() && failed) failed(); // no thread to be had: at once
}

void GlobalReports::JoinReplacedBeside() {
    // A message that throws leaves the rest to their futures, which wait for their writes.
    std::vector<ReplacedBeside> replaced = std::exchange(replacedBeside_, {});
    for (ReplacedBeside& r : replaced) {
        bool ok = false;
        try {
            ok = r.written.get();
        } catch (...) {
        }
        if (!ok && r.failed) r.failed();
    }
}

bool GlobalReports::OpenStores() {
    resultOpen_ = resultStore_.openDatabase(resultStorePath_) >= 0;
    // A result store without ".db" in its name is its own click-path store; one handle then
    // serves both.
    clickPathOpen_ = SharedStore() ? resultOpen_ : clickPathStore_.openDatabase(clickPathStorePath_) >= 0;
    return resultOpen_ && clickPathOpen_;
}

void GlobalReports::Progress(const std::string& text) const {
    if (setup_.progress) setup_.progress->SetProgressText(text);
}

std::filesystem::path GlobalReports::RefsFile() const {
    return resultStorePath_.parent_path() / "clPathRefs";
}

std::int32_t GlobalReports::LastEntryIndex() const {
    return entryTable_ ? entryTable_->GetLastEntryIndex() : -1;
}

bool GlobalReports::FilteredOut(ClickPathSession& s) const {
    return setup_.filters && !setup_.filters->empty() &&
           s.MatchesFilters(setup_.filters, setup_.zones, false);
}

bool GlobalReports::SessionExcluded(ClickPathSession& s, const GlobalReportsDefinition* d) const {
    if (FilteredOut(s)) return true;
    if (!d) return false;
    if (s.spider && d->excludeSpider) return true;
    const bool robot = !s.spider && s.IsRobotByBehaviour();
    if (robot && d->excludeAbnormalVisits) return true;
    return !s.spider && !robot && d->excludeHumans;
}

double GlobalReports::VisitScale() const {
    // Every record through the proxy leaves no room for people to scale: count them plainly.
    const double rest = 1.0 - setup_.aolRatio;
    return rest >= 0.0001 ? 1.0 / rest : 1.0;
}

bool GlobalReports::RunStep(const std::string& name, const std::function<void()>& step) {
    try {
        step();
        return true;
    } catch (const std::bad_alloc&) {
        ShowMessage("Not enough memory for the report \"" + name + "\"; the other reports go on.");
    } catch (const std::exception& e) {
        ShowMessage("The report \"" + name + "\" could not be written: " + e.what());
    } catch (const char* text) {
        ShowMessage("The report \"" + name + "\" could not be written: " + text);
    } catch (...) {
        ShowMessage("The report \"" + name + "\" could not be written.");
    }
    return false;
}

void GlobalReports::LoadClickPathCookies() {
    if (!setup_.cookies) return;
    // The run's handle holds the store open: read this pass's new cookies back through it.
    if (clickPathOpen_) LoadCookieTable(*setup_.cookies, clickPathStorePath_, ClickPathStore());
}

void GlobalReports::UpdateDateRanges(std::int32_t first, std::int32_t last) {
    Progress("Updating Date Ranges");
    quarn::UpdateDateRanges(resultStore_, resultStorePath_, first, last);
}

} // namespace quarn
