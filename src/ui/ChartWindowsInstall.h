// How the report list reaches the chart windows: a row's distribution charts and detail list,
// its day-by-day history, report 6's inbound and outbound history and the period chart of F8.
#pragma once

#include <QDialog>

#include <cstdint>
#include <functional>
#include <string>

#include "output/PointVisitorRows.h"
#include "output/RowCharts.h"
#include "ui/CHMXChart.h"
#include "ui/ReportRowActions.h"

namespace quarn {

class CDaoListView;
class CDaoViewDoc;
class DateWindowReport;

inline constexpr const char* kIndexFailedMessage =
    "Sorry, Quarn failed to create the index on data. If your database is not empty and the problem persist, "
    "please contact the technical support.";

struct ChartWindowHooks {
    // The visitor windows behind a clicked point: one visitor's click path, or the visitor list
    // of several (their rows, the point's visitors, those without a record, the detail text).
    std::function<void(std::int32_t visitor, const std::filesystem::path& clickPathStore)> oneVisitor;
    std::function<void(const std::filesystem::path& clickPathStore, const PointVisitorRows& rows,
                       const std::vector<std::int32_t>& visitors, const std::string& detail)>
        visitorList;
    // Runs a window modally; tests look at it instead.
    std::function<void(QDialog&)> run;
};

// What a click on a chart point opens for the shown report: "One or several AOL visitors" for
// the AOL group alone, else the visitor windows of the hooks.
CHMXChart::PointDetailsHandler PointDetailsFor(CDaoViewDoc& doc, std::int32_t report,
                                               const ChartWindowHooks& hooks);

// A row's distribution chart (minutes per session for the average session time column, pages
// per visitor for any other); nothing when the row's data cannot be read. dateWindow: the quick
// date filter's converter when it is on (the sessions and the pages statistics come from it).
void ShowDistributionChart(CDaoViewDoc& doc, const RowActionRequest& request, const ChartWindowHooks& hooks,
                           DateWindowReport* dateWindow = nullptr);
// F8: the hourly chart of a report whose first column is the hour, the day-by-day history of
// one keyed by day; other reports: nothing.
void CreateResultIndex(CDaoViewDoc& doc, std::int32_t report, const ChartWindowHooks& hooks);

// The row's measure columns day by day, computed again from its sessions on a worker behind
// the progress dialog (Cancel: no chart); then the chart window.
void ShowHistoricalChart(CDaoViewDoc& doc, const RowActionRequest& request, const ChartWindowHooks& hooks,
                         DateWindowReport* dateWindow = nullptr);

// Report 6: the inbound and outbound clicks per day of the row's page (the real page behind an
// alias); nothing when the page has no inbound history.
void ShowPageHistoryChart(CDaoViewDoc& doc, const RowActionRequest& request, const ChartWindowHooks& hooks);

void InstallChartWindows(CDaoListView& list, CDaoViewDoc& doc, ChartWindowHooks hooks);

} // namespace quarn
