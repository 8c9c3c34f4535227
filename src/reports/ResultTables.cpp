#include "reports/ResultTables.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "goals/Action.h"
#include "goals/ActionResult.h"
#include "platform/Bytes.h"
#include "scan/ClickPathSession.h"
#include "scan/ScanTables.h"
#include "store/ReportFieldCode.h"

namespace quarn {

namespace {

constexpr int kTotalsNameWidth = 20;
constexpr int kTotalsSlotWidth = 15;
constexpr int kTotalsRecord = 124; // flag byte + 123 bytes of fields

FieldList TablesTotalFields() {
    return {PrimaryKeyField(), FieldDescriptor(FT_TEXT, kTotalsNameWidth, "TABLE_NAME"),
            FieldDescriptor(FT_NUMERIC, 4, "NB_FIELDS"), FieldDescriptor(FT_TEXT, 20, "FIELDS_NUMBERS"),
            FieldDescriptor(FT_TEXT, kMaxTableTotals * kTotalsSlotWidth, "TOTALS")};
}

FieldList DateRangeFields() {
    return {PrimaryKeyField(), FieldDescriptor(FT_NUMERIC, 4, "DATE1"),
            FieldDescriptor(FT_NUMERIC, 4, "DATE2")};
}

bool EnsureTable(DBInterface& store, const StorePath& path, std::string_view table, const FieldList& fields) {
    if (StoreHasTable(store, path, table)) return true;
    return store.createTable(path, table, fields) == 0;
}

} // namespace

std::vector<unsigned char> ResultTable::NewRow(std::int32_t key) const {
    std::vector<unsigned char> row;
    ResetRow(key, row);
    return row;
}

void ResultTable::ResetRow(std::int32_t key, std::vector<unsigned char>& row) const {
    row.assign(static_cast<std::size_t>(recordSize), 0);
    le::PutI32(row.data(), key);
}

bool StoreHasTable(DBInterface& store, const StorePath& path, std::string_view table) {
    return store.getTableStatus(path, table) == 0;
}

std::int32_t GoalIdOfCode(int code) {
    if (IsCumulativeGoalFieldCode(code)) return code - kCumulativeGoalBits;
    return code - kGoalFieldBit;
}

bool ResultTableLayout(int reportId, const std::vector<FieldReportsDefinition>& columns, ResultTable& out,
                       bool unicode) {
    out = ResultTable{};
    out.name = "r_" + std::to_string(reportId);
    out.fields.push_back(PrimaryKeyField());
    bool first = true;
    for (const FieldReportsDefinition& c : columns) {
        if (c.fieldCode == kNoReportField) continue;
        std::string name, word;
        std::int32_t width = 0;
        GetFieldSqlType(c.fieldCode, name, word, width, unicode);
        ResultTable::Column col;
        col.code = c.fieldCode;
        if (word == "numeric") {
            col.type = FT_NUMERIC;
            col.width = 4;
        } else if (word == "numericShort") {
            col.type = FT_NUMERIC_SHORT;
            col.width = 2;
        } else if (word == "double") {
            col.type = FT_DOUBLE;
            col.width = 8;
        } else if (word.compare(0, 7, "varchar") == 0 && width > 0) {
            col.type = FT_TEXT;
            col.width = width;
            if (first) out.keyWidth = width;
        } else {
            // A column the catalogue cannot type would shift every later cell: refuse the table.
            return false;
        }
        first = false;
        col.field = static_cast<int>(out.fields.size());
        col.offset = out.recordSize;
        out.recordSize += col.width;
        out.fields.emplace_back(col.type, col.width, name);
        if (IsGoalFieldCode(col.code)) out.goalIds.push_back(GoalIdOfCode(col.code));
        out.columns.push_back(col);
    }
    return true;
}

std::string ReportSumsTable(std::int32_t reportId) { return "SUMS_" + std::to_string(reportId); }

bool WriteReportSums(DBInterface& store, const StorePath& path, std::int32_t reportId,
                     const std::map<std::int32_t, std::vector<double>>& sums) {
    const std::string name = ReportSumsTable(reportId);
    if (StoreHasTable(store, path, name) && (store.selectDatabase(path) != 0 || store.dropTable(name) != 0))
        return false;
    std::size_t width = 0;
    for (const auto& [row, values] : sums)
        width = std::max(width, values.size());
    if (sums.empty() || width == 0) return true;
    FieldList fields{PrimaryKeyField()};
    for (std::size_t i = 0; i < width; ++i)
        fields.emplace_back(FT_DOUBLE, 8, "F_SUM" + std::to_string(i));
    if (store.createTable(path, name, fields) != 0) return false;
    const int size = 4 + static_cast<int>(width) * 8;
    std::vector<std::vector<unsigned char>> records;
    for (const auto& [row, values] : sums) {
        std::vector<unsigned char> r(static_cast<std::size_t>(size), 0);
        le::PutI32(r.data(), row);
        for (std::size_t i = 0; i < values.size(); ++i)
            le::PutF64(&r[4 + i * 8], values[i]);
        records.push_back(std::move(r));
    }
    std::vector<const unsigned char*> ptrs;
    for (const auto& r : records)
        ptrs.push_back(r.data());
    return store.insertRecords(path, name, ptrs, size) == 0;
}

std::map<std::int32_t, std::vector<double>> ReadReportSums(DBInterface& store, const StorePath& path,
                                                           std::int32_t reportId) {
    std::map<std::int32_t, std::vector<double>> sums;
    const std::string name = ReportSumsTable(reportId);
    if (!StoreHasTable(store, path, name)) return sums;
    FieldList fields;
    if (store.getFieldsFromTable(path, name, fields) != 0 || fields.empty()) return sums;
    for (const auto& f : fields)
        if (&f != &fields.front() && f.type != FT_DOUBLE) return sums; // not a table of this kind
    DBResultSet rows(fields);
    const int size = 4 + static_cast<int>(fields.size() - 1) * 8;
    if (store.getNbRecords(path, name) <= 0 || store.select(path, name, size, rows) < 0) return sums;
    for (bool ok = rows.moveFirst(); ok; ok = rows.moveNext()) {
        const unsigned char* r = rows.getCurrentRecord();
        std::vector<double>& values = sums[le::GetI32(r)];
        for (std::size_t i = 1; i < fields.size(); ++i)
            values.push_back(le::GetF64(r + 4 + (i - 1) * 8));
    }
    return sums;
}

bool CreateResultTable(DBInterface& store, const StorePath& path, int reportId,
                       const std::vector<FieldReportsDefinition>& columns, ResultTable& out, bool unicode) {
    if (!ResultTableLayout(reportId, columns, out, unicode)) return false;
    if (StoreHasTable(store, path, out.name)) {
        if (store.selectDatabase(path) != 0 || store.dropTable(out.name) != 0) return false;
    }
    return store.createTable(path, out.name, out.fields) == 0;
}

void PutGoalCell(unsigned char* cell, double rate, bool undefined, std::int32_t count) {
    std::memset(cell, 0, kGoalRateTextWidth + 1);
    char text[64];
    int n = undefined ? kGoalRateTextWidth + 1 : std::snprintf(text, sizeof text, "%3.2f", rate);
    if (undefined || n < 0 || n > kGoalRateTextWidth) {
        std::memcpy(cell, kUndefinedRateText, kGoalRateTextWidth);
    } else {
        std::memset(cell, ' ', static_cast<std::size_t>(kGoalRateTextWidth - n));
        std::memcpy(cell + (kGoalRateTextWidth - n), text, static_cast<std::size_t>(n));
    }
    le::PutI32(cell + kGoalCountOffset, count);
}

bool WriteTableTotals(DBInterface& store, const StorePath& path, std::string_view table,
                      const std::vector<TableTotal>& totals) {
    if (!EnsureTable(store, path, kTablesTotalTable, TablesTotalFields())) return false;
    // The readers look a table's totals up through an index that keeps the first row of a
    // name: an older row of the table would hide this one, so it goes first.
    if (store.getNbRecords(path, kTablesTotalTable) > 0) {
        DBResultSet rows(TablesTotalFields());
        if (store.select(path, kTablesTotalTable, rows.getRecordSize(), rows) < 0) return false;
        const std::string name(table.substr(0, kTotalsNameWidth));
        std::vector<const unsigned char*> kept;
        for (bool ok = rows.moveFirst(); ok; ok = rows.moveNext())
            if (rows.getText(1) != name) kept.push_back(rows.getCurrentRecord());
        if (kept.size() != rows.getCount()) {
            if (store.selectDatabase(path) != 0 || store.dropTable(kTablesTotalTable) != 0 ||
                store.createTable(path, kTablesTotalTable, TablesTotalFields()) != 0)
                return false;
            if (!kept.empty() &&
                store.insertRecords(path, kTablesTotalTable, kept, rows.getRecordSize()) != 0)
                return false;
        }
    }
    unsigned char rec[kTotalsRecord] = {};
    rec[0] = 0; // any flag but '*' is live
    unsigned char* p = rec + 1;
    le::PutI32(p, 0);
    std::memcpy(p + 4, table.data(), std::min<std::size_t>(table.size(), kTotalsNameWidth));
    const int k = std::min<int>(static_cast<int>(totals.size()), kMaxTableTotals);
    le::PutI32(p + 24, k);
    for (int i = 0; i < k; ++i) {
        const TableTotal& t = totals[static_cast<std::size_t>(i)];
        le::PutI32(p + 28 + 4 * i, t.field);
        char text[64];
        int n = t.isDouble ? std::snprintf(text, sizeof text, "%11.3f", t.real)
                           : std::snprintf(text, sizeof text, "%lld", static_cast<long long>(t.integer));
        n = std::clamp(n, 0, kTotalsSlotWidth);
        std::memcpy(p + 48 + kTotalsSlotWidth * i, text, static_cast<std::size_t>(n));
    }
    return store.insertRecord(path, kTablesTotalTable, rec, kTotalsRecord) == 0;
}

std::optional<StoredTotals> ReadTableTotals(DBInterface& store, const StorePath& path,
                                            std::string_view table) {
    if (!StoreHasTable(store, path, kTablesTotalTable)) return std::nullopt;
    FieldList fields = TablesTotalFields();
    DBResultSet rows(fields);
    if (store.select(path, kTablesTotalTable, rows.getRecordSize(), rows) < 0) return std::nullopt;
    std::optional<StoredTotals> found;
    // Stores written before a table kept one row may hold several: the last is the newest.
    for (bool ok = rows.moveFirst(); ok; ok = rows.moveNext()) {
        if (rows.getText(1) != table.substr(0, kTotalsNameWidth)) continue;
        const unsigned char* p = rows.getCurrentRecord();
        StoredTotals t;
        const int k = std::clamp<int>(le::GetI32(p + 24), 0, kMaxTableTotals);
        for (int i = 0; i < k; ++i) {
            t.fields.push_back(le::GetI32(p + 28 + 4 * i));
            const char* s = reinterpret_cast<const char*>(p + 48 + kTotalsSlotWidth * i);
            t.texts.emplace_back(s, ::strnlen(s, kTotalsSlotWidth));
        }
        found = std::move(t);
    }
    return found;
}

bool UpdateDateRanges(DBInterface& store, const StorePath& path, std::int32_t first, std::int32_t last) {
    // Readers take the table's first record: a later pass into the same store widens that one
    // record instead of adding a second that nobody reads.
    if (auto span = ReadDateRange(store, path)) {
        if (span->first > 0 && (first <= 0 || span->first < first)) first = span->first;
        last = std::max(last, span->second);
        if (store.selectDatabase(path) != 0 || store.dropTable(kDateRangeTable) != 0) return false;
    }
    if (!EnsureTable(store, path, kDateRangeTable, DateRangeFields())) return false;
    unsigned char rec[13];
    rec[0] = ' ';
    le::PutI32(rec + 1, 1);
    le::PutI32(rec + 5, first);
    le::PutI32(rec + 9, last);
    return store.insertRecord(path, kDateRangeTable, rec, sizeof rec) == 0;
}

std::optional<std::pair<std::int32_t, std::int32_t>> ReadDateRange(DBInterface& store,
                                                                   const StorePath& path) {
    if (!StoreHasTable(store, path, kDateRangeTable)) return std::nullopt;
    DBResultSet rows(DateRangeFields());
    if (store.select(path, kDateRangeTable, 12, rows) < 0 || !rows.moveFirst()) return std::nullopt;
    std::pair<std::int32_t, std::int32_t> span{rows.getLong(1), rows.getLong(2)};
    while (rows.moveNext()) {
        const std::int32_t a = rows.getLong(1), b = rows.getLong(2);
        if (a > 0 && (span.first <= 0 || a < span.first)) span.first = a;
        if (b > span.second) span.second = b;
    }
    return span;
}

void AttachSessionGoals(ActionResult& row, const EntryPage& entry, const std::vector<std::int32_t>& ids,
                        bool everyMatch) {
    GoalSessionInfo info;
    if (const ClickPathSession* s = entry.GetSession()) {
        if (s->cookieRecorded) info.identityCookie = s->IdentityCookie();
        info.userName = s->UserName();
        info.firstHitTime = s->firstHitTime;
    }
    const auto& clones = entry.GoalClones();
    for (std::size_t i = 0; i < ids.size(); ++i) {
        for (const auto& clone : clones) {
            if (clone && clone->Id() == ids[i]) {
                row.AddAction(static_cast<int>(i), *clone, &info);
                if (!everyMatch) break;
            }
        }
    }
}

} // namespace quarn
