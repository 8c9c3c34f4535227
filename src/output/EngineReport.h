// One report of the engine as its builder computes it, complete before anything is written:
// the rows in stored order, the distribution records, the click-path references, the
// TABLES_TOTAL rows and the visitor records of the date window.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "output/RecPerTimeConverter.h"
#include "platform/Bytes.h"
#include "reports/ClickPathRefs.h"
#include "reports/ResultTables.h"
#include "reports/ValueStats.h"
#include "store/PackedRecords.h"

namespace quarn {

inline constexpr int kDistributionRecord = 28; // PRIMARY_KEY, KEY[16], NB_PAGES, NB_USERS
// A distribution record as it waits for its turn: its key text and PRIMARY_KEY are made from
// the row and the report when it is written, so that it keeps 12 of its 28 bytes.
struct DistributionRecord {
    std::int32_t row = 0, pages = 0, users = 0;
};

// The lists of a report wait, with those of the other reports computed ahead, until the report's
// turn: they are kept in pieces that never move rather than in vectors grown by doubling.
struct EngineReport {
    ResultTable table;
    std::size_t rowCount = 0;
    int indexField = 2; // -1: no index
    ChunkedList<DistributionRecord> distribution;
    std::int32_t distributionReportId = 0; // the id the records' keys name
    std::int64_t distributionPages = 0, distributionUsers = 0;
    bool writeDistributionTotals = false; // the "<table>_table_avg" row
    bool writeReferences = false;
    std::int32_t referencesId = 0;              // the block's report id
    ChunkedList<std::int32_t> referenceEntries; // row, count, that many references; ...
    bool writeTotals = false;
    std::vector<TableTotal> totals;
    std::unique_ptr<RecPerTimeConverter> visitorRecords;
    // Rows made only when they are written, after the packed rows: a report whose rows are
    // mostly texts of its maps waits with a small plan per row instead of the row. madeRows
    // fills rows first .. first + n - 1 at dst, stride bytes apart, zeroed before, in order.
    std::size_t madeRowCount = 0;
    std::function<void(std::size_t first, std::size_t n, unsigned char* dst, std::size_t stride)> madeRows;

    // A zeroed row with its PRIMARY_KEY, after the others; valid until the next row is added.
    unsigned char* NewRow(std::int32_t key) {
        Seal();
        if (rows_.Empty() && rows_.RecordSize() != table.recordSize) rows_ = PackedRecords(table.recordSize);
        open_.assign(static_cast<std::size_t>(rows_.RecordSize()), 0);
        ++rowCount;
        le::PutI32(open_.data(), key);
        return open_.data();
    }
    // The rows in stored order (the last one is closed here).
    const PackedRecords& Rows() {
        Seal();
        return rows_;
    }
    void AddReferences(std::int32_t row, const std::vector<std::int32_t>& references) {
        referenceEntries.PushBack(row);
        referenceEntries.PushBack(static_cast<std::int32_t>(references.size()));
        for (const std::int32_t r : references)
            referenceEntries.PushBack(r);
    }

  private:
    void Seal() {
        if (open_.empty()) return;
        rows_.Add(open_.data());
        open_.clear();
    }
    // The rows kept packed: the reports computed ahead of their turn wait with all their rows,
    // whose wide text cells are mostly empty. The newest row stays open for its builder.
    PackedRecords rows_;
    std::vector<unsigned char> open_;
};

} // namespace quarn
