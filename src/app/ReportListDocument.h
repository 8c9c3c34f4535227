// What the report list reads and changes of the document: the rows of a report as the list
// shows them (definition, store, goals, prices, aliases, marks and the date window), the store
// paths of the row actions, the page table of report 6 and the paid-referrer marks.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>

#include "reports/ClickPathRowRefs.h"
#include "reports/ReportListRows.h"

namespace quarn {

class CDaoViewDoc;

// The list's own state that survives fills.
struct ReportListOptions {
    int mailFilter = 0;
    int goalValueMode = 0;
    DateWindowReport* dateWindow = nullptr; // the quick date filter's converter, when on
    std::function<bool()> cancelled;        // a long fill's Cancel
};

enum class ReportListOutcome {
    Unchanged, // report 0: nothing is shown and nothing changes
    Cleared,   // no definition, no store or a failed read: the list is emptied
    Shown,
};

struct ReportListLoad {
    ReportListOutcome outcome = ReportListOutcome::Cleared;
    ReportListContent content;
    std::string reason; // why the list was cleared (UTF-8), for the status line
};

// The store whose "r_<id>" table the list shows ("cust_rep.db" beside it for report 42).
std::filesystem::path ReportListStore(const CDaoViewDoc& doc, std::int32_t reportId);
// The number of records of the report's table; nullopt when it cannot be read.
std::optional<std::size_t> ReportRecordCount(const CDaoViewDoc& doc, std::int32_t reportId);

// Reads and builds the report's rows (the document's report maps, page table and aliases are
// filled on the way). goOn answers the 40,000 question. Safe on a worker thread while the
// document is not changed by anyone else; it shows nothing.
ReportListLoad LoadReportList(CDaoViewDoc& doc, std::int32_t reportId, const ReportListOptions& options,
                              const std::function<bool()>& goOn);
// The document's view flags of a shown list (goal value, page columns, alias mode, mail
// filter); the key-help line follows. On the window's thread.
void ApplyReportListFlags(CDaoViewDoc& doc, const ReportListContent& content,
                          const ReportListOptions& options);

// The store paths every window of the row actions derives its files from.
ViewStorePaths ViewStorePathsOf(const CDaoViewDoc& doc);

// Report 6's page table: page name -> id from the click-path store, page id -> record offset
// of "pagesInbounds" and "pagesOutbounds".
void BuildPageTableReport(CDaoViewDoc& doc, const std::filesystem::path& inbounds,
                          const std::filesystem::path& outbounds,
                          const std::filesystem::path& clickPathStore);

// Marks and unmarks referrers as paid (the goals are reloaded). False when nothing could be saved.
bool SavePaidReferrers(CDaoViewDoc& doc, const std::set<std::string>& added,
                       const std::set<std::string>& removed);

} // namespace quarn
