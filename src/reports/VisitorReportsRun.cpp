#include "reports/VisitorReportsRun.h"

#include <memory>

#include "config/GlobalReportsDefinition.h"
#include "platform/Error.h"
#include "reports/BrowsersReport.h"
#include "reports/CountriesReport.h"
#include "reports/SessionsReport.h"
#include "reports/SpiderReport.h"
#include "reports/StatusReport.h"
#include "reports/TrafficReports.h"
#include "scan/ClickPathSession.h"
#include "scan/ScanProgress.h"
#include "scan/ScanTables.h"
#include "visitors/CookieManager.h"
#include "visitors/SpiderCatalog.h"
#include "visitors/ZoneManager.h"

namespace quarn {

void RunVisitorReport(GlobalReports& run, VisitorReportsState& state, int reportId,
                      const GlobalReportsDefinition& definition) {
    const ReportRunSetup& setup = run.Setup();
    EntryPage* entries = run.EntryTable();
    if (setup.progress) setup.progress->SetProgressText("Generating Report:" + definition.title);
    if (!state.viewsTaken) {
        state.views = ViewsOfEntries(entries, setup.filters, setup.zones);
        state.w3cLog = setup.w3cLog;
        if (entries) {
            for (std::int32_t i = 0; i <= entries->GetLastEntryIndex() && !state.w3cLog; ++i)
                if (const ClickPathSession* s = entries->GetEntryAt(i)->GetSession(); s && s->w3cLog)
                    state.w3cLog = true;
        }
        state.viewsTaken = true;
    }
    ResultTable table;
    if (!CreateResultTable(run.ResultStore(), run.ResultStorePath(), reportId, definition.columns, table,
                           setup.unicode))
        throw QuarnError("r_" + std::to_string(reportId) + " cannot be created");

    ReportRunInputs in = RunInputsOf(run, state.views.sessions);

    ReportOutput out;
    switch (reportId) {
    case 3: {
        static const std::map<std::string, SpiderInfo> kNoTallies;
        out = BuildSpiderReport(table, definition, in,
                                setup.spiders ? setup.spiders->GetTallies() : kNoTallies);
        break;
    }
    case 4:
        out = BuildDailyReport(table, definition, in);
        break;
    case 5:
        out = BuildHourlyReport(table, definition, in);
        break;
    case 43:
        out = BuildWeekdayReport(table, definition, in);
        break;
    case 8: {
        const ZoneManager* zones = setup.zones;
        out = BuildCountriesReport(table, definition, in, [zones](const ReportSession& s) {
            return zones ? zones->FindZone(s.clientAddress, s.ipv6) : std::string("UNRESOLVED");
        });
        break;
    }
    case 10:
        out = BuildBrowsersReport(table, in, state.w3cLog);
        break;
    case 34: {
        LookupCaches* caches = setup.caches ? setup.caches : &TheLookupCaches();
        out = BuildStatusReport(table, definition, in,
                                [caches](std::int32_t id) -> std::optional<std::string_view> {
                                    const auto text = caches->pages.Text(id);
                                    if (!text) return std::nullopt;
                                    return *text;
                                });
        break;
    }
    case 36:
        out = BuildSessionsReport(table, definition, in, setup.cookies ? setup.cookies->CookieName() : "");
        break;
    default:
        return;
    }
    if (!WriteReportOutput(run.ResultStore(), run.ResultStorePath(), table, reportId, out, run.RefsFile()))
        throw QuarnError("the rows of r_" + std::to_string(reportId) + " could not be written");
}

void InstallVisitorReports(GlobalReports& run) {
    auto state = std::make_shared<VisitorReportsState>();
    for (int id : {3, 4, 5, 8, 10, 34, 36, 43}) {
        run.SetGenerator(id, [state, id](GlobalReports& r, const GlobalReportsDefinition& d) {
            RunVisitorReport(r, *state, id, d);
        });
    }
}

} // namespace quarn
