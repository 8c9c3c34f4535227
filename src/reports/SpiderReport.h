// Report 3: one row per spider of the scan's spider tallies (by name, or by client address for
// a robot without a name), with its goal cells and the references to its sessions.
#pragma once

#include <map>
#include <string>

#include "reports/ReportSessionView.h"
#include "visitors/SpiderInfo.h"

namespace quarn {

ReportOutput BuildSpiderReport(const ResultTable& table, const GlobalReportsDefinition& d,
                               const ReportRunInputs& in, const std::map<std::string, SpiderInfo>& tallies);

} // namespace quarn
