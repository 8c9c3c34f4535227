// Report 42 and the users' details from the open project: where the import and the build read
// and write, the columns the details offer, and one build from the search to both files. The
// dialogs and the headless run share these so that they find the same files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "output/CustomReportBuild.h"
#include "output/UsersDetails.h"

namespace quarn {

class CDaoViewDoc;
class FieldReportsDefinition;

// The file of the data folder's users' details, with the project's click-path store and the
// folder of its address numbering.
UsersImportRequest UsersImportRequestOf(const CDaoViewDoc& doc, std::filesystem::path file, char separator);
UsersDetailsFiles UsersDetailsOf(const CDaoViewDoc& doc);

// The column name a header field offers: the text inside its first "(...)" (to the end when
// the ")" is missing), else the whole field.
std::string CustomColumnName(const std::string& headerField);
// One name per field of the stored header, in header order; empty when nothing was imported.
std::vector<std::string> OfferedCustomColumns(const CDaoViewDoc& doc);
// Report 42's columns as the project database keeps them: the custom field code, each name cut
// to 24 bytes, no percentages.
std::vector<FieldReportsDefinition> CustomColumnDefinitions(const std::vector<std::string>& names);
// The detail names of report 42's columns as the document holds them, without the captions'
// line-break markers.
std::vector<std::string> CustomReportColumns(const CDaoViewDoc& doc);

// "cust_rep.db" where the report list reads it, and "clPathRefs42" beside it.
std::filesystem::path CustomReportStore(const CDaoViewDoc& doc);
std::filesystem::path CustomReportRefsFile(const CDaoViewDoc& doc);

CustomReportRequest CustomReportRequestOf(const CDaoViewDoc& doc, const CustomCondition& condition,
                                          std::vector<std::string> columns);

struct CustomReportOutcome {
    bool completed = false; // the build ran to its end
    bool written = false;   // both files replaced
    std::int32_t rows = 0;
    std::int32_t sessions = 0;
    std::int64_t selected = 0; // sessions the condition selected, with repeats
};

// Builds the report and replaces both files when the build ran to its end and both were
// written; Cancel or a failure keeps the previous report.
CustomReportOutcome RunCustomReport(const CustomReportRequest& request, const std::filesystem::path& store,
                                    const std::filesystem::path& refsFile);

} // namespace quarn
