#include "app/CustomReportRun.h"

#include "app/CDaoViewDoc.h"
#include "app/ReportConfig.h"
#include "app/ReportListDocument.h"
#include "config/StandardReports.h"
#include "reports/ClickPathRowRefs.h"
#include "store/FieldReportsDefinition.h"
#include "store/ReportFieldCode.h"

namespace fs = std::filesystem;

namespace quarn {

namespace {

constexpr std::size_t kCaptionBytes = 24;

} // namespace

UsersDetailsFiles UsersDetailsOf(const CDaoViewDoc& doc) {
    return UsersDetailsFiles::OfDataFolder(doc.GetDataFolder());
}

UsersImportRequest UsersImportRequestOf(const CDaoViewDoc& doc, fs::path file, char separator) {
    UsersImportRequest request;
    request.file = std::move(file);
    request.separator = separator;
    request.detailsFolder = UsersDetailsOf(doc).MainTablePath().parent_path();
    request.clickPathStore = ViewClickPathFiles(ViewStorePathsOf(doc), kCustomReportId).clickPathStore;
    request.resultFolder = doc.WorkFileFolder();
    return request;
}

std::string CustomColumnName(const std::string& field) {
    const std::size_t open = field.find('(');
    if (open == std::string::npos) return field;
    const std::size_t close = field.find(')', open + 1);
    return field.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
}

std::vector<std::string> OfferedCustomColumns(const CDaoViewDoc& doc) {
    UserDetailsMap none;
    std::vector<std::string> header;
    UsersDetailsOf(doc).ReadMainTable(none, header, false);
    // A main table holding only an empty header line offers nothing either.
    if (header.size() == 1 && header[0].empty()) header.clear();
    std::vector<std::string> names;
    for (const std::string& field : header)
        names.push_back(CustomColumnName(field));
    return names;
}

std::vector<FieldReportsDefinition> CustomColumnDefinitions(const std::vector<std::string>& names) {
    std::vector<FieldReportsDefinition> columns;
    for (const std::string& name : names)
        columns.emplace_back(fieldcode::kCustomField, name.substr(0, kCaptionBytes));
    return columns;
}

std::vector<std::string> CustomReportColumns(const CDaoViewDoc& doc) {
    std::vector<std::string> names;
    const auto d = doc.project.reportDefinitions.find(kCustomReportId);
    if (d == doc.project.reportDefinitions.end()) return names;
    for (const FieldReportsDefinition& c : d->second.columns)
        names.push_back(PlainCaption(c.caption)); // the stored form marks a header line break
    return names;
}

fs::path CustomReportStore(const CDaoViewDoc& doc) { return ReportListStore(doc, kCustomReportId); }

fs::path CustomReportRefsFile(const CDaoViewDoc& doc) {
    return ClickPathRefsFileFor(CustomReportStore(doc), kCustomReportId, false);
}

CustomReportRequest CustomReportRequestOf(const CDaoViewDoc& doc, const CustomCondition& condition,
                                          std::vector<std::string> columns) {
    CustomReportRequest r;
    r.condition = condition;
    r.columns = std::move(columns);
    r.resultStore = doc.resultStorePath;
    // Kinds 1 to 3 follow the references of report 40 or 6 as their own windows do.
    const RowClickPathFiles files = ViewClickPathFiles(ViewStorePathsOf(doc), condition.kind == 1 ? 40 : 6);
    r.clickPathStore = files.clickPathStore;
    r.cumulative = files.cumulativeRefs;
    r.detailsFolder = UsersDetailsOf(doc).MainTablePath().parent_path();
    return r;
}

CustomReportOutcome RunCustomReport(const CustomReportRequest& request, const fs::path& store,
                                    const fs::path& refsFile) {
    CustomReportOutcome outcome;
    const CustomReportBuild build = BuildCustomReport(request);
    if (!build.completed) return outcome;
    outcome.completed = true;
    outcome.rows = static_cast<std::int32_t>(build.records.size());
    outcome.sessions = build.Sessions();
    outcome.selected = build.selected;
    outcome.written = WriteCustomReport(store, refsFile, request.columns, build);
    return outcome;
}

} // namespace quarn
