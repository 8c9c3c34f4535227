// The read side of the result store: a report's table "r_<id>" as typed columns and cells, its
// totals row and the store's date range, decoded by the same cell layout ResultTables writes,
// and the numbered texts of the store's dictionary tables. Every failure comes back as a value;
// nothing here shows a message or asks a question.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "config/GlobalReportsDefinition.h"
#include "store/DBResultSet.h"
#include "store/FieldDescriptor.h"
#include "store/LookupCaches.h"
#include "store/ReportFieldCode.h"

namespace quarn {

// Why a read gave no value.
enum class ReadError : std::uint8_t {
    None,
    NoStore,   // the store file does not exist
    NotAStore, // the file exists but cannot be opened or is no readable store
    Absent,    // the store holds no such table (or no such row)
    Damaged,   // the table's pages or layout cannot be read
};

struct ReadFailure {
    ReadError error = ReadError::None;
    std::string message; // UTF-8, for the window to show as it sees fit
};

// A value, or the failure that kept it from being read.
template <typename T> class ReadResult {
  public:
    ReadResult(T value) : value_(std::move(value)) {}
    ReadResult(ReadFailure failure) : failure_(std::move(failure)) {}

    bool ok() const { return value_.has_value(); }
    explicit operator bool() const { return ok(); }
    T& operator*() { return *value_; }
    const T& operator*() const { return *value_; }
    T* operator->() { return &*value_; }
    const T* operator->() const { return &*value_; }
    ReadError error() const { return failure_.error; }
    const ReadFailure& failure() const { return failure_; }

  private:
    std::optional<T> value_;
    ReadFailure failure_;
};

// What a cell of a result row holds, by its column code and stored type.
enum class CellKind : std::uint8_t {
    Missing,      // the definition names a column the stored table does not hold
    Percent,      // a share of the column or row total that the view computes: no stored cell
    Integer,      // a 32-bit number (16-bit for the search-engine position columns)
    Real,         // a double
    Text,         // a text up to its first zero byte
    DateTime,     // calendar seconds (F_DATE_TIME)
    Code,         // one byte value: identity kind (F_USER_ID_TYPE) or visitor kind (F_VISITOR_TYPE_CODE)
    CountedText,  // a text with the count it was computed over after it (returning visitors, exits, times)
    Goal,         // a goal's rate text and count; a cumulative goal's cell also its cost and revenue
    ClickPathRef, // a session number of the click-path store (F_CLICKPATH)
    Hidden,       // F_HIDDEN_LONG: not shown; the client address or a session number, by report
};

// One column of a report as the reader shows it, in the definition's order.
struct ResultColumn {
    ReportFieldCode code = kNoReportField;
    std::string caption;   // the definition's; the stored field name when the definition has none
    std::string fieldName; // the stored field's name (empty for Missing and Percent)
    CellKind kind = CellKind::Missing;
    int width = 0;  // bytes of the cell (0 for Missing and Percent)
    int field = -1; // the stored field number; -1 for Missing and Percent
    bool percentVert = false;
    bool percentHoriz = false;
};

// One decoded cell.
struct ResultCell {
    CellKind kind = CellKind::Missing;
    std::int64_t number = 0; // Integer, DateTime, Code, ClickPathRef, Hidden
    double real = 0.0;       // Real; the rate of a Goal, -1 when it is undefined ("   ?  ")
    std::string text;        // Text and CountedText; the rate text of a Goal
    std::int32_t count = 0;  // CountedText and Goal: the count after the text
    float cost = 0.0f;       // Goal cells of cumulative goals (bit 0x4000)
    float revenue = 0.0f;
};

struct ReaderLayout; // the shared column layout of one opened table

// A block of consecutive rows of a result table; cells are decoded when asked for.
class ResultRows {
  public:
    ResultRows();
    ResultRows(ResultRows&&) noexcept;
    ResultRows& operator=(ResultRows&&) noexcept;
    ~ResultRows();

    std::size_t size() const;
    bool empty() const { return size() == 0; }
    // The table index of the block's first row.
    std::size_t First() const { return first_; }
    // PRIMARY_KEY of row i of the block (the row number the writer gave it).
    std::int32_t Key(std::size_t i) const;
    // Row i's cell of column c (an index into ResultReader::Columns); Missing when out of range.
    ResultCell Cell(std::size_t i, std::size_t c) const;
    // Shorthands: the cell's number (Integer, DateTime, Code, ClickPathRef, Hidden; the count of
    // CountedText and Goal), real value, and text (Text, CountedText, Goal); 0 or empty else.
    std::int64_t Number(std::size_t i, std::size_t c) const;
    double Real(std::size_t i, std::size_t c) const;
    std::string_view Text(std::size_t i, std::size_t c) const;

  private:
    friend class ResultReader;
    std::shared_ptr<const ReaderLayout> layout_;
    std::size_t first_ = 0;
    std::size_t count_ = 0;
    std::unique_ptr<DBResultSet> set_; // the rows as the store handed them
    const unsigned char* Record(std::size_t i) const { return set_->getRecord(i); }
};

// One total of the report's totals row (TABLES_TOTAL), on the column it totals.
struct ResultTotal {
    std::size_t column = 0; // index into ResultReader::Columns
    std::int32_t field = 0; // the stored field number
    std::string text;       // as stored ("%lld" or "%11.3f")
    double value = 0.0;     // the text read as a number (0 when it is none)
};

// The processed span of a store (DATE_RANGE), calendar seconds.
struct DateSpan {
    std::int32_t first = 0;
    std::int32_t last = 0;
};

// The reader of one report table. It holds its own handle on the store file; use one reader on
// one thread at a time.
class ResultReader {
  public:
    // Opens "r_<id>" of the store; the columns follow definition (null: the stored fields alone,
    // captioned by their names). A definition whose columns no longer match the stored fields
    // (changed after the run) still opens: its columns are matched to the stored fields by
    // name, the ones without a field read as Missing, and DefinitionMatches() is false.
    static ReadResult<ResultReader> Open(const std::filesystem::path& store, std::int32_t reportId,
                                         const GlobalReportsDefinition* definition);

    ResultReader(ResultReader&&) noexcept;
    ResultReader& operator=(ResultReader&&) noexcept;
    ~ResultReader();

    std::int32_t ReportId() const;
    const std::filesystem::path& StorePath() const;
    const std::vector<ResultColumn>& Columns() const;
    // The index of the nth column of a code; nullopt when there is none.
    std::optional<std::size_t> ColumnOf(ReportFieldCode code, int nth = 0) const;
    // False when the definition's columns differ from the stored fields.
    bool DefinitionMatches() const;
    std::size_t RowCount() const;

    // Rows first .. first + count - 1 (fewer at the end of the table); only their pages are
    // read. Damaged when a page on the way cannot be read.
    ReadResult<ResultRows> ReadRows(std::size_t first, std::size_t count);
    ReadResult<ResultRows> ReadAllRows() { return ReadRows(0, RowCount()); }
    // Every row in blocks of up to blockRows, one block in memory at a time: `each` gets the
    // rows of each block in turn (valid during the call) and returns false to stop. The rows
    // handed; Damaged when a page on the way cannot be read.
    ReadResult<std::size_t> ReadRowBlocks(std::size_t blockRows,
                                          const std::function<bool(const ResultRows&)>& each);
    // The report's newest totals row; Absent when the store holds none for it. Totals of a
    // field the columns no longer show are left out.
    ReadResult<std::vector<ResultTotal>> Totals();
    // The store's span (every DATE_RANGE record); Absent when the store has none.
    ReadResult<DateSpan> DateRange();

  private:
    struct State;
    explicit ResultReader(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

// The reader's decoding of one cell of the given code and stored field, for rows that are not
// in a store (a generator's records before they are written).
ResultCell DecodeResultCell(ReportFieldCode code, const FieldDescriptor& field, const unsigned char* cell);

// The store's span (DATE_RANGE) without opening a report.
ReadResult<DateSpan> ReadStoreDateRange(const std::filesystem::path& store);
// The report ids whose tables "r_<id>" the store holds.
ReadResult<std::set<std::int32_t>> ReadStoredReports(const std::filesystem::path& store);

// The numbered texts of one dictionary table of a store (pages, referrer pages, short
// referrers, queries, user names): number -> text.
class IdTexts {
  public:
    // The text of a number; nullopt when the table has none.
    std::optional<std::string_view> Text(std::int32_t number) const;
    std::size_t size() const { return texts_.size(); }

  private:
    friend ReadResult<IdTexts> ReadIdTexts(const std::filesystem::path&, const LookupTableLayout&);
    std::unordered_map<std::int32_t, std::string> texts_;
};
// Absent when the table is missing or holds no row.
ReadResult<IdTexts> ReadIdTexts(const std::filesystem::path& store, const LookupTableLayout& table);

} // namespace quarn
