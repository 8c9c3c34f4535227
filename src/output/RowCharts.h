// The pictures and lists a click on a report row's link cell opens: the distribution of minutes
// per session and of pages per visitor of the row's sessions (GIF pictures), and the detail
// rows of a grouped row.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "output/GifChart.h"
#include "reports/ListViewRow.h"

namespace quarn {

class ValueStats;

inline constexpr int kRowChartWidth = 500;
inline constexpr int kRowChartHeight = 400;
inline constexpr const char* kRowChartPicture = "im000.gif";
inline constexpr const char* kPeriodChartPicture = "im100.gif";

struct ChartBuckets {
    std::vector<std::string> labels;
    std::vector<float> values;
};

// Whole-minute buckets of durations in seconds ("< 1 min", "1-2 min", ...), each holding at
// least a tenth of the sample and never splitting one minute between two buckets.
ChartBuckets GroupDurations(std::vector<std::int32_t> seconds);

struct DurationSample {
    std::vector<std::int32_t> seconds; // known durations
    std::int64_t uncounted = 0;        // sessions whose duration is missing (-1)
};

// The durations of the sessions (FILLER_TIN of CLPATH_MASTER); nullopt when the store cannot be
// opened or its session table has fewer than 22 fields. Ids of -1 and ids without a record are
// passed over.
std::optional<DurationSample> ReadSessionDurations(const std::filesystem::path& clickPathStore,
                                                   const std::vector<std::int32_t>& ids);
// nullopt when no duration is known.
std::optional<ChartGif> MakeDurationChart(const DurationSample& sample);

// "r%3.3ld-%7.7ld-%2.2d" of (report, row key, 0): the row's key in F_AVG_NB_PAGES_PER_VIS_VALUES.
std::string PagesChartKey(std::int32_t report, std::int32_t rowKey);

// (pages, visitors) pairs of one row.
using PagesSample = std::vector<std::pair<std::int32_t, std::int32_t>>;
// nullopt when the store, the table or a record of the key is missing.
std::optional<PagesSample> ReadPagesSample(const std::filesystem::path& reportStore, const std::string& key);

struct PagesTotals {
    std::int64_t pages = 0;
    std::int64_t visitors = 0;
};
// From the records: the ranges of the pages per visitor and the totals.
ChartGif MakePagesChart(const PagesSample& sample);
// From statistics gathered elsewhere (the quick date filter's), with their own totals.
ChartGif MakePagesChart(ValueStats& stats, const PagesTotals& totals);
// The totals of statistics: their values' sum and count.
PagesTotals TotalsOf(const ValueStats& stats);
// The chart of a row under the quick date filter: from the window's statistics of the row (its
// ranges may be built already; null: the row has none, an empty chart), totals included.
ChartGif MakeWindowPagesChart(const ValueStats* windowStats);

// Writes a row chart; false with a message naming the file when it cannot be written.
bool WriteRowChart(const ChartGif& chart, const std::filesystem::path& picture, std::string& error);

// The detail rows of a grouped row: keyed by their third cell read as a number (0 when it is
// none), equal keys in the rows' order; each row's cells from the second on.
struct DetailRows {
    std::multimap<std::int32_t, std::vector<std::string>> rows;
    std::multimap<std::int32_t, std::int32_t> keys; // the detail rows' primary keys
};
DetailRows CollectDetailRows(const std::vector<ListViewRow>& rows, std::int32_t ownerKey);

} // namespace quarn
