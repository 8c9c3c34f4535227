// The result store's report tables "r_<id>" with their typed columns and goal cells, the column
// totals of TABLES_TOTAL, the date range of DATE_RANGE, and the rule by which a session's goal
// clones reach the goal counts of a report row.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/DBInterface.h"
#include "store/FieldReportsDefinition.h"

namespace quarn {

class ActionResult;
class EntryPage;

inline constexpr const char* kTablesTotalTable = "TABLES_TOTAL";
inline constexpr const char* kDateRangeTable = "DATE_RANGE";
inline constexpr int kGoalCellWidth = 25;
inline constexpr int kMaxTableTotals = 5;

// The parts of the composite cells, shared by the writers and ResultReader. A goal cell: the
// rate text in bytes 0 to 5 (byte 6 zero), for a cumulative goal the cost and the revenue as
// floats, and the count. A counted text (returning visitors, exits, average times): the text,
// its zero, and the count in the cell's last four bytes.
inline constexpr int kGoalRateTextWidth = 6;
inline constexpr int kGoalCostOffset = 13;
inline constexpr int kGoalRevenueOffset = 17;
inline constexpr int kGoalCountOffset = 21;
inline constexpr const char* kUndefinedRateText = "   ?  ";
inline constexpr int kCountedTextCountBytes = 4;

// One created report table: its name, layout and where each definition column lies.
struct ResultTable {
    std::string name;   // "r_<id>"
    FieldList fields;   // PRIMARY_KEY first
    int recordSize = 4; // without the flag byte
    int keyWidth = 0;   // width of the first column when it is text, else 0
    struct Column {
        int code = -1;  // report field code
        int field = 0;  // field number in the table
        int offset = 0; // byte offset in the record (no flag byte)
        int width = 0;
        std::uint8_t type = FT_NUMERIC;
    };
    std::vector<Column> columns;       // the definition's columns without code -1, in order
    std::vector<std::int32_t> goalIds; // per goal column, in list order

    // A zeroed record with PRIMARY_KEY set.
    std::vector<unsigned char> NewRow(std::int32_t key) const;
    // The same in a row buffer that is reused.
    void ResetRow(std::int32_t key, std::vector<unsigned char>& row) const;
};

// True when the store file at path (open through the handle) holds the table.
bool StoreHasTable(DBInterface& store, const StorePath& path, std::string_view table);

// Builds the layout of "r_<id>" from the columns (code -1 passed over) and creates the table in
// the store file at path, replacing a table of that name left by an earlier scan of the same
// store. False when the store refused (it has said why) or a column code is unknown to the
// catalogue (then nothing is created).
bool CreateResultTable(DBInterface& store, const StorePath& path, int reportId,
                       const std::vector<FieldReportsDefinition>& columns, ResultTable& out,
                       bool unicode = false);

// The layout CreateResultTable gives "r_<id>", without touching a store.
bool ResultTableLayout(int reportId, const std::vector<FieldReportsDefinition>& columns, ResultTable& out,
                       bool unicode = false);

// The goal of column code 0x2000 + n is n; of 0x6000 + m, m.
std::int32_t GoalIdOfCode(int code);

// A goal cell: the rate "%3.2f" right-aligned in 6 characters (or "   ?  " when undefined or
// too wide), byte 6 zero, the count at byte 21.
void PutGoalCell(unsigned char* cell, double rate, bool undefined, std::int32_t count);

// One total of WriteTableTotals: the field number of the totalled column and its value.
struct TableTotal {
    std::int32_t field = 0;
    bool isDouble = false;
    std::int64_t integer = 0;
    double real = 0.0;
};
// Writes the TABLES_TOTAL row of the table (created on first use), replacing an older row of
// the same table; at most five totals are kept. False when the store refused.
bool WriteTableTotals(DBInterface& store, const StorePath& path, std::string_view table,
                      const std::vector<TableTotal>& totals);
// The totals of a table's newest TABLES_TOTAL row, as their printed texts; nullopt when none.
struct StoredTotals {
    std::vector<std::int32_t> fields;
    std::vector<std::string> texts;
};
std::optional<StoredTotals> ReadTableTotals(DBInterface& store, const StorePath& path,
                                            std::string_view table);

// The counts behind a report's derived cells (averages over days, average times, exit shares),
// kept beside its rows in "SUMS_<id>": one record per report row, its PRIMARY_KEY first, then
// the counts as doubles. The cumulative merge sums them by the rows' keys and derives the cells
// again, so that a cumulative project shows what one run over all its logs would show.
std::string ReportSumsTable(std::int32_t reportId);
// Replaces the table with the rows' counts (by row number); nothing is written for no rows.
bool WriteReportSums(DBInterface& store, const StorePath& path, std::int32_t reportId,
                     const std::map<std::int32_t, std::vector<double>>& sums);
// The counts by row number; empty when the store holds none.
std::map<std::int32_t, std::vector<double>> ReadReportSums(DBInterface& store, const StorePath& path,
                                                           std::int32_t reportId);

// Records the scan's first and last record time in DATE_RANGE (created on first use); a store
// that holds a range already keeps one record spanning both.
bool UpdateDateRanges(DBInterface& store, const StorePath& path, std::int32_t first, std::int32_t last);
// The span of every DATE_RANGE record of the store (passes of one store widen it): earliest
// first time, latest last time; nullopt when the table holds none.
std::optional<std::pair<std::int32_t, std::int32_t>> ReadDateRange(DBInterface& store, const StorePath& path);

// For each goal column i, the first of the entry's goal clones with goal id ids[i] counts into
// slot i of the row's goal counts (with everyMatch, every such clone).
void AttachSessionGoals(ActionResult& row, const EntryPage& entry, const std::vector<std::int32_t>& ids,
                        bool everyMatch = false);

} // namespace quarn
