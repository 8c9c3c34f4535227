// Cell values of a result-table record as the charts and pages read them: any numeric or text
// cell as a number, and the denominator kept in a goal cell.
#pragma once

#include <cstdint>

#include "store/DBResultSet.h"

namespace quarn {

// The current record's field as a number: integers and doubles as stored, a text by the number
// at its start (0 when none).
double CellNumber(const DBResultSet& rows, int field);
// The denominator of the current record's goal cell in field (0 when the field is no goal cell).
std::int32_t GoalCellCount(const DBResultSet& rows, int field);

} // namespace quarn
