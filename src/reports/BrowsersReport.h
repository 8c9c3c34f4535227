// Report 10: the visitor sessions of people by browser text, largest first.
#pragma once

#include "reports/ReportSessionView.h"

namespace quarn {

// w3cLog: the scan read records of a W3C extended log (agents with '+' for spaces).
ReportOutput BuildBrowsersReport(const ResultTable& table, const ReportRunInputs& in, bool w3cLog);

} // namespace quarn
