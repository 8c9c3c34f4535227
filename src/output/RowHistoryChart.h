// The day-by-day history of a report row: its measure columns computed again from the row's
// sessions in the click-path store, one value per series and day.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "config/GlobalReportsDefinition.h"
#include "goals/ActionDef.h"
#include "output/PointVisitorRows.h"
#include "output/TrafficCharts.h"
#include "reports/VisitorGoalCheck.h"
#include "store/LookupCaches.h"

namespace quarn {

inline constexpr const char* kClickPathOptionMessage =
    "In order to get this chart you need yo activate the clickpath option in the configuration screen and "
    "scan "
    "your log file(s)";
inline constexpr int kMaxRowHistorySeries = 10;

enum class RowSeriesKind {
    Pages,
    EntryPages,
    AvgPages,
    Hits,
    Visits,
    Returning,
    PaidSearch,
    CookieAccept,
    Goal
};

struct RowHistorySeries {
    RowSeriesKind kind = RowSeriesKind::Hits;
    std::string caption;
    const ActionDef* goal = nullptr; // a goal series: the document's goal (its prototype)
    bool followed = false;           // the goal column followed across the visitor's sessions
};

// The series of the definition's columns, in column order, at most ten (further columns are
// left out); pages are left out of a report keyed by file. A goal column gives a series when
// goals holds its goal and the goal is of a kind that can be checked on a stored session.
std::vector<RowHistorySeries> RowHistorySeriesOf(const GlobalReportsDefinition& definition,
                                                 const GoalState* goals = nullptr);

// How a hit counts for the row: by the report's first column.
struct RowHistoryKey {
    std::int32_t firstColumn = -1; // PAGES, REFERER_TYPE, EXTERNAL_REFERERS, F_PHRASE, ...
    std::int32_t pageId = -1;      // PAGES
    std::string text;              // the row's first cell
    std::int32_t phraseId = -1;    // F_PHRASE: the row's phrase number
    std::int32_t wordSetId = -1;   // WORD_SET: the row's word-set number
    std::int32_t report = -1;      // report 39 also counts the display network's hits
};

struct RowHistoryHit {
    std::int32_t time = 0;
    std::int32_t urlId = -1;
    std::string referrer; // the hit's short referrer, empty when none
    std::string page;     // the page's name (goals read it)
    bool post = false;
};

struct RowHistorySession {
    std::int32_t id = 0;
    std::int32_t address = 0; // -1: skipped
    std::int32_t cookie = 0;
    std::uint16_t flags = 0; // 2 returning visitor, 0x400 from a paid search
    std::int32_t pages = 0;
    std::int32_t firstDate = 0;
    std::vector<RowHistoryHit> hits;
    std::int32_t user = 0;          // registered-user number, 0 none
    std::int32_t phrase = -1;       // KEYWORDS_PHRASE
    std::int32_t wordSet = -1;      // KEYWORDS_WORDSET
    std::int32_t hitCount = 0;      // NB_HITS
    std::int16_t os = 0;            // FILLER_OS
    std::string country;            // of the address
    std::vector<std::string> files; // the names of the session's files
};

// What goal series check a session against besides its hits; the counted identities of
// coming-back goals stay here from one session to the next.
struct RowGoalChecks {
    GoalCheckContext context;
    std::set<std::string> counted;
};

struct RowDayEntry {
    double numerator = 0, denominator = 0;
    std::int64_t count = 0;
    std::vector<std::int32_t> sessions; // the sessions a percentage series counted
};
// Day label "[%d/%02d/%02d]" -> one entry per series.
using RowHistoryDays = std::map<std::string, std::vector<RowDayEntry>>;

// Adds one session's hits (or, without a hit, its first date) to the days. goals: what goal
// series need (null: their sessions count in the denominator only).
void AddRowHistorySession(RowHistoryDays& days, const std::vector<RowHistorySeries>& series,
                          const RowHistoryKey& key, const RowHistorySession& session,
                          RowGoalChecks* goals = nullptr);

// The chart of the days, from the first to the last; fewer than two days: not drawable, with
// the two-points message.
DailyHistoryChart MakeRowHistoryChart(const RowHistoryDays& days, const std::vector<RowHistorySeries>& series,
                                      const std::string& title, std::int32_t reportId);

// Reads the sessions (master record, hits with their pages, files when withFiles) from the
// click-path store; sessions without a master record or whose hits cannot be read are passed
// over. country names the country of an address (null: none). nullopt: the store cannot be
// opened. cancelled is asked between sessions.
std::optional<std::vector<RowHistorySession>>
ReadRowHistorySessions(const std::filesystem::path& clickPathStore, const std::vector<std::int32_t>& ids,
                       const std::function<bool()>& cancelled, const AddressCountry& country = nullptr,
                       bool withFiles = false);

// The number of a text in one of the store's numbered tables (phrases, word sets); -1 when absent.
std::int32_t FindNumberedText(const std::filesystem::path& clickPathStore, const LookupTableLayout& layout,
                              std::string_view text);

} // namespace quarn
