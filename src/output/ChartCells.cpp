#include "output/ChartCells.h"

#include <cstdlib>
#include <string>

#include "platform/Bytes.h"
#include "reports/ResultTables.h"

namespace quarn {

namespace {
constexpr int kGoalCountOffset = 21;
}

double CellNumber(const DBResultSet& rows, int field) {
    switch (rows.getFieldType(field)) {
    case FT_INT3:
    case FT_INT4:
    case FT_NUMERIC: return rows.getLong(field);
    case FT_NUMERIC_SHORT: return rows.getShort(field);
    case FT_DOUBLE: return rows.getDouble(field);
    case FT_BYTE7:
    case FT_BYTE8: return 0.0;
    default: return std::strtod(rows.getText(field).c_str(), nullptr);
    }
}

std::int32_t GoalCellCount(const DBResultSet& rows, int field) {
    int offset = 0;
    const unsigned char* record = rows.getCurrentRecord();
    if (!record || rows.getFieldWidth(field) < kGoalCellWidth || !rows.getFieldOffset(offset, field)) return 0;
    return le::GetI32(record + offset + kGoalCountOffset);
}

} // namespace quarn
