#include "reports/VisitorReportsRun.h"

#include <memory>
#include <utility>

#include "config/GlobalReportsDefinition.h"
#include "platform/Error.h"
#include "reports/AheadTasks.h"
#include "reports/BrowsersReport.h"
#include "reports/CountriesReport.h"
#include "reports/SessionsReport.h"
#include "reports/SpiderReport.h"
#include "reports/StatusReport.h"
#include "reports/TrafficReports.h"
#include "scan/ClickPathSession.h"
#include "scan/DeferredRelease.h"
#include "scan/ScanProgress.h"
#include "scan/ScanTables.h"
#include "visitors/CookieManager.h"
#include "visitors/SpiderCatalog.h"
#include "visitors/ZoneManager.h"

namespace quarn {

namespace {

// The zone of a session's client address by the run's zone manager.
ZoneOfSession ZoneOf(const ReportRunSetup& setup) {
    const ZoneManager* zones = setup.zones;
    return [zones](const ReportSession& s) {
        return zones ? zones->FindZone(s.ClientAddress(), s.ipv6) : std::string("UNRESOLVED");
    };
}

// The report of reportId over the views; reads the run's setup and the views only, so it can
// be computed ahead of its turn. placed: the countries report's places, when worked out before.
ReportOutput ComputeVisitorReport(const GlobalReports& run, const VisitorReportsState& state, int reportId,
                                  const ResultTable& table, const GlobalReportsDefinition& definition,
                                  CountryPlaces* placed = nullptr) {
    const ReportRunSetup& setup = run.Setup();
    const ReportRunInputs& in = state.in;
    switch (reportId) {
    case 3: {
        static const std::map<std::string, SpiderInfo> kNoTallies;
        return BuildSpiderReport(table, definition, in,
                                 setup.spiders ? setup.spiders->GetTallies() : kNoTallies);
    }
    case 4:
        return BuildDailyReport(table, definition, in);
    case 5:
        return BuildHourlyReport(table, definition, in);
    case 43:
        return BuildWeekdayReport(table, definition, in);
    case 8:
        return BuildCountriesReport(table, definition, in, ZoneOf(setup),
                                    ReportThreadsFor(setup.reportThreads), placed);
    case 10:
        return BuildBrowsersReport(table, in, state.w3cLog);
    case 34: {
        LookupCaches* caches = setup.caches ? setup.caches : &TheLookupCaches();
        return BuildStatusReport(table, definition, in,
                                 [caches](std::int32_t id) -> std::optional<std::string_view> {
                                     const auto text = caches->pages.Text(id);
                                     if (!text) return std::nullopt;
                                     return *text;
                                 });
    }
    case 36:
        return BuildSessionsReport(table, definition, in, setup.cookies ? setup.cookies->CookieName() : "");
    default:
        return ReportOutput();
    }
}

// Starts the reports planned after `after` on a worker thread. They read the session views
// (taken before), the hits and goal clones of the sessions and the run's setup; of these only
// building the click trails (report 6) changes anything before their turn (page texts, session
// values the views point at), so each of them but the hourly report, which comes before report
// 6, waits for the trails. The countries report places its sessions before it waits: that reads
// only the views' own values and the client addresses, which no trail changes (it starts once the
// referrer reports are written, beside which it would only take the machine from them). One
// worker takes them in their order, so the countries report sets the run's AOL estimate before
// the sessions report reads it, as at their turns.
void StartAhead(GlobalReports& run, VisitorReportsState& state, int after) {
    if (state.aheadStarted) return;
    state.aheadStarted = true;
    if (ReportThreadsFor(run.Setup().reportThreads) < 2) return;
    state.ahead = std::make_unique<AheadTasks<ReportOutput>>();
    const std::shared_future<void> trails = run.TrailsBuilt(), late = run.LateStarted();
    const bool trailsAhead = run.PlannedDefinition(6) != nullptr;
    int count = 0;
    for (const int id : {5, 8, 10, 4, 43, 34, 36}) {
        const GlobalReportsDefinition* d = run.PlannedDefinition(id);
        if (!d || !run.PlannedAfter(id, after)) continue;
        ResultTable table;
        if (!ResultTableLayout(id, d->columns, table, run.Setup().unicode)) continue;
        const bool wait = id != 5 && trailsAhead;
        state.ahead->Add(id, [id, table, d, &run, &state, trails, late, wait] {
            if (id == 8 && wait) {
                late.wait();
                const ReportRunSetup& setup = run.Setup();
                CountryPlaces placed =
                    PlaceCountries(*d, state.in, ZoneOf(setup), ReportThreadsFor(setup.reportThreads));
                trails.wait();
                return ComputeVisitorReport(run, state, id, table, *d, &placed);
            }
            if (wait) trails.wait();
            return ComputeVisitorReport(run, state, id, table, *d);
        });
        ++count;
    }
    state.ahead->Start(std::min(count, 1));
}

void TakeViews(GlobalReports& run, VisitorReportsState& state) {
    if (state.viewsTaken) return;
    state.views = run.TakeSessionViews();
    state.w3cLog = run.Setup().w3cLog || state.views->w3cLog;
    state.in = RunInputsOf(run, state.views->sessions);
    state.viewsTaken = true;
}

constexpr std::initializer_list<int> kVisitorReports = {3, 4, 5, 8, 10, 34, 36, 43};

// Whether reportId is planned and no planned visitor report comes after it.
bool LastPlanned(const GlobalReports& run, int reportId) {
    if (!run.PlannedDefinition(reportId)) return false;
    for (const int id : kVisitorReports)
        if (id != reportId && run.PlannedDefinition(id) && GlobalReports::PlannedAfter(id, reportId))
            return false;
    return true;
}

// The views are among the largest things of the report run and no later step reads them: they
// go with the last visitor report (one run out of plan would take them afresh).
void ReleaseViews(VisitorReportsState& state) {
    state.ahead.reset(); // every task computed ahead was taken at its turn; a stray one is joined
    struct Held {
        ReportRunInputs in;
        std::shared_ptr<const SessionViews> views;
    };
    auto held =
        std::make_shared<Held>(Held{std::exchange(state.in, ReportRunInputs{}), std::move(state.views)});
    state.views.reset();
    ReleaseLater([held]() mutable { held.reset(); }); // freeing them takes a while
    state.viewsTaken = false;
}

} // namespace

void RunVisitorReport(GlobalReports& run, VisitorReportsState& state, int reportId,
                      const GlobalReportsDefinition& definition) {
    const ReportRunSetup& setup = run.Setup();
    if (setup.progress) setup.progress->SetProgressText("Generating Report:" + definition.title);
    TakeViews(run, state);
    StartAhead(run, state, reportId);
    ResultTable table;
    if (!CreateResultTable(run.ResultStore(), run.ResultStorePath(), reportId, definition.columns, table,
                           setup.unicode))
        throw QuarnError("r_" + std::to_string(reportId) + " cannot be created");

    // A report after report 6: the trails are built (or will not be) by now.
    if (run.PlannedAfter(reportId, 6)) run.MarkTrailsBuilt();
    const ReportOutput out = state.ahead && state.ahead->Has(reportId)
                                 ? state.ahead->Take(reportId)
                                 : ComputeVisitorReport(run, state, reportId, table, definition);
    if (!WriteReportOutput(run.ResultStore(), run.ResultStorePath(), table, reportId, out, run.RefsFile()))
        throw QuarnError("the rows of r_" + std::to_string(reportId) + " could not be written");
    if (LastPlanned(run, reportId)) ReleaseViews(state);
}

void InstallVisitorReports(GlobalReports& run) {
    auto state = std::make_shared<VisitorReportsState>();
    for (int id : kVisitorReports) {
        run.SetGenerator(id, [state, id](GlobalReports& r, const GlobalReportsDefinition& d) {
            RunVisitorReport(r, *state, id, d);
        });
    }
    // The views and the reports ahead as the first visitor report would start them at its turn.
    run.AddEarlyStart([state](GlobalReports& r) {
        const int first = r.FirstPlanned(kVisitorReports);
        if (first == 0 || ReportThreadsFor(r.Setup().reportThreads) < 2) return;
        TakeViews(r, *state);
        StartAhead(r, *state, first);
    });
}

} // namespace quarn
