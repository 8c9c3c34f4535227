// The standard report definitions a fresh project database starts with: one [BasicDef] row
// and one field-description table per report the generators know, and the report tree's
// categories.
#pragma once

#include <string>
#include <vector>

#include "config/GlobalReportsDefinition.h"

namespace quarn {

// One column of a standard report as its field-description table stores it.
struct StandardColumn {
    const char* kind;    // stored kind name (FIELD_NAME)
    const char* caption; // FIELD_DESCR; "\\n" marks the header break
};

// Every standard definition in ascending id order, columns filled from the stored kind names.
std::vector<GlobalReportsDefinition> StandardReportDefinitions();
// The stored columns of one standard report (empty for a category or an unknown id).
const std::vector<StandardColumn>& StandardReportColumns(int reportId);

// Ids the rest of the system refers to.
inline constexpr int kCustomReportId = 42;
inline constexpr const char* kCustomReportFieldTable = "T_F50";
inline constexpr int kPaidDisplayNetworkReportId = 39;

} // namespace quarn
