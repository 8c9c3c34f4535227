// One report of the engine as its builder computes it, complete before anything is written:
// the rows in stored order, the distribution records, the click-path references, the
// TABLES_TOTAL rows and the visitor records of the date window.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "output/RecPerTimeConverter.h"
#include "reports/ClickPathRefs.h"
#include "reports/ResultTables.h"
#include "reports/ValueStats.h"

namespace quarn {

inline constexpr int kDistributionRecord = 28; // PRIMARY_KEY, KEY[16], NB_PAGES, NB_USERS

struct EngineReport {
    ResultTable table;
    std::vector<std::vector<unsigned char>> rows; // in stored order
    int indexField = 2;                           // -1: no index
    std::string distribution;                     // records of kDistributionRecord bytes
    std::int64_t distributionPages = 0, distributionUsers = 0;
    bool writeDistributionTotals = false;         // the "<table>_table_avg" row
    bool writeReferences = false;
    std::int32_t referencesId = 0;                // the block's report id
    RefRows references;
    bool writeTotals = false;
    std::vector<TableTotal> totals;
    std::unique_ptr<RecPerTimeConverter> visitorRecords;
};

} // namespace quarn
