// A result store in a temporary folder with report tables written as the report run writes them,
// read back through the result reader: the fixture of the chart, page and export tests.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "TempDir.h"
#include "config/GlobalReportsDefinition.h"
#include "platform/Bytes.h"
#include "reports/ReportSessionView.h"
#include "reports/ResultReader.h"
#include "reports/ResultTables.h"
#include "store/DBInterface.h"

namespace quarn::test {

struct GoalValue {
    double rate = 0;
    std::int32_t count = 0;
    float cost = 0;
    float revenue = 0;
};
// One stored cell: a number (integer fields, short fields, one-byte codes), a double, a text or
// a goal cell.
using Cell = std::variant<long, double, std::string, GoalValue>;
using Row = std::vector<Cell>;

inline GlobalReportsDefinition Definition(std::int32_t id, std::vector<FieldReportsDefinition> columns) {
    GlobalReportsDefinition d;
    d.ID = id;
    d.name = d.title = d.subtitle1_html = "Report " + std::to_string(id);
    d.subtitle2_html = "NULL";
    d.text_col17 = "NULL";
    d.top_display = 10;
    d.subTop_display = 10;
    d.defSortCol = 0;
    d.HTMLFile = "r" + std::to_string(id) + ".html";
    d.columns = std::move(columns);
    return d;
}

class ReportStore {
  public:
    ReportStore() : path(dir / "General.db") { Create(path); }

    void Create(const std::filesystem::path& p) {
        ASSERT_EQ(db.createDatabase(p), 0);
        ASSERT_EQ(db.openDatabase(p), 0);
    }

    // Table "r_<id>" of the definition: one record per row, cells for the columns of a code other
    // than -1 in order; PRIMARY_KEY 1, 2, ... unless keys are given.
    void Write(const GlobalReportsDefinition& d, const std::vector<Row>& rows,
               std::vector<std::int32_t> keys = {}, const std::filesystem::path& store = {}) {
        const auto& p = store.empty() ? path : store;
        ASSERT_GE(db.openDatabase(p), 0);
        ResultTable t;
        ASSERT_TRUE(CreateResultTable(db, p, d.ID, d.columns, t));
        std::vector<std::vector<unsigned char>> records;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            records.push_back(t.NewRow(keys.empty() ? static_cast<std::int32_t>(i + 1) : keys[i]));
            for (std::size_t k = 0; k < rows[i].size() && k < t.columns.size(); ++k)
                Put(t.columns[k], records.back().data() + t.columns[k].offset, rows[i][k]);
        }
        std::vector<const unsigned char*> ptrs;
        for (const auto& r : records)
            ptrs.push_back(r.data());
        if (!ptrs.empty()) {
            ASSERT_EQ(db.insertRecords(p, t.name, ptrs, t.recordSize), 0);
        }
    }

    void Totals(const std::string& table, const std::vector<TableTotal>& totals) {
        ASSERT_GE(db.openDatabase(path), 0);
        ASSERT_TRUE(WriteTableTotals(db, path, table, totals));
    }

    // Records of a row's pages-per-visit distribution: (pages, visitors) under key
    // ("r<report>-<row key>-00"), in the table the report builders write.
    void Distribution(const std::string& key, const std::vector<std::pair<int, int>>& pairs) {
        const FieldList fields{PrimaryKeyField(), FieldDescriptor(FT_TEXT, 16, "KEY"),
                               FieldDescriptor(FT_NUMERIC, 4, "NB_PAGES"),
                               FieldDescriptor(FT_NUMERIC, 4, "NB_USERS")};
        ASSERT_GE(db.openDatabase(path), 0);
        if (!StoreHasTable(db, path, kDistributionTable)) {
            ASSERT_EQ(db.createTable(path, kDistributionTable, fields), 0);
        }
        DBResultSet set(fields);
        const std::vector<unsigned char> zero(static_cast<std::size_t>(set.getRecordSize()), 0);
        for (std::size_t i = 0; i < pairs.size(); ++i)
            set.appendValues(zero.data());
        set.moveFirst();
        for (const auto& [pages, users] : pairs) {
            set.setLong(0, ++distributionKey_);
            set.setText(1, key);
            set.setLong(2, pages);
            set.setLong(3, users);
            set.moveNext();
        }
        ASSERT_EQ(db.insertRecords(path, kDistributionTable, set), 0);
    }

    // The handle lets the file go, so that readers open it on their own.
    void Close() { db.closeDatabase(path); }

    TempDir dir;
    std::filesystem::path path;
    DBInterface db;

  private:
    static constexpr const char* kDistributionTable = "F_AVG_NB_PAGES_PER_VIS_VALUES";
    std::int32_t distributionKey_ = 0;
    static void Put(const ResultTable::Column& c, unsigned char* cell, const Cell& v) {
        if (const auto* g = std::get_if<GoalValue>(&v)) {
            PutGoalCell(cell, g->rate, false, g->count);
            le::PutF32(cell + kGoalCostOffset, g->cost);
            le::PutF32(cell + kGoalRevenueOffset, g->revenue);
        } else if (const auto* d = std::get_if<double>(&v)) {
            le::PutF64(cell, *d);
        } else if (const auto* s = std::get_if<std::string>(&v)) {
            PutTextCell(cell, c.width, *s);
        } else {
            const long n = std::get<long>(v);
            if (c.type == FT_NUMERIC_SHORT)
                le::PutI16(cell, static_cast<std::int16_t>(n));
            else if (IsTextFieldType(c.type))
                cell[0] = static_cast<unsigned char>(n);
            else
                le::PutI32(cell, static_cast<std::int32_t>(n));
        }
    }
};

// A report read back: its reader and all its rows.
struct ReadReport {
    ReadReport(const std::filesystem::path& store, const GlobalReportsDefinition& d)
        : reader(ResultReader::Open(store, d.ID, &d)),
          rows(reader ? reader->ReadAllRows() : ReadResult<ResultRows>(ReadFailure{ReadError::Absent, ""})) {}
    ReadResult<ResultReader> reader;
    ReadResult<ResultRows> rows;
};

} // namespace quarn::test
