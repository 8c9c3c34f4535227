// The site's resources that pages of other sites load or link to (report 11): one row per
// resource with its hits and kilobytes, followed by one row per outside referrer. Only the
// global filters select the sessions.
#pragma once

#include "reports/PageReports.h"

namespace quarn {

ReportOutput BuildResourceReport(const ResultTable& table, const ItemReportInputs& in);

} // namespace quarn
