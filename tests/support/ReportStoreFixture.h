// Result tables written for the list's tests through the writer's own layout (ResultTables).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <variant>
#include <vector>

#include "platform/Bytes.h"
#include "reports/ReportSessionView.h"
#include "reports/ResultTables.h"

namespace quarn::test {

// One cell by its column code: a number, a real or a text (goal cells: use GoalValue).
struct GoalValue {
    double rate = 0;
    std::int32_t count = 0;
};
using FixtureValue = std::variant<std::int32_t, double, std::string, GoalValue>;
struct FixtureCell {
    int code;
    FixtureValue value;
};
using FixtureRow = std::vector<FixtureCell>;

// Creates (or replaces) table r_<id> in the store (created when missing) and writes the rows,
// PRIMARY_KEY 1, 2, ... in order.
inline void WriteReportRows(const std::filesystem::path& store, int id,
                            const std::vector<FieldReportsDefinition>& columns,
                            const std::vector<FixtureRow>& rows) {
    DBInterface db;
    if (!std::filesystem::exists(store)) ASSERT_EQ(db.createDatabase(store), 0);
    ASSERT_EQ(db.openDatabase(store), 0);
    ResultTable t;
    ASSERT_TRUE(CreateResultTable(db, store, id, columns, t));
    std::vector<std::vector<unsigned char>> records;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        records.push_back(t.NewRow(static_cast<std::int32_t>(i + 1)));
        for (const FixtureCell& cell : rows[i]) {
            const ResultTable::Column* col = nullptr;
            for (const auto& c : t.columns)
                if (c.code == cell.code) {
                    col = &c;
                    break;
                }
            ASSERT_NE(col, nullptr) << "no column of code " << cell.code;
            unsigned char* p = records.back().data() + col->offset;
            if (const auto* n = std::get_if<std::int32_t>(&cell.value)) {
                if (col->width == 2)
                    le::PutI16(p, static_cast<std::int16_t>(*n));
                else
                    le::PutI32(p, *n);
            } else if (const auto* d = std::get_if<double>(&cell.value)) {
                le::PutF64(p, *d);
            } else if (const auto* s = std::get_if<std::string>(&cell.value)) {
                PutTextCell(p, col->width, *s);
            } else if (const auto* g = std::get_if<GoalValue>(&cell.value)) {
                PutGoalCell(p, g->rate, false, g->count);
            }
        }
    }
    std::vector<const unsigned char*> ptrs;
    for (const auto& r : records)
        ptrs.push_back(r.data());
    if (!ptrs.empty()) ASSERT_EQ(db.insertRecords(store, t.name, ptrs, t.recordSize), 0);
    db.closeDatabase(store);
}

} // namespace quarn::test
