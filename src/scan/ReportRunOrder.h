// The report run of one pass in its fixed order, on the report steps of a ReportRunHost: the one
// path by which the scan, the tests and the benchmarks run the report generators.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <utility>

#include "scan/ReportRunHost.h"

namespace quarn {

class GlobalReportsDefinition;

struct ReportRunPlan {
    ReportRunValues values;
    // The definition of a report id; null for none.
    std::function<const GlobalReportsDefinition*(int)> definitions;
    bool clickPathOn = false;
    bool internalSearchHasLocation = false;
    bool paidClicks = false; // the pass met paid clicks: the paid sessions are numbered by browser text
    std::filesystem::path clickPathStore;
    std::int32_t historyDay = -1; // midnight of the day the page history ends on; -1: no history
    std::optional<std::pair<std::int32_t, std::int32_t>> dateRange; // the range the store records
};

// NumberSessionsByKey (when paidClicks), BeginReports and every step in order: the gated
// generators (a report runs when it is defined and not off; the hourly report always, the
// internal-search report only with a search location), the click path or the lookup tables and
// returning users, the visitor kinds, the cookies, the page history, the unique visitors and the
// date range. False when BeginReports refused (no generator ran). The caller closes the run.
// referrerReports, when given, computes and writes the referrer reports (FinishScan): it runs
// after StartReportsAhead, before the first step, so that their store writes still come first.
bool RunReportSteps(ReportStepsHost& host, const ReportRunPlan& plan, EntryPage& root,
                    const std::function<void()>& referrerReports = {});

// The place of a gated report among the generators RunReportSteps calls in turn; -1 for an id
// that is not one of them.
int ReportStepPosition(int reportId);

} // namespace quarn
