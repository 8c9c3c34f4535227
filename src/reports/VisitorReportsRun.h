// The report run's generators of the traffic, visitor-session, status, spider, country and
// browser reports (ids 3, 4, 5, 8, 10, 34, 36, 43), installed on a run object beside the
// generators of other files.
#pragma once

#include <memory>

#include "reports/AheadTasks.h"
#include "reports/GlobalReports.h"
#include "reports/ReportSessionView.h"

namespace quarn {

class EntryPage;

// What the generators keep across one pass: the session views, taken at the first of them.
struct VisitorReportsState {
    std::shared_ptr<const SessionViews> views; // may be the page reports' own
    ReportRunInputs in;                        // over the views
    bool viewsTaken = false;
    bool w3cLog = false; // some session came from a W3C extended log
    // The reports computed ahead of their turn; last, so that its worker is done before
    // anything it reads goes.
    bool aheadStarted = false;
    std::unique_ptr<AheadTasks<ReportOutput>> ahead;
};

// One generator on the run's stores: creates "r_<id>", computes the rows and writes them with
// their references and totals. A report that cannot be served shows its message and writes no
// row; a store that refuses the table or the rows throws QuarnError (the run ends that step).
// The AOL estimate is the run's (AolEstimateRef).
void RunVisitorReport(GlobalReports& run, VisitorReportsState& state, int reportId,
                      const GlobalReportsDefinition& definition);

// Installs the eight generators on the run (SetGenerator), sharing one state per run.
void InstallVisitorReports(GlobalReports& run);

} // namespace quarn
