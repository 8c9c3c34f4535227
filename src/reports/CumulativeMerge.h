// The merge of a pass's result store into the cumulative store of a monthly or yearly project,
// report table by report table according to its merge kind:
//   - by key (the default): rows matched by their key cells (the leading text cells, or as many
//     cells as the kind names: the key, then a sub-key); counts summed; shares (returning
//     visitors) and goal rates recomputed from the summed counts; two-level tables
//     (F_OWNER_PRIMARY_KEY) match a child row by its owner's key and its own and link it to
//     its owner's new row number; 404 line ranges and click-path references kept; the other
//     cells are the newer run's;
//   - top list: rows that stand for single visits, ranked again and cut to the display limit;
//   - newest: the newer run's table replaces the older.
// Visitor kinds (report 2) are derived again from their summed counts, totals summed, the date
// range widened and the reference blocks appended to the cumulative reference file. The merged
// store is written as a new file and replaces the old one only when it is complete.
//
// The report engine's kinds plug in through the MergeKindLookup argument: it answers for the
// report ids it knows and falls back on StandardMergeKind for the others.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "reports/GlobalReports.h"
#include "reports/ResultTables.h"

namespace quarn {

struct ReportMergeKind {
    int keyCells = 0;         // cells after PRIMARY_KEY that make a row's key; 0: the leading text cells
    bool topList = false;     // rows are single visits (see above)
    bool newest = false;      // the newer run's table replaces the older
    std::string estimateMark; // top list: a text marking the closing estimate row ("" none)
    // By key: the key text of a totals row among the rows ("" none); its count cells are the
    // sums of the other rows again, added in row order as the report's own run adds them.
    std::string totalRow;
    // Top list: the field code of the cell the definition's sort column ranks by (-1 none).
    std::function<int(int sortColumn)> sortCode;
    // Top list of visits: a row that the newer run marks in "SUMS_<id>" as the rest of a visit
    // begun in the older run joins that visit's row, the older row of the same visitor
    // (F_USER_ID_GEN, F_USER_ID_TYPE) that began last before it; its counts are added there.
    bool continuedVisits = false;
    // By key, for a report that keeps the counts behind its derived cells ("SUMS_<id>",
    // reports/ResultTables.h): the counts are summed with the rows and derive rewrites the row's
    // derived cells from them; days: the days of the merged date range.
    std::function<void(const ResultTable& layout, std::vector<unsigned char>& row,
                       const std::vector<double>& counts, std::int64_t days)>
        derive;
};
using MergeKindLookup = std::function<ReportMergeKind(int reportId)>;
// The kinds of the standard reports.
ReportMergeKind StandardMergeKind(int reportId);

// "<store without .db>_clPathRefs" beside the cumulative store.
std::filesystem::path CumulativeRefsFile(const std::filesystem::path& cumulativeStore);

// False (with the reason in error) when the merge failed or cancelled() answered true; the
// cumulative store and its reference file are then as they were.
bool MergeIntoCumulative(const std::filesystem::path& runStore, const std::filesystem::path& cumulativeStore,
                         const DefinitionLookup& definitions, const std::function<bool()>& cancelled = {},
                         std::string* error = nullptr, const MergeKindLookup& kinds = {});

} // namespace quarn
