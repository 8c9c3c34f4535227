// What the report list shows of one report: its columns and the rows built from its result
// table, ready for a view (no toolkit types).
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "reports/ListViewRow.h"

namespace quarn {

struct ReportListColumn {
    enum class Align { Left, Centre, Right };
    std::string caption;  // as shown (8-bit; a line break where the definition has "\n")
    int code = -1;        // report field code
    std::size_t cell = 0; // the row cell this column shows
    Align align = Align::Right;
    int fixedWidth = 0;      // pixels when not 0
    std::string widthSample; // else: the width of this text + 15 (empty: the caption's)
    std::string tooltip;     // goal columns: the goal's description
};

struct ReportListContent {
    std::int32_t reportId = 0;
    std::vector<ReportListColumn> columns;
    std::vector<ListViewRow> rows;    // every record read: top rows and detail rows
    std::vector<std::size_t> topRows; // the rows the list shows, in read order
    std::vector<std::int32_t> linkColumns;
    std::set<std::int32_t> ownerKeys;
    int columnCount = 0;        // columns a copied row holds
    int sortColumn = 0;         // list column of the first sort
    bool sortAscending = false; // the first sort's direction
    bool sorted = true;         // report 43 keeps the stored order
    bool goalValueFlag = false; // a goal column carries a money value
    bool goalSubtractMode = false;
    bool pageColumnFlag = false;
    bool hasOwnerKeyColumn = false;
    bool stoppedAtQuestion = false; // the user kept the first 40,000 rows
    int recordSize = 0;
};

} // namespace quarn
