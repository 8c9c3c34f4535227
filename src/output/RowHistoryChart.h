// The day-by-day history of a report row: its measure columns computed again from the row's
// sessions in the click-path store, one value per series and day.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "config/GlobalReportsDefinition.h"
#include "output/TrafficCharts.h"

namespace quarn {

inline constexpr const char* kClickPathOptionMessage =
    "In order to get this chart you need yo activate the clickpath option in the configuration screen and scan "
    "your log file(s)";
inline constexpr int kMaxRowHistorySeries = 10;

enum class RowSeriesKind { Pages, EntryPages, AvgPages, Hits, Visits, Returning, PaidSearch, CookieAccept };

struct RowHistorySeries {
    RowSeriesKind kind = RowSeriesKind::Hits;
    std::string caption;
};

// The series of the definition's columns, in column order, at most ten (further columns are
// left out); pages are left out of a report keyed by file.
std::vector<RowHistorySeries> RowHistorySeriesOf(const GlobalReportsDefinition& definition);

// How a hit counts for the row: by the report's first column.
struct RowHistoryKey {
    std::int32_t firstColumn = -1; // PAGES, REFERER_TYPE, EXTERNAL_REFERERS, ...
    std::int32_t pageId = -1;      // PAGES
    std::string text;              // the row's first cell
};

struct RowHistoryHit {
    std::int32_t time = 0;
    std::int32_t urlId = -1;
    std::string referrer; // the hit's short referrer, empty when none
};

struct RowHistorySession {
    std::int32_t id = 0;
    std::int32_t address = 0; // -1: skipped
    std::int32_t cookie = 0;
    std::uint16_t flags = 0;  // 2 returning visitor, 0x400 from a paid search
    std::int32_t pages = 0;
    std::int32_t firstDate = 0;
    std::vector<RowHistoryHit> hits;
};

struct RowDayEntry {
    double numerator = 0, denominator = 0;
    std::int64_t count = 0;
    std::vector<std::int32_t> sessions; // the sessions a percentage series counted
};
// Day label "[%d/%02d/%02d]" -> one entry per series.
using RowHistoryDays = std::map<std::string, std::vector<RowDayEntry>>;

// Adds one session's hits (or, without a hit, its first date) to the days.
void AddRowHistorySession(RowHistoryDays& days, const std::vector<RowHistorySeries>& series,
                          const RowHistoryKey& key, const RowHistorySession& session);

// The chart of the days, from the first to the last; fewer than two days: not drawable, with
// the two-points message.
DailyHistoryChart MakeRowHistoryChart(const RowHistoryDays& days, const std::vector<RowHistorySeries>& series,
                                      const std::string& title, std::int32_t reportId);

// Reads the sessions (master record and hits) from the click-path store; sessions without a
// master record or whose hits cannot be read are passed over. nullopt: the store cannot be
// opened. cancelled is asked between sessions.
std::optional<std::vector<RowHistorySession>> ReadRowHistorySessions(const std::filesystem::path& clickPathStore,
                                                                     const std::vector<std::int32_t>& ids,
                                                                     const std::function<bool()>& cancelled);

} // namespace quarn
