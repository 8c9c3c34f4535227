// The report run's generators of the page, file, item, search-query, missing-page and resource
// reports (ids 6, 7, 11, 12, 13, 37, 40) and its page-history writers, installed on a run object
// beside the generators of other files.
#pragma once

#include <filesystem>
#include <functional>
#include <string_view>

#include "reports/GlobalReports.h"
#include "util/External404Pages.h"

namespace quarn {

class Error404Manager;

// What these generators use beyond the run's setup.
struct PageReportsContext {
    Error404Manager* errors404 = nullptr;         // the 404 store of report 13; null: no rows
    External404PageMap* external404 = nullptr;    // report 12's pages; null: the scan's map
    PageHistory* pageInbounds = nullptr;          // the document's inbound history; null: the run's own
    bool arabic = false;                          // the project's Arabic character set
    std::function<bool(std::string_view)> isFile; // empty: the FILE set of the file-type table
    std::filesystem::path err404Folder;           // empty: the project folder of a monthly project,
                                                  // else the folder of the result store
};

// Installs the seven generators and the two page-history writers on the run, sharing one state
// per run (the session views, the next err_404 line, the inbound history when it is the run's).
void InstallPageReports(GlobalReports& run, PageReportsContext context = {});

} // namespace quarn
