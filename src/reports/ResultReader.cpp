#include "reports/ResultReader.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <system_error>

#include "platform/Bytes.h"
#include "platform/Error.h"
#include "platform/Messages.h"
#include "reports/ResultTables.h"
#include "store/DBInterface.h"

namespace quarn {

struct ReaderLayout {
    std::vector<ResultColumn> columns;
    std::vector<int> offsets; // per column: byte offset in the record, -1 without a cell
};

namespace {

using namespace fieldcode;

ReadFailure Failure(ReadError error, std::string message) { return {error, std::move(message)}; }

// The store's own message when it gave one, else the reader's.
std::string MessageOr(const MessageCapture& capture, std::string fallback) {
    std::string said = capture.Joined();
    return said.empty() ? fallback : said;
}

bool IsCountedTextCode(ReportFieldCode code) {
    return code == kAvgTimePerVisit || code == kAvgTimeReferred || code == kReturningVisitor ||
           code == kPercentExitPage;
}

bool IsIntegerType(std::uint8_t type) { return type == FT_INT3 || type == FT_INT4 || type == FT_NUMERIC; }

// The kind of a stored cell: the stored type decides the form, the code what the value means.
CellKind KindOf(ReportFieldCode code, const FieldDescriptor& f) {
    if (f.type == FT_DOUBLE) return CellKind::Real;
    if (f.type == FT_NUMERIC_SHORT || f.type == FT_BYTE7 || f.type == FT_BYTE8) return CellKind::Integer;
    if (IsIntegerType(f.type)) {
        if (code == kDateTime) return CellKind::DateTime;
        if (code == kClickPath) return CellKind::ClickPathRef;
        if (code == kHiddenLong) return CellKind::Hidden;
        return CellKind::Integer;
    }
    if (IsGoalFieldCode(code) && f.width >= kGoalCountOffset + 4) return CellKind::Goal;
    if ((code == kUserIdType || code == kVisitorTypeCode) && f.width >= 1) return CellKind::Code;
    if (IsCountedTextCode(code) && f.width > kCountedTextCountBytes) return CellKind::CountedText;
    return CellKind::Text;
}

// The stored column name of a code, as CreateResultTable names its field.
std::string StoredNameOf(ReportFieldCode code) {
    std::string name, word;
    std::int32_t width = 0;
    GetFieldSqlType(code, name, word, width, false);
    return name;
}

// The code of a stored field name, for tables read without a definition.
ReportFieldCode CodeOfStoredName(std::string_view name) {
    auto suffix = [&](std::string_view prefix) -> int {
        if (name.substr(0, prefix.size()) != prefix) return -1;
        const std::string_view digits = name.substr(prefix.size());
        if (digits.empty() || digits.size() > 6) return -1;
        int n = 0;
        for (char ch : digits) {
            if (ch < '0' || ch > '9') return -1;
            n = n * 10 + (ch - '0');
        }
        return n;
    };
    if (const int m = suffix("F_ACTIONCUMUL_"); m >= 0) return kCumulativeGoalBits + m;
    if (const int n = suffix("F_ACTION_"); n >= 0) return kGoalFieldBit + n;
    if (name == "F_ACTION") return kGoalFieldBit;
    for (ReportFieldCode code = 0; code <= kRankInEngine; ++code) {
        std::string stored, word;
        std::int32_t width = 0;
        GetFieldSqlType(code, stored, word, width, false);
        if (!word.empty() && stored == name) return code;
    }
    return kNoReportField;
}

std::string TextAt(const unsigned char* p, int width) {
    const char* s = reinterpret_cast<const char*>(p);
    return std::string(s, ::strnlen(s, static_cast<std::size_t>(std::max(width, 0))));
}

// A stored number text read without throwing: 0 when it is none.
double NumberOfText(const std::string& text) {
    const char* s = text.c_str();
    char* end = nullptr;
    const double v = std::strtod(s, &end);
    return end == s ? 0.0 : v;
}

ResultCell DecodeCell(const ResultColumn& c, const unsigned char* p) {
    ResultCell cell;
    cell.kind = c.kind;
    if (!p) return cell;
    switch (c.kind) {
    case CellKind::Missing:
    case CellKind::Percent:
        break;
    case CellKind::Integer:
        if (c.width == 2)
            cell.number = le::GetI16(p);
        else if (c.width == 1)
            cell.number = p[0];
        else
            cell.number = le::GetI32(p);
        break;
    case CellKind::DateTime:
    case CellKind::ClickPathRef:
    case CellKind::Hidden:
        cell.number = le::GetI32(p);
        break;
    case CellKind::Real:
        cell.real = le::GetF64(p);
        break;
    case CellKind::Text:
        cell.text = TextAt(p, c.width);
        break;
    case CellKind::Code:
        cell.number = p[0];
        break;
    case CellKind::CountedText:
        cell.text = TextAt(p, c.width - kCountedTextCountBytes);
        cell.count = le::GetI32(p + c.width - kCountedTextCountBytes);
        break;
    case CellKind::Goal:
        cell.text = TextAt(p, kGoalRateTextWidth);
        cell.real = cell.text == kUndefinedRateText ? -1.0 : NumberOfText(cell.text);
        cell.count = le::GetI32(p + kGoalCountOffset);
        if (IsCumulativeGoalFieldCode(c.code)) {
            cell.cost = le::GetF32(p + kGoalCostOffset);
            cell.revenue = le::GetF32(p + kGoalRevenueOffset);
        }
        break;
    }
    return cell;
}

// Columns of the stored fields (after PRIMARY_KEY) laid out by the definition's columns.
std::shared_ptr<ReaderLayout> BuildLayout(const FieldList& fields, const GlobalReportsDefinition* definition,
                                          bool& matches) {
    auto layout = std::make_shared<ReaderLayout>();
    std::vector<int> fieldOffsets(fields.size(), 0);
    for (std::size_t i = 1; i < fields.size(); ++i)
        fieldOffsets[i] = fieldOffsets[i - 1] + fields[i - 1].StoredWidth();
    std::vector<bool> used(fields.size(), false);
    auto add = [&](ResultColumn c, int field) {
        int offset = -1;
        if (field > 0) {
            const FieldDescriptor& f = fields[static_cast<std::size_t>(field)];
            used[static_cast<std::size_t>(field)] = true;
            c.field = field;
            c.fieldName = std::string(f.Name());
            c.width = f.StoredWidth();
            c.kind = KindOf(c.code, f);
            offset = fieldOffsets[static_cast<std::size_t>(field)];
            if (c.caption.empty()) c.caption = c.fieldName;
        }
        layout->columns.push_back(std::move(c));
        layout->offsets.push_back(offset);
    };
    matches = true;
    if (!definition || definition->columns.empty()) {
        for (std::size_t i = 1; i < fields.size(); ++i) {
            ResultColumn c;
            c.code = CodeOfStoredName(fields[i].Name());
            add(std::move(c), static_cast<int>(i));
        }
        return layout;
    }
    int expected = 1; // the field an unchanged definition puts the next column in
    for (const FieldReportsDefinition& d : definition->columns) {
        ResultColumn c;
        c.code = d.fieldCode;
        c.caption = d.caption;
        c.percentVert = d.percentVert;
        c.percentHoriz = d.percentHoriz;
        if (d.fieldCode == kNoReportField) {
            if (!d.percentVert && !d.percentHoriz) continue;
            c.kind = CellKind::Percent;
            add(std::move(c), -1);
            continue;
        }
        const std::string name = StoredNameOf(d.fieldCode);
        int found = -1;
        for (std::size_t i = 1; i < fields.size() && found < 0; ++i)
            if (!used[i] && fields[i].Name() == name) found = static_cast<int>(i);
        // The custom report names its fields by the captions it was built with: its columns
        // take them in order.
        if (found < 0 && d.fieldCode == fieldcode::kCustomField &&
            expected < static_cast<int>(fields.size()) && !used[static_cast<std::size_t>(expected)])
            found = expected;
        if (found != expected) matches = false;
        if (found > 0) ++expected;
        add(std::move(c), found);
    }
    if (expected != static_cast<int>(fields.size())) matches = false;
    return layout;
}

// Runs a read on the store with the store's messages kept: an exception of the store or a
// shortage of memory is an answer too.
template <typename T, typename Body> ReadResult<T> Guarded(Body&& body) {
    MessageCapture capture;
    try {
        return body(capture);
    } catch (const std::exception& e) {
        return Failure(ReadError::Damaged, MessageOr(capture, e.what()));
    }
}

// Opens the store through the handle: nullopt when it is open, else why not.
std::optional<ReadFailure> OpenStore(DBInterface& db, const std::filesystem::path& store,
                                     const MessageCapture& capture) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(store, ec))
        return Failure(ReadError::NoStore, "The result store " + store.string() + " does not exist.");
    const int r = db.openDatabase(store);
    if (r == 0 || r == 1) return std::nullopt;
    if (r == -1)
        return Failure(ReadError::NoStore, "The result store " + store.string() + " does not exist.");
    return Failure(ReadError::NotAStore,
                   MessageOr(capture, "The result store " + store.string() + " cannot be read."));
}

ReadResult<DateSpan> DateRangeOf(DBInterface& db, const std::filesystem::path& store,
                                 const MessageCapture& capture) {
    const std::size_t before = capture.Texts().size();
    const auto span = ReadDateRange(db, store);
    if (span) return DateSpan{span->first, span->second};
    if (capture.Texts().size() > before) return Failure(ReadError::Damaged, capture.Joined());
    return Failure(ReadError::Absent, "The result store holds no date range.");
}

} // namespace

ResultCell DecodeResultCell(ReportFieldCode code, const FieldDescriptor& field, const unsigned char* cell) {
    ResultColumn c;
    c.code = code;
    c.width = field.StoredWidth();
    c.kind = KindOf(code, field);
    return DecodeCell(c, cell);
}

// ---- ResultRows ----------------------------------------------------------------------------

ResultRows::ResultRows() = default;
ResultRows::ResultRows(ResultRows&&) noexcept = default;
ResultRows& ResultRows::operator=(ResultRows&&) noexcept = default;
ResultRows::~ResultRows() = default;

std::size_t ResultRows::size() const { return count_; }

std::int32_t ResultRows::Key(std::size_t i) const {
    if (i >= count_) return 0;
    return le::GetI32(Record(i));
}

ResultCell ResultRows::Cell(std::size_t i, std::size_t c) const {
    if (!layout_ || i >= count_ || c >= layout_->columns.size()) return {};
    const int offset = layout_->offsets[c];
    const unsigned char* p = offset < 0 ? nullptr : Record(i) + offset;
    return DecodeCell(layout_->columns[c], p);
}

// The shorthands decode only what they return: a list of 100,000 rows asks them millions of times.
std::int64_t ResultRows::Number(std::size_t i, std::size_t c) const {
    if (!layout_ || i >= count_ || c >= layout_->columns.size() || layout_->offsets[c] < 0) return 0;
    const ResultColumn& col = layout_->columns[c];
    const unsigned char* p = Record(i) + layout_->offsets[c];
    switch (col.kind) {
    case CellKind::CountedText:
        return le::GetI32(p + col.width - kCountedTextCountBytes);
    case CellKind::Goal:
        return le::GetI32(p + kGoalCountOffset);
    case CellKind::Text:
    case CellKind::Real:
    case CellKind::Missing:
    case CellKind::Percent:
        return 0;
    default:
        return DecodeCell(col, p).number;
    }
}

double ResultRows::Real(std::size_t i, std::size_t c) const {
    if (!layout_ || i >= count_ || c >= layout_->columns.size() || layout_->offsets[c] < 0) return 0.0;
    const ResultColumn& col = layout_->columns[c];
    const unsigned char* p = Record(i) + layout_->offsets[c];
    if (col.kind == CellKind::Real) return le::GetF64(p);
    if (col.kind == CellKind::Goal) return DecodeCell(col, p).real;
    return 0.0;
}

std::string_view ResultRows::Text(std::size_t i, std::size_t c) const {
    if (!layout_ || i >= count_ || c >= layout_->columns.size() || layout_->offsets[c] < 0) return {};
    const ResultColumn& col = layout_->columns[c];
    int width = 0;
    if (col.kind == CellKind::Text)
        width = col.width;
    else if (col.kind == CellKind::CountedText)
        width = col.width - kCountedTextCountBytes;
    else if (col.kind == CellKind::Goal)
        width = kGoalRateTextWidth;
    else
        return {};
    const char* p = reinterpret_cast<const char*>(Record(i) + layout_->offsets[c]);
    return {p, ::strnlen(p, static_cast<std::size_t>(width))};
}

// ---- ResultReader --------------------------------------------------------------------------

struct ResultReader::State {
    DBInterface db;
    std::filesystem::path store;
    std::int32_t reportId = 0;
    std::string table;
    FieldList fields;
    int recordSize = 0;
    std::shared_ptr<const ReaderLayout> layout;
    std::size_t rowCount = 0;
    bool matches = true;
};

ResultReader::ResultReader(std::unique_ptr<State> state) : state_(std::move(state)) {}
ResultReader::ResultReader(ResultReader&&) noexcept = default;
ResultReader& ResultReader::operator=(ResultReader&&) noexcept = default;
ResultReader::~ResultReader() = default;

ReadResult<ResultReader> ResultReader::Open(const std::filesystem::path& store, std::int32_t reportId,
                                            const GlobalReportsDefinition* definition) {
    return Guarded<ResultReader>([&](MessageCapture& capture) -> ReadResult<ResultReader> {
        auto s = std::make_unique<State>();
        s->store = store;
        s->reportId = reportId;
        s->table = "r_" + std::to_string(reportId);
        if (auto failure = OpenStore(s->db, store, capture)) return *failure;
        if (s->db.getTableStatus(store, s->table) != 0)
            return Failure(ReadError::Absent, "The result store holds no table " + s->table + ".");
        if (s->db.getFieldsFromTable(store, s->table, s->fields) != 0 || s->fields.empty())
            return Failure(ReadError::Damaged,
                           MessageOr(capture, "The layout of " + s->table + " cannot be read."));
        for (const FieldDescriptor& f : s->fields)
            s->recordSize += f.StoredWidth();
        const int n = s->db.getNbRecords(store, s->table);
        s->rowCount = n > 0 ? static_cast<std::size_t>(n) : 0;
        s->layout = BuildLayout(s->fields, definition, s->matches);
        return ResultReader(std::move(s));
    });
}

std::int32_t ResultReader::ReportId() const { return state_->reportId; }
const std::filesystem::path& ResultReader::StorePath() const { return state_->store; }
const std::vector<ResultColumn>& ResultReader::Columns() const { return state_->layout->columns; }
bool ResultReader::DefinitionMatches() const { return state_->matches; }
std::size_t ResultReader::RowCount() const { return state_->rowCount; }

std::optional<std::size_t> ResultReader::ColumnOf(ReportFieldCode code, int nth) const {
    const auto& columns = Columns();
    for (std::size_t i = 0; i < columns.size(); ++i)
        if (columns[i].code == code && nth-- == 0) return i;
    return std::nullopt;
}

ReadResult<ResultRows> ResultReader::ReadRows(std::size_t first, std::size_t count) {
    State& s = *state_;
    return Guarded<ResultRows>([&](MessageCapture& capture) -> ReadResult<ResultRows> {
        ResultRows rows;
        rows.layout_ = s.layout;
        rows.first_ = first;
        if (first >= s.rowCount || count == 0) return rows;
        count = std::min(count, s.rowCount - first);
        rows.set_ = std::make_unique<DBResultSet>(s.fields);
        DBResultSet& set = *rows.set_;
        if (count >= DBResultSet::kContiguousMin / 100) set.setContiguous(count);
        if (s.db.selectRange(s.store, s.table, first, count, set) != 0)
            return Failure(ReadError::Damaged,
                           MessageOr(capture, "The rows of " + s.table + " cannot be read."));
        rows.count_ = set.getCount();
        return rows;
    });
}

ReadResult<std::size_t> ResultReader::ReadRowBlocks(std::size_t blockRows,
                                                    const std::function<bool(const ResultRows&)>& each) {
    State& s = *state_;
    return Guarded<std::size_t>([&](MessageCapture& capture) -> ReadResult<std::size_t> {
        ResultRows rows;
        rows.layout_ = s.layout;
        if (s.rowCount == 0 || blockRows == 0) return std::size_t{0};
        rows.set_ = std::make_unique<DBResultSet>(s.fields);
        DBResultSet& set = *rows.set_;
        set.setContiguous(std::min(blockRows, s.rowCount));
        std::size_t handed = 0;
        const int rc = s.db.selectBlocks(s.store, s.table, blockRows, set, [&] {
            rows.first_ = handed;
            rows.count_ = set.getCount();
            handed += rows.count_;
            const bool more = each(rows);
            rows.count_ = 0;
            return more;
        });
        if (rc != 0)
            return Failure(ReadError::Damaged,
                           MessageOr(capture, "The rows of " + s.table + " cannot be read."));
        return handed;
    });
}

ReadResult<std::vector<ResultTotal>> ResultReader::Totals() {
    State& s = *state_;
    return Guarded<std::vector<ResultTotal>>(
        [&](MessageCapture& capture) -> ReadResult<std::vector<ResultTotal>> {
            const auto stored = ReadTableTotals(s.db, s.store, s.table);
            if (!stored) {
                if (!capture.Texts().empty()) return Failure(ReadError::Damaged, capture.Joined());
                return Failure(ReadError::Absent, "The result store holds no totals of " + s.table + ".");
            }
            std::vector<ResultTotal> out;
            for (std::size_t k = 0; k < stored->fields.size() && k < stored->texts.size(); ++k) {
                const auto& columns = s.layout->columns;
                for (std::size_t c = 0; c < columns.size(); ++c) {
                    if (columns[c].field != stored->fields[k]) continue;
                    out.push_back({c, stored->fields[k], stored->texts[k], NumberOfText(stored->texts[k])});
                    break;
                }
            }
            return out;
        });
}

ReadResult<DateSpan> ResultReader::DateRange() {
    State& s = *state_;
    return Guarded<DateSpan>([&](MessageCapture& capture) { return DateRangeOf(s.db, s.store, capture); });
}

ReadResult<DateSpan> ReadStoreDateRange(const std::filesystem::path& store) {
    return Guarded<DateSpan>([&](MessageCapture& capture) -> ReadResult<DateSpan> {
        DBInterface db;
        if (auto failure = OpenStore(db, store, capture)) return *failure;
        return DateRangeOf(db, store, capture);
    });
}

ReadResult<std::set<std::int32_t>> ReadStoredReports(const std::filesystem::path& store) {
    return Guarded<std::set<std::int32_t>>(
        [&](MessageCapture& capture) -> ReadResult<std::set<std::int32_t>> {
            DBInterface db;
            if (auto failure = OpenStore(db, store, capture)) return *failure;
            std::vector<std::string> names;
            db.getTableNames(names);
            std::set<std::int32_t> ids;
            for (const std::string& name : names) {
                if (name.size() < 3 || name.compare(0, 2, "r_") != 0 || name.size() > 12) continue;
                bool digits = true;
                std::int64_t id = 0;
                for (std::size_t i = 2; i < name.size() && digits; ++i) {
                    digits = name[i] >= '0' && name[i] <= '9';
                    id = id * 10 + (name[i] - '0');
                }
                if (digits && id <= INT32_MAX) ids.insert(static_cast<std::int32_t>(id));
            }
            return ids;
        });
}

std::optional<std::string_view> IdTexts::Text(std::int32_t number) const {
    const auto it = texts_.find(number);
    if (it == texts_.end()) return std::nullopt;
    return std::string_view(it->second);
}

ReadResult<IdTexts> ReadIdTexts(const std::filesystem::path& store, const LookupTableLayout& table) {
    return Guarded<IdTexts>([&](MessageCapture& capture) -> ReadResult<IdTexts> {
        DBInterface db;
        if (auto failure = OpenStore(db, store, capture)) return *failure;
        if (db.getTableStatus(store, table.table) != 0)
            return Failure(ReadError::Absent, "The store holds no table " + std::string(table.table) + ".");
        IdTexts out;
        const int last = ReadNumberedTexts(db, table, [&](std::int32_t number, std::string_view text) {
            out.texts_.emplace(number, std::string(text));
        });
        if (last < 0 && !capture.Texts().empty()) return Failure(ReadError::Damaged, capture.Joined());
        if (out.texts_.empty())
            return Failure(ReadError::Absent, "The table " + std::string(table.table) + " holds no text.");
        return out;
    });
}

} // namespace quarn
