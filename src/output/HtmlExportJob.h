// The HTML export: every active report of the project written as HTML pages with their charts
// into the export folder, as the job of the progress dialog.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "config/GlobalReportsDefinition.h"
#include "output/HtmlPageBuilders.h"
#include "scan/ScanProgress.h"

namespace quarn {

// What the job reads of the document (all of it stays unchanged while the job runs).
struct HtmlExportSource {
    const ReportDefinitionMap* reports = nullptr;
    std::filesystem::path exportFolder;
    std::filesystem::path storePath;                                // the project's result store
    const std::map<std::string, std::string>* pageTitles = nullptr; // HTML file name -> title
    HtmlExportContext context;
    std::atomic<bool>* jobAborted = nullptr; // cleared at the start
    // The first and last date texts of the data, given to the document.
    std::function<void(const std::string& first, const std::string& last)> setDateTexts;
};

struct HtmlExportResult {
    bool storeOpened = false;
    int reports = 0;   // tables written
    int pages = 0;     // page files written
    int gifs = 0;      // chart pictures written
    std::string error; // UTF-8: why the export stopped; empty when it ran to its end
};

inline constexpr int kExportProgressStep = 4;

// The job's body (run it through RunJob, which tells the host it finished): the export folder is
// created when missing; each report of a page file named by its definition is written into that
// page (reports naming one file share it), the traffic reports with their chart pictures. Every
// failure ends the job with one message, the pages written so far ended and the store closed;
// nothing is thrown.
HtmlExportResult HtmlExportThread(JobHost& host, const HtmlExportSource& source);

} // namespace quarn
