#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "ScriptedMessages.h"
#include "TempDir.h"
#include "platform/Bytes.h"
#include "reports/ReportSessionView.h"
#include "reports/ResultReader.h"
#include "reports/ResultTables.h"

namespace quarn {
namespace {

using test::ScriptedMessages;
using test::TempDir;

// One column as a writer fills it and what the reader must give back.
struct CellCase {
    int code;
    void (*write)(unsigned char* cell);
    CellKind kind;
    std::int64_t number;
    double real;
    std::string text;
    std::int32_t count;
    float cost, revenue;
};

const CellCase kCells[] = {
    {fieldcode::kHits, [](unsigned char* c) { le::PutI32(c, 1234); }, CellKind::Integer, 1234, 0, "", 0, 0,
     0},
    {fieldcode::kKiloBytes, [](unsigned char* c) { le::PutF64(c, 12.5); }, CellKind::Real, 0, 12.5, "", 0, 0,
     0},
    {fieldcode::kPages, [](unsigned char* c) { PutTextCell(c, 255, "/index.html"); }, CellKind::Text, 0, 0,
     "/index.html", 0, 0, 0},
    {fieldcode::kDateTime, [](unsigned char* c) { le::PutI32(c, 86400 * 365); }, CellKind::DateTime,
     86400 * 365, 0, "", 0, 0, 0},
    {fieldcode::kUserIdType, [](unsigned char* c) { c[0] = 2; }, CellKind::Code, 2, 0, "", 0, 0, 0},
    {fieldcode::kReturningVisitor, [](unsigned char* c) { PutReturningCell(c, 1, 4); }, CellKind::CountedText,
     0, 0, "25.00", 4, 0, 0},
    {kGoalFieldBit + 1, [](unsigned char* c) { PutGoalCell(c, 12.5, false, 8); }, CellKind::Goal, 0, 12.5,
     " 12.50", 8, 0, 0},
    {kGoalFieldBit + 2, [](unsigned char* c) { PutGoalCell(c, 0, true, 3); }, CellKind::Goal, 0, -1.0,
     kUndefinedRateText, 3, 0, 0},
    {kCumulativeGoalBits + 3,
     [](unsigned char* c) {
         PutGoalCell(c, 50, false, 2);
         le::PutF32(c + kGoalCostOffset, 1.5f);
         le::PutF32(c + kGoalRevenueOffset, 4.25f);
     },
     CellKind::Goal, 0, 50.0, " 50.00", 2, 1.5f, 4.25f},
    {fieldcode::kClickPath, [](unsigned char* c) { le::PutI32(c, 77); }, CellKind::ClickPathRef, 77, 0, "", 0,
     0, 0},
    {fieldcode::kHiddenLong, [](unsigned char* c) { le::PutI32(c, -5); }, CellKind::Hidden, -5, 0, "", 0, 0,
     0},
    {fieldcode::kFirstEnginePosition, [](unsigned char* c) { le::PutI16(c, -2); }, CellKind::Integer, -2, 0,
     "", 0, 0, 0},
};

class ResultReading : public ::testing::Test {
  protected:
    void SetUp() override {
        store_ = dir_ / "General.db";
        ASSERT_EQ(db_.createDatabase(store_), 0);
        ASSERT_EQ(db_.openDatabase(store_), 0);
    }

    GlobalReportsDefinition Definition(const std::vector<int>& codes) {
        GlobalReportsDefinition d;
        d.ID = 5;
        for (int code : codes)
            d.columns.emplace_back(code, "caption " + std::to_string(code));
        return d;
    }

    // Table r_<id> of the definition with one row per fill call.
    ResultTable Write(int id, const GlobalReportsDefinition& d, int rows,
                      const std::function<void(const ResultTable&, std::vector<unsigned char>&, int)>& fill) {
        ResultTable t;
        EXPECT_TRUE(CreateResultTable(db_, store_, id, d.columns, t));
        std::vector<std::vector<unsigned char>> records;
        for (int i = 0; i < rows; ++i) {
            records.push_back(t.NewRow(i + 1));
            fill(t, records.back(), i);
        }
        std::vector<const unsigned char*> ptrs;
        for (const auto& r : records)
            ptrs.push_back(r.data());
        if (!ptrs.empty()) EXPECT_EQ(db_.insertRecords(store_, t.name, ptrs, t.recordSize), 0);
        return t;
    }

    ReadResult<ResultReader> Open(int id, const GlobalReportsDefinition* d) {
        db_.closeDatabase(store_);
        return ResultReader::Open(store_, id, d);
    }

    // Table 7 of 1000 rows: row n holds the page "/p<n>" and n * 3 hits. Records of 263 bytes:
    // a data page holds 124, so the rows lie on nine pages.
    ReadResult<ResultReader> OpenNumberedPages() {
        pages_ = Definition({fieldcode::kPages, fieldcode::kHits});
        Write(7, pages_, 1000, [](const ResultTable& t, std::vector<unsigned char>& row, int i) {
            PutTextCell(row.data() + t.columns[0].offset, 255, "/p" + std::to_string(i));
            le::PutI32(row.data() + t.columns[1].offset, i * 3);
        });
        return Open(7, &pages_);
    }
    static void ExpectNumberedPage(const ResultRows& rows, std::size_t i, std::size_t n) {
        EXPECT_EQ(rows.Key(i), static_cast<std::int32_t>(n + 1));
        EXPECT_EQ(rows.Text(i, 0), "/p" + std::to_string(n));
        EXPECT_EQ(rows.Number(i, 1), static_cast<std::int64_t>(n * 3));
    }

    ScriptedMessages messages_;
    TempDir dir_;
    std::filesystem::path store_;
    DBInterface db_;
    GlobalReportsDefinition pages_;
};

TEST_F(ResultReading, EveryCellKindReadsBackAsTheWriterPutIt) {
    std::vector<int> codes;
    for (const CellCase& c : kCells)
        codes.push_back(c.code);
    GlobalReportsDefinition d = Definition(codes);
    d.columns.insert(d.columns.begin() + 2, FieldReportsDefinition(-1, "%", true, false));
    Write(5, d, 1, [](const ResultTable& t, std::vector<unsigned char>& row, int) {
        for (std::size_t k = 0; k < t.columns.size(); ++k)
            kCells[k].write(row.data() + t.columns[k].offset);
    });

    auto reader = Open(5, &d);
    ASSERT_TRUE(reader) << reader.failure().message;
    EXPECT_TRUE(reader->DefinitionMatches());
    ASSERT_EQ(reader->Columns().size(), std::size(kCells) + 1);
    EXPECT_EQ(reader->Columns()[2].kind, CellKind::Percent);
    EXPECT_TRUE(reader->Columns()[2].percentVert);
    auto rows = reader->ReadAllRows();
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->size(), 1u);
    EXPECT_EQ(rows->Key(0), 1);
    for (const CellCase& c : kCells) {
        const auto col = reader->ColumnOf(c.code);
        ASSERT_TRUE(col) << c.code;
        const ResultColumn& column = reader->Columns()[*col];
        EXPECT_EQ(column.caption, "caption " + std::to_string(c.code));
        const ResultCell cell = rows->Cell(0, *col);
        EXPECT_EQ(cell.kind, c.kind) << c.code;
        EXPECT_EQ(cell.number, c.number) << c.code;
        EXPECT_DOUBLE_EQ(cell.real, c.real) << c.code;
        EXPECT_EQ(cell.text, c.text) << c.code;
        EXPECT_EQ(rows->Text(0, *col), c.text) << c.code;
        const bool counted = c.kind == CellKind::CountedText || c.kind == CellKind::Goal;
        EXPECT_EQ(rows->Number(0, *col), counted ? c.count : c.number) << c.code;
        EXPECT_DOUBLE_EQ(rows->Real(0, *col), c.real) << c.code;
        EXPECT_EQ(cell.count, c.count) << c.code;
        EXPECT_FLOAT_EQ(cell.cost, c.cost) << c.code;
        EXPECT_FLOAT_EQ(cell.revenue, c.revenue) << c.code;
    }
    EXPECT_EQ(rows->Cell(0, 2).kind, CellKind::Percent);
    EXPECT_TRUE(messages_.shown().empty());
}

TEST_F(ResultReading, ReadsOnlyTheRowsAskedForAcrossPages) {
    auto reader = OpenNumberedPages();
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->RowCount(), 1000u);
    struct Range {
        std::size_t first, count, expected;
    } ranges[] = {{0, 50, 50}, {123, 3, 3}, {990, 50, 10}, {1000, 5, 0}, {5000, 1, 0}, {10, 0, 0}};
    for (const Range& r : ranges) {
        auto rows = reader->ReadRows(r.first, r.count);
        ASSERT_TRUE(rows) << r.first;
        ASSERT_EQ(rows->size(), r.expected) << r.first;
        for (std::size_t i = 0; i < rows->size(); ++i)
            ExpectNumberedPage(*rows, i, r.first + i);
    }
}

TEST_F(ResultReading, BlocksHandEveryRowInOrderAndStopWhenAsked) {
    auto reader = OpenNumberedPages();
    ASSERT_TRUE(reader);
    for (const std::size_t stopAfter : {std::size_t{9}, std::size_t{2}}) {
        std::vector<std::pair<std::size_t, std::size_t>> blocks; // first, size
        auto handed = reader->ReadRowBlocks(300, [&](const ResultRows& rows) {
            blocks.emplace_back(rows.First(), rows.size());
            for (std::size_t i = 0; i < rows.size(); ++i)
                ExpectNumberedPage(rows, i, rows.First() + i);
            return blocks.size() < stopAfter;
        });
        ASSERT_TRUE(handed);
        using Blocks = std::vector<std::pair<std::size_t, std::size_t>>;
        if (stopAfter == 9) {
            EXPECT_EQ(*handed, 1000u);
            EXPECT_EQ(blocks, (Blocks{{0, 300}, {300, 300}, {600, 300}, {900, 100}}));
        } else {
            EXPECT_EQ(*handed, 600u);
            EXPECT_EQ(blocks, (Blocks{{0, 300}, {300, 300}}));
        }
    }
}

TEST_F(ResultReading, ADefinitionChangedAfterTheRunStillReadsTheStoredCells) {
    const GlobalReportsDefinition written =
        Definition({fieldcode::kCountry, fieldcode::kHits, fieldcode::kVisits});
    Write(9, written, 2, [](const ResultTable& t, std::vector<unsigned char>& row, int i) {
        PutTextCell(row.data() + t.columns[0].offset, 40, i == 0 ? "France" : "Peru");
        le::PutI32(row.data() + t.columns[1].offset, 10 + i);
        le::PutI32(row.data() + t.columns[2].offset, 20 + i);
    });
    // Visits moved before hits, hits removed, kilobytes added.
    const GlobalReportsDefinition changed =
        Definition({fieldcode::kCountry, fieldcode::kVisits, fieldcode::kKiloBytes});
    auto reader = Open(9, &changed);
    ASSERT_TRUE(reader);
    EXPECT_FALSE(reader->DefinitionMatches());
    ASSERT_EQ(reader->Columns().size(), 3u);
    EXPECT_EQ(reader->Columns()[2].kind, CellKind::Missing);
    auto rows = reader->ReadAllRows();
    ASSERT_TRUE(rows);
    EXPECT_EQ(rows->Text(1, 0), "Peru");
    EXPECT_EQ(rows->Number(1, 1), 21);
    EXPECT_EQ(rows->Cell(1, 2).kind, CellKind::Missing);

    // Without a definition the stored fields speak for themselves.
    auto plain = Open(9, nullptr);
    ASSERT_TRUE(plain);
    ASSERT_EQ(plain->Columns().size(), 3u);
    EXPECT_EQ(plain->Columns()[1].code, fieldcode::kHits);
    EXPECT_EQ(plain->Columns()[1].caption, "F_NB_HITS");
    EXPECT_TRUE(plain->DefinitionMatches());
    EXPECT_TRUE(messages_.shown().empty());
}

TEST_F(ResultReading, TotalsAndDateRangeComeWithTheirColumns) {
    const GlobalReportsDefinition d = Definition({fieldcode::kDay, fieldcode::kHits, fieldcode::kKiloBytes});
    Write(2, d, 1, [](const ResultTable&, std::vector<unsigned char>&, int) {});
    {
        auto reader = Open(2, &d);
        ASSERT_TRUE(reader);
        EXPECT_EQ(reader->Totals().error(), ReadError::Absent);
        EXPECT_EQ(reader->DateRange().error(), ReadError::Absent);
    }
    ASSERT_EQ(db_.openDatabase(store_), 0);
    ASSERT_TRUE(WriteTableTotals(db_, store_, "r_2", {{2, false, 42, 0}, {3, true, 0, 7.25}}));
    ASSERT_TRUE(UpdateDateRanges(db_, store_, 1000, 2000));
    auto reader = Open(2, &d);
    ASSERT_TRUE(reader);
    auto totals = reader->Totals();
    ASSERT_TRUE(totals);
    ASSERT_EQ(totals->size(), 2u);
    EXPECT_EQ((*totals)[0].column, 1u);
    EXPECT_EQ((*totals)[0].text, "42");
    EXPECT_EQ((*totals)[1].column, 2u);
    EXPECT_DOUBLE_EQ((*totals)[1].value, 7.25);
    auto span = reader->DateRange();
    ASSERT_TRUE(span);
    EXPECT_EQ(span->first, 1000);
    EXPECT_EQ(span->last, 2000);
    auto stored = ReadStoreDateRange(store_);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->last, 2000);
    auto ids = ReadStoredReports(store_);
    ASSERT_TRUE(ids);
    EXPECT_EQ(*ids, (std::set<std::int32_t>{2}));
}

TEST_F(ResultReading, AMissingOrDamagedStoreIsAnAnswerNeverABox) {
    const GlobalReportsDefinition d = Definition({fieldcode::kPages, fieldcode::kHits});
    Write(4, d, 300, [](const ResultTable& t, std::vector<unsigned char>& row, int i) {
        le::PutI32(row.data() + t.columns[1].offset, i);
    });
    db_.closeDatabase(store_);

    EXPECT_EQ(ResultReader::Open(dir_ / "none.db", 4, &d).error(), ReadError::NoStore);
    EXPECT_EQ(ResultReader::Open(store_, 6, &d).error(), ReadError::Absent);
    EXPECT_EQ(ReadStoreDateRange(dir_ / "none.db").error(), ReadError::NoStore);

    const auto garbage = dir_.Write("garbage.db", std::string(3000, 'x'));
    auto notStore = ResultReader::Open(garbage, 4, &d);
    EXPECT_EQ(notStore.error(), ReadError::NotAStore);
    EXPECT_FALSE(notStore.failure().message.empty());
    EXPECT_EQ(ReadStoredReports(garbage).error(), ReadError::NotAStore);

    // A store cut short: the table opens, its later pages are gone.
    const auto size = std::filesystem::file_size(store_);
    std::filesystem::resize_file(store_, size - 20000);
    auto reader = ResultReader::Open(store_, 4, &d);
    ASSERT_TRUE(reader) << reader.failure().message;
    auto rows = reader->ReadAllRows();
    EXPECT_EQ(rows.error(), ReadError::Damaged);
    EXPECT_FALSE(rows.failure().message.empty());
    EXPECT_TRUE(messages_.shown().empty());
}

TEST_F(ResultReading, DictionaryIdsTurnIntoTheirTexts) {
    ASSERT_EQ(AppendNumberedTexts(db_, store_, kPagesTable, {{3, "/a.html"}, {9, "/b.html"}}, 1), 0);
    db_.closeDatabase(store_);
    auto pages = ReadIdTexts(store_, kPagesTable);
    ASSERT_TRUE(pages);
    EXPECT_EQ(pages->Text(9).value_or(""), "/b.html");
    EXPECT_FALSE(pages->Text(4));
    EXPECT_EQ(ReadIdTexts(store_, kQueryExtTable).error(), ReadError::Absent);
}

} // namespace
} // namespace quarn
