// Report 36: one row per visitor session, ordered by the definition's sort column and limited
// by its display limit; the sessions behind the AOL proxy summed into one last row that gives
// the estimated number of AOL visitors.
#pragma once

#include <string_view>

#include "reports/ReportSessionView.h"

namespace quarn {

// cookieName: the project's tracking-cookie name (a visitor not recognised as returning shows
// "No" when the project has one, else "?"). Sets the run's AOL estimate when it is still 0.
// A row of a session that goes on with a visit of the project's previous run is marked in the
// output's sums ({1}), for the cumulative merge.
// The field code of the cell a sort column (1 to 10) of the definition ranks by; -1 for none.
int SessionListSortCode(int sortColumn);
ReportOutput BuildSessionsReport(const ResultTable& table, const GlobalReportsDefinition& d,
                                 const ReportRunInputs& in, std::string_view cookieName);

} // namespace quarn
