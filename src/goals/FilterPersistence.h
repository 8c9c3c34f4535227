// Load and save of a project's filters: the global filters ([GlobalFilters] with the
// filter_or and filter_scope switches of [General]), the local report filters ([Filters]) and
// the network-content filter of report 39 ([local_filter39]); the global-filters command.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "config/ProjectDatabase.h"
#include "goals/GlobalFilter.h"

namespace quarn {

// One condition of a report's local filter.
struct ReportFilterDef {
    std::int32_t filterID = 0;
    std::string operand;
    std::string target;
    std::int32_t type = 0;
    bool operator==(const ReportFilterDef&) const = default;
};
// Result-table name ("r_<report id>") -> its conditions in table order.
using ReportFilterMap = std::multimap<std::string, ReportFilterDef>;

// The extra condition of the display-network report.
struct NetworkContentFilter {
    std::string token;             // the substring
    std::int32_t page_ref = 0;     // 0: sought in the page, 1: in the referrer
    std::int32_t excl_incl = 0;    // 0: include visitors with it, 1: exclude them
    bool keep_default = true;      // keep the default "gclid=" condition
    bool defined = false;          // a row exists
    bool operator==(const NetworkContentFilter&) const = default;
};

// The document's filter members.
struct FilterState {
    GlobalFilterList globalFilters;
    bool globalFiltersPresent = false;
    ReportFilterMap reportFilters;
    NetworkContentFilter networkContent;
};

// What the filter operations use of the document.
struct FilterProject {
    DatabaseSlot* db = nullptr;
    std::filesystem::path path;             // the project database
    std::filesystem::path resultFolder;     // holds the "filters_in" entry
    ProjectSettings* settings = nullptr;    // filterScope and filterOr
    std::int32_t currentReport = 0;
    std::function<void()> updateKeyHelpLine; // may be empty
};

// The result-table name of a report: "r_" and the id.
std::string ReportTableName(std::int32_t reportId);

// CDaoViewDoc::LoadGlobalFilters: appends the stored filters to list (names empty). 1 when
// read; 0 without a database object, when it cannot be opened, or after a read error (the
// object is then released; the rows read so far stay).
int LoadGlobalFilters(FilterProject& project, FilterState& state, GlobalFilterList& list);
// CDaoViewDoc::SaveGlobalFilter: replaces the filter set name with list (one transaction),
// stores the scope and the document's OR switch; deletes "filters_in" when the scope goes from
// 1 to 0 or deleteFiltersIn is set. 0, after the message, when nothing was written (a
// read-only database or a failed statement): the stored rows stay.
int SaveGlobalFilter(FilterProject& project, const GlobalFilterList& list, std::string_view name,
                     int scope, bool deleteFiltersIn);
// CDaoViewDoc::SaveGlobalFiltersOfType: replaces the date (5) and hour (11) filters with
// those of list, then reloads the document's list. 0, after the message, when nothing was
// written (a read-only database or a failed statement): the stored rows stay.
int SaveGlobalFiltersOfType(FilterProject& project, FilterState& state, const GlobalFilterList& list,
                            std::string_view name);

// CDaoViewDoc::LoadFilters.
int LoadFilters(FilterProject& project, FilterState& state);
// CDaoViewDoc::SaveFilters / DeleteFilter for the current report: each condition on its own;
// the map changes only for the conditions whose statement succeeded.
int SaveFilters(FilterProject& project, FilterState& state, const std::vector<ReportFilterDef>& list);
int DeleteFilter(FilterProject& project, FilterState& state, const std::vector<ReportFilterDef>& list);

// CDaoViewDoc::LoadLocalFilter39: false (defaults kept) when the table cannot be read.
bool LoadLocalFilter39(FilterProject& project, FilterState& state);
// CDaoViewDoc::SaveLocalFilter39.
int SaveLocalFilter39(FilterProject& project, FilterState& state, const NetworkContentFilter& filter);

// The global filters dialog as the command uses it (the Qt dialog implements it; its OK
// saves through SaveGlobalFilter).
class GlobalFiltersDialog {
public:
    virtual ~GlobalFiltersDialog() = default;
    virtual void Run() = 0;
};

// CDaoViewDoc::OnGlobalFilters: runs the dialog, then reloads every filter. Returns 0.
int OnGlobalFilters(FilterProject& project, FilterState& state, GlobalFiltersDialog& dialog);

} // namespace quarn
