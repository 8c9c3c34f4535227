#include "output/HtmlExportJob.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <system_error>

#include "output/HtmlPaths.h"
#include "output/TrafficCharts.h"
#include "platform/Messages.h"
#include "store/DBInterface.h"
#include "store/DateRange.h"
#include "util/Calendar.h"

namespace quarn {

namespace {

constexpr std::int32_t kDailyReport = 4;
constexpr std::int32_t kHourlyReport = 5;

bool IsNoPage(const std::string& htmlFile) { return htmlFile.empty() || htmlFile == "NULL"; }

void AddProgress() {
    ScanProgressState& state = TheScanProgress();
    std::lock_guard<std::mutex> lock(state.mergeExportLock);
    state.percentage = std::min(100, state.percentage + kExportProgressStep);
}

void SetProgress(int percent) {
    ScanProgressState& state = TheScanProgress();
    std::lock_guard<std::mutex> lock(state.mergeExportLock);
    state.percentage = percent;
}

// The store handle of the job, closed on every path.
struct OpenStore {
    explicit OpenStore(const std::filesystem::path& p) : path(p), status(db.openDatabase(p)) {}
    ~OpenStore() { db.closeDatabase(path); }
    DBInterface db;
    std::filesystem::path path;
    int status;
};

// The pages of this export: each gets its head with its first table, and its end once.
class ExportedPageSet {
  public:
    struct Page {
        bool written = false; // a table (and so the head) is in the file
        std::string heading;
    };
    Page& Add(const std::filesystem::path& page) { return pages_[page]; }
    // Ends every page; a page that got no table is only its head and end, so no page of an earlier
    // export stays. False when a page could not be written.
    bool CloseAll(const HtmlPageHead& head) {
        bool ok = true;
        for (auto& [path, page] : pages_) {
            std::ofstream out(path, page.written ? std::ios::binary | std::ios::app
                                                 : std::ios::binary | std::ios::trunc);
            if (!page.written) {
                HtmlPageHead own = head;
                own.heading = page.heading;
                out << HtmlPageHeadText(own);
            }
            out << kHtmlPageEnd;
            ok = ok && static_cast<bool>(out);
        }
        return ok;
    }
    std::size_t size() const { return pages_.size(); }

  private:
    std::map<std::filesystem::path, Page> pages_;
};

std::string Title(const HtmlExportSource& s, const GlobalReportsDefinition& d,
                  const std::filesystem::path& page) {
    if (!s.pageTitles) return {};
    for (const std::string& key : {d.HTMLFile, page.filename().string()})
        if (const auto it = s.pageTitles->find(key); it != s.pageTitles->end()) return it->second;
    return {};
}

void CreateFolder(const std::filesystem::path& folder) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (!std::filesystem::is_directory(folder))
        throw HtmlExportError("error creating dir " + folder.string());
}

} // namespace

HtmlExportResult HtmlExportThread(JobHost& host, const HtmlExportSource& source) {
    HtmlExportResult result;
    if (source.jobAborted) *source.jobAborted = false;
    OpenStore store(source.storePath);
    if (store.status < 0) {
        result.error = "The results of the project cannot be opened: " + source.storePath.string();
        ShowMessage(result.error, MsgIcon::Stop);
        return result;
    }
    result.storeOpened = true;

    std::string first, last;
    GetDateRange(source.storePath, first, last, store.db);
    HtmlReportPages pages(source.context);
    pages.SetDateRange(first, last);
    SetProgress(0);

    ExportedPageSet exported;
    HtmlPageHead endHead;
    endHead.siteDomain = source.context.siteDomain;
    endHead.dateFrom = first;
    endHead.dateTo = last;
    endHead.arabicCharset = source.context.arabic && source.context.projectArabic;
    try {
        if (!source.reports) throw HtmlExportError("no report definitions");
        CreateFolder(source.exportFolder);
        for (const auto& [id, d] : *source.reports) {
            if (d.IsOff() || IsNoPage(d.HTMLFile)) continue;
            const auto page = HtmlPagePath(source.exportFolder, d.HTMLFile);
            if (!page || !IsBelowFolder(source.exportFolder, *page)) continue;
            const std::filesystem::path folder = page->parent_path();
            CreateFolder(folder);
            ExportedPageSet::Page& entry = exported.Add(*page);
            pages.SetOutputFolder(folder);
            pages.SetStorePath(source.storePath);
            AddProgress();
            entry.heading = Title(source, d, *page);
            pages.SetPageHeading(entry.heading);
            if (id == kHourlyReport || id == kDailyReport) {
                if (source.setDateTexts) source.setDateTexts(first, last);
                const ChartPeriod period{first, last};
                const bool drawn =
                    id == kHourlyReport
                        ? BuildHourlyTrafficChart(source.storePath, d, folder / "hourly.gif", period)
                        : BuildDailyTrafficChart(source.storePath, d, folder / "daily.gif", period,
                                                 kExportChartDays);
                if (drawn) ++result.gifs;
            }
            const bool noRowCharts = id == 23 || id == 24;
            const bool written =
                UsesGroupedLayout(d)
                    ? pages.WriteGroupedReportPage(*page, d, !entry.written, false, noRowCharts)
                    : pages.WriteReportPage(*page, d, !entry.written, false, noRowCharts);
            if (written) {
                entry.written = true;
                ++result.reports;
            }
        }
    } catch (const std::exception& e) {
        result.error = e.what();
    } catch (...) {
        result.error = "unexpected error";
    }
    result.gifs += pages.ChartsWritten();
    result.pages = static_cast<int>(exported.size());
    if (!exported.CloseAll(endHead) && result.error.empty()) result.error = "A page could not be ended.";
    if (!result.error.empty()) ShowMessage("The HTML export stopped: " + result.error, MsgIcon::Stop);
    return result;
}

} // namespace quarn
