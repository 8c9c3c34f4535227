// The traffic charts of the daily and hourly reports: the two GIF pictures of the HTML pages
// ("hourly.gif", "daily.gif") and the per-day history chart of a report keyed by day, each first
// built as a description from the report's result table, then drawn.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "config/GlobalReportsDefinition.h"
#include "goals/ActionDef.h"
#include "output/GifChart.h"
#include "reports/ResultReader.h"

namespace quarn {

// A report's table as the chart builders read it: its columns and its rows.
struct ChartTable {
    const ResultReader* reader = nullptr;
    const ResultRows* rows = nullptr;
};

// The first and last date texts of the analysed period.
struct ChartPeriod {
    std::string first;
    std::string last;
};

inline constexpr int kHourlyChartWidth = 512;
inline constexpr int kHourlyChartHeight = 240;
inline constexpr int kDailyChartWidth = 800;
inline constexpr int kDailyChartHeight = 440;
inline constexpr int kExportChartDays = 121;

// The hourly bars: hits, kilobytes and pages in the order their columns stand, the kilobytes
// scaled to a quarter of the hits total. Throws ChartError when the first column is not the hour.
// No record or no drawn column: a chart without series.
ChartGif MakeHourlyTrafficChart(const ChartTable& table, const ChartPeriod& period);
// The daily lines of the last dayCount days (the "Total" row is no day).
ChartGif MakeDailyTrafficChart(const ChartTable& table, const ChartPeriod& period, int dayCount);

// Read the report's table "r_<id>" of the store, laid out by the definition, and draw the
// picture. False (nothing drawn) when the table is missing or unreadable or gives no series or no
// point. Chart errors pass on.
bool BuildHourlyTrafficChart(const std::filesystem::path& store, const GlobalReportsDefinition& definition,
                             const std::filesystem::path& picture, const ChartPeriod& period);
bool BuildDailyTrafficChart(const std::filesystem::path& store, const GlobalReportsDefinition& definition,
                            const std::filesystem::path& picture, const ChartPeriod& period, int dayCount);

// In place: when the largest value differs from 0 by more than 0.001, each value becomes its
// place in the values' range in percent (0 for all when the range is within 0.001).
void NormalizeToPercentOfRange(double* values, std::size_t count);

inline constexpr const char* kTwoPointsNeededMessage = "Sorry, you need at least two points to draw a graph.";

// One curve of the history chart.
struct HistoryDataset {
    std::string label;          // caption, max and min
    std::vector<double> values; // one per day, rescaled to 0..100
    int style = 1;
    int marker = 1;
    int penSize = 2;
};

// The history chart of a report keyed by day, ready for the chart window.
struct DailyHistoryChart {
    bool drawable = false; // false: message says why
    std::string message;
    int startYear = 0, startMonth = 0, startDay = 0; // month 1-12
    std::vector<std::string> xLabels;                // "%d" of each point
    std::vector<HistoryDataset> datasets;
    std::vector<std::vector<std::int32_t>> dayClickPathIds; // per day
    std::string title;
    int yGridLines = 20;
    double fixedPercentScale = 10.0;
    int xLabelStep = 1;
    std::string yAxisLabel = "Y Data Label";
};

// The click-path record ids of one day's row (its text, e.g. "2009/03/07"); may be empty.
using DayClickPathIds = std::function<std::vector<std::int32_t>(const std::string& day)>;

// Every day from the earliest to the latest record (days without a record are 0), one curve per
// data column (the stored fields after the day, at most 10); goal columns of goals kept as counts
// give count x rate / 100 rounded half up.
DailyHistoryChart MakeDailyHistoryChart(const ChartTable& table, const GlobalReportsDefinition& definition,
                                        const GoalState& goals, const DayClickPathIds& clickPathIds);
// Reads the report's table and builds the chart; a missing table gives a chart that is not
// drawable and has no message.
DailyHistoryChart ShowDailyHistoryChart(const std::filesystem::path& store,
                                        const GlobalReportsDefinition& definition, const GoalState& goals,
                                        const DayClickPathIds& clickPathIds);

} // namespace quarn
