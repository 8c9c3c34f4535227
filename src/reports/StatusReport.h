// Report 34: the hits answered with a status other than 200 and 404, per requested item and
// status, with a short explanation of the status.
#pragma once

#include <functional>
#include <optional>
#include <string_view>

#include "reports/ReportSessionView.h"

namespace quarn {

// The explanation of a status; empty for a code without one.
std::string_view HttpStatusText(int code);

// The URL text of a requested item id; nullopt when the scan's item list does not hold it.
using ItemTextLookup = std::function<std::optional<std::string_view>(std::int32_t itemId)>;

// An item missing from the list makes the report unservable (failure set, no rows).
ReportOutput BuildStatusReport(const ResultTable& table, const GlobalReportsDefinition& d,
                               const ReportRunInputs& in, const ItemTextLookup& itemText);

} // namespace quarn
