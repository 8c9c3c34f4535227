// What follows a report's rows when the cumulative merge renumbers them: the per-row
// distribution records of F_AVG_NB_PAGES_PER_VIS_VALUES (re-keyed to the merged row, the users
// of equal page counts summed) and the click-path references (the sessions of both runs under
// the merged row). Rows are matched by their key cells, as the merge matches them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "store/DBInterface.h"

namespace quarn {

class MergedRowLinks {
  public:
    using Row = std::vector<unsigned char>;

    // The rows of a report before the merge (the cumulative store's and the run's) and after it;
    // keyCells: cells after PRIMARY_KEY that make the key, 0: the leading text cells.
    void Before(std::int32_t reportId, const FieldList& fields, int keyCells, const std::vector<Row>& older,
                const std::vector<Row>& newer);
    void After(std::int32_t reportId, const std::vector<Row>& merged);

    // The distribution records of the merged store: the run's for reports not linked here, the
    // merged ones for the linked reports, with their "r_<id>_table_avg" sums. older: the
    // cumulative store's records before the merge. False when the store refused.
    bool WriteDistributions(DBInterface& cum, const StorePath& cumPath, const std::vector<Row>& older,
                            const std::vector<Row>& newer) const;
    // Replaces each linked report's blocks in mergedRefs by one block of the merged rows: the
    // sessions of the report's newest block in olderRefs and in newerRefs. False on a failed write.
    bool WriteReferences(const std::filesystem::path& olderRefs, const std::filesystem::path& newerRefs,
                         const std::filesystem::path& mergedRefs) const;

    bool Empty() const { return links_.empty(); }

  private:
    struct Links {
        FieldList fields;
        int keyCells = 0;
        std::map<std::int32_t, std::string> olderKeys, newerKeys; // row number -> key
        std::map<std::string, std::int32_t> merged;               // key -> merged row number
        std::int32_t Older(std::int32_t row) const;
        std::int32_t Newer(std::int32_t row) const;
    };
    std::string KeyOf(const Links& links, const Row& row) const;
    std::map<std::int32_t, Links> links_;
};

// Reads every record of F_AVG_NB_PAGES_PER_VIS_VALUES of a store (none when it has no such table).
std::vector<MergedRowLinks::Row> ReadDistributionRecords(DBInterface& db, const StorePath& path);

} // namespace quarn
