// The queries visitors typed into the site's own search engine (report 40): how often each was
// asked, by how many sessions, with the goal counts of those sessions.
#pragma once

#include "reports/PageReports.h"

namespace quarn {

ReportOutput BuildSearchQueryReport(const ResultTable& table, const GlobalReportsDefinition& d,
                                    const ItemReportInputs& in);

} // namespace quarn
