// Report 2's sums per visitor kind (spiders, people, others), kept beside r_2 in the result
// store so that the cumulative merge can add passes and derive the per-day cells again.
#pragma once

#include <cstdint>
#include <vector>

#include "store/DBInterface.h"
#include "store/FieldReportsDefinition.h"

namespace quarn {

inline constexpr const char* kVisitorKindsSumsTable = "VISITOR_KINDS_SUMS";

struct VisitorKindTotals {
    double visits = 0.0; // already scaled by the AOL estimate
    double hits = 0.0, pages = 0.0, kiloBytes = 0.0, returning = 0.0, notReturning = 0.0;
};
using VisitorKindSums = VisitorKindTotals[3];

// Days from the day of first to the day of last, both counted; 0 when last is before first.
std::int64_t DaysCovered(std::int32_t first, std::int32_t last);
// Creates r_2 from the sums and the number of days (four rows: the kinds and "Total").
bool WriteVisitorKindsTable(DBInterface& store, const StorePath& path,
                            const std::vector<FieldReportsDefinition>& columns, const VisitorKindSums& sums,
                            std::int64_t days, bool unicode);
// Replaces the sums table with these sums.
bool WriteVisitorKindsSums(DBInterface& store, const StorePath& path, const VisitorKindSums& sums);
// False when the store holds no sums table.
bool ReadVisitorKindsSums(DBInterface& store, const StorePath& path, VisitorKindSums& sums);

} // namespace quarn
