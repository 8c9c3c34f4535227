#include "reports/CumulativeMerge.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <system_error>

#include "config/GlobalReportsDefinition.h"
#include "platform/AtomicFile.h"
#include "platform/Bytes.h"
#include "reports/ClickPathRefs.h"
#include "reports/CountriesReport.h"
#include "reports/CrossTableMerge.h"
#include "reports/MergedRowLinks.h"
#include "reports/PageReports.h"
#include "reports/ResultTables.h"
#include "reports/SessionsReport.h"
#include "reports/TrafficReports.h"
#include "reports/VisitorKinds.h"

namespace quarn {

namespace {

struct MergeFailure {
    std::string what;
};

[[noreturn]] void Fail(const std::string& what) { throw MergeFailure{what}; }

FieldList Layout(DBInterface& db, const StorePath& path, const std::string& table) {
    FieldList f;
    if (db.getFieldsFromTable(path, table, f) != 0) Fail("the layout of " + table + " cannot be read");
    return f;
}

int RecordSize(const FieldList& f) {
    int n = 0;
    for (const auto& d : f)
        n += d.StoredWidth();
    return n;
}

// All records of a table (none when it never received one).
DBResultSet ReadAll(DBInterface& db, const StorePath& path, const std::string& table, const FieldList& f) {
    DBResultSet rows(f);
    if (db.getNbRecords(path, table) > 0 && db.select(path, table, RecordSize(f), rows) < 0)
        Fail("the rows of " + table + " cannot be read");
    return rows;
}

void Rewrite(DBInterface& db, const StorePath& path, const std::string& table, const FieldList& f,
             const std::vector<std::vector<unsigned char>>& rows) {
    if (StoreHasTable(db, path, table) && (db.selectDatabase(path) != 0 || db.dropTable(table) != 0))
        Fail(table + " cannot be replaced");
    if (db.createTable(path, table, f) != 0) Fail(table + " cannot be created");
    std::vector<const unsigned char*> ptrs;
    for (const auto& r : rows)
        ptrs.push_back(r.data());
    if (!ptrs.empty() && db.insertRecords(path, table, ptrs, RecordSize(f)) != 0)
        Fail(table + " cannot be written");
}

std::vector<std::vector<unsigned char>> Rows(DBResultSet& set) {
    std::vector<std::vector<unsigned char>> out;
    const int size = set.getRecordSize();
    for (bool ok = set.moveFirst(); ok; ok = set.moveNext())
        out.emplace_back(set.getCurrentRecord(), set.getCurrentRecord() + size);
    return out;
}

bool SameLayout(const FieldList& a, const FieldList& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].type != b[i].type || a[i].StoredWidth() != b[i].StoredWidth()) return false;
    return true;
}

using Row = std::vector<unsigned char>;

// What one stored cell of a report row does in the merge.
enum class CellRule { Key, Sum, Owner, Kept, Newest, Share, Goal, AveragePages };

// The report engine's average pages per visitor: "%.2f" in its first 10 bytes, then the pages
// and the visitors behind it at bytes 12 and 16.
constexpr int kAveragePagesWidth = 20;

bool IsShareName(std::string_view name) {
    return name == "F_RETURNING_VISITOR" || name == "F_PAID_SEARCH" || name == "F_PERCENT_ACCEPT_COOKIES";
}

CellRule RuleOf(const FieldDescriptor& d, std::size_t index, int keyCells) {
    const std::string_view name = d.Name();
    if (static_cast<int>(index) <= keyCells) return CellRule::Key;
    if (name == "F_OWNER_PRIMARY_KEY") return CellRule::Owner;
    // The 404 line ranges point into the raw-line file of their own run.
    if (name == "F_HIDDEN_LONG") return CellRule::Kept;
    if (name == "F_CLICKPATH") return CellRule::Newest;
    // A share holds its divisor at byte 7, a goal cell at byte 21: narrower cells are no such.
    if (IsShareName(name) && d.StoredWidth() >= 11) return CellRule::Share;
    if (name == "F_AVG_NB_PAGES_PER_VIS" && d.StoredWidth() >= kAveragePagesWidth)
        return CellRule::AveragePages;
    if (name.rfind("F_ACTION", 0) == 0 && d.StoredWidth() >= 25) return CellRule::Goal;
    if (d.type == FT_NUMERIC || d.type == FT_DOUBLE) return CellRule::Sum;
    return CellRule::Newest;
}

// The leading text cells make a row's key unless the kind says how many cells do.
int KeyCells(const FieldList& f, const ReportMergeKind& kind) {
    if (kind.keyCells > 0) return std::min<int>(kind.keyCells, static_cast<int>(f.size()) - 1);
    int n = 0;
    for (std::size_t k = 1; k < f.size() && f[k].type != FT_NUMERIC && f[k].type != FT_DOUBLE; ++k)
        ++n;
    return std::max(n, 1);
}

std::vector<int> Offsets(const FieldList& f) {
    std::vector<int> at;
    int off = 0;
    for (const auto& d : f) {
        at.push_back(off);
        off += d.StoredWidth();
    }
    return at;
}

// The count a share or goal cell stands for, from its printed rate and its divisor.
double CountOfRate(const unsigned char* cell, std::int32_t divisor) {
    char text[8] = {};
    std::memcpy(text, cell, 6);
    return std::strtod(text, nullptr) * divisor / 100.0;
}

void PutRate(unsigned char* cell, double count, std::int32_t divisor, bool goal) {
    const double rate = count == 0.0 || divisor == 0 ? 0.0 : count / divisor * 100.0;
    char text[32];
    std::snprintf(text, sizeof text, goal ? "%6.2f" : "%3.2f", rate);
    std::memset(cell, 0, 7);
    std::memcpy(cell, text, std::min<std::size_t>(std::strlen(text), 6));
    le::PutI32(cell + (goal ? 21 : 7), divisor);
}

std::int32_t DivisorOf(const unsigned char* cell, bool goal) { return le::GetI32(cell + (goal ? 21 : 7)); }

// Rows of a report table merged by their key: counts summed, shares and goal rates recomputed
// from the summed counts, child rows matched by their own key and re-linked to their owner's
// new row number, the other cells taken from the newer run. Rows keep the older run's order,
// new ones follow; children stay after their owner.
std::vector<Row> MergeByKey(const FieldList& f, const ReportMergeKind& kind, std::vector<Row> older,
                            const std::vector<Row>& newer) {
    if (f.size() < 2) return newer; // no cell to match rows by
    const int keyCells = KeyCells(f, kind);
    std::vector<int> at = Offsets(f);
    at.push_back(RecordSize(f)); // the end of the last cell
    std::vector<CellRule> rules;
    int ownerCell = -1;
    for (std::size_t k = 0; k < f.size(); ++k) {
        rules.push_back(k == 0 ? CellRule::Kept : RuleOf(f[k], k, keyCells));
        if (rules.back() == CellRule::Owner) ownerCell = static_cast<int>(k);
    }
    const auto key = [&](const Row& r) {
        return std::string(r.begin() + at[1], r.begin() + at[static_cast<std::size_t>(keyCells) + 1]);
    };
    const auto owner = [&](const Row& r) { return ownerCell < 0 ? 0 : le::GetI32(&r[at[ownerCell]]); };
    // An owner row is found by its key; a child by its owner's key and its own.
    const auto fullKey = [&](const std::vector<Row>& rows,
                             const std::map<std::int32_t, std::size_t>& byNumber, const Row& r) {
        const std::int32_t o = owner(r);
        const auto it = byNumber.find(o);
        return (o != 0 && it != byNumber.end() ? key(rows[it->second]) : std::string()) + '\x01' + key(r);
    };
    std::map<std::int32_t, std::size_t> olderByNumber, newerByNumber;
    for (std::size_t i = 0; i < older.size(); ++i)
        olderByNumber.emplace(le::GetI32(older[i].data()), i);
    for (std::size_t i = 0; i < newer.size(); ++i)
        newerByNumber.emplace(le::GetI32(newer[i].data()), i);

    std::vector<std::string> keys(older.size());
    std::map<std::string, std::size_t> index;
    for (std::size_t i = 0; i < older.size(); ++i)
        index.emplace(keys[i] = fullKey(older, olderByNumber, older[i]), i);
    // Recovered counts of the share and goal cells, summed alongside.
    std::vector<std::vector<double>> counts(older.size(), std::vector<double>(f.size(), 0.0));
    const auto recover = [&](const Row& r, std::vector<double>& into) {
        for (std::size_t k = 1; k < f.size(); ++k)
            if (rules[k] == CellRule::Share || rules[k] == CellRule::Goal) {
                const bool goal = rules[k] == CellRule::Goal;
                into[k] += CountOfRate(&r[at[k]], DivisorOf(&r[at[k]], goal));
            }
    };
    for (std::size_t i = 0; i < older.size(); ++i)
        recover(older[i], counts[i]);
    std::vector<std::string> newOwnerKey(older.size()); // for rows taken from the newer run
    for (const Row& r : newer) {
        const std::string k = fullKey(newer, newerByNumber, r);
        const auto it = index.find(k);
        if (it == index.end()) {
            index.emplace(k, older.size());
            keys.push_back(k);
            older.push_back(r);
            counts.emplace_back(f.size(), 0.0);
            recover(r, counts.back());
            continue;
        }
        Row& into = older[it->second];
        for (std::size_t c = 1; c < f.size(); ++c) {
            unsigned char* a = &into[at[c]];
            const unsigned char* b = &r[at[c]];
            const int w = f[c].StoredWidth();
            switch (rules[c]) {
            case CellRule::Sum:
                if (f[c].type == FT_NUMERIC)
                    le::PutI32(a, le::GetI32(a) + le::GetI32(b));
                else
                    le::PutF64(a, le::GetF64(a) + le::GetF64(b));
                break;
            case CellRule::Share:
            case CellRule::Goal: {
                const bool goal = rules[c] == CellRule::Goal;
                counts[it->second][c] += CountOfRate(b, DivisorOf(b, goal));
                const std::int32_t divisor = DivisorOf(a, goal) + DivisorOf(b, goal);
                PutRate(a, 0.0, divisor, goal); // the divisor now; the rate below
                break;
            }
            case CellRule::AveragePages: {
                const std::int32_t pages = le::GetI32(a + 12) + le::GetI32(b + 12);
                const std::int32_t visitors = le::GetI32(a + 16) + le::GetI32(b + 16);
                char text[32];
                std::snprintf(text, sizeof text, "%.2f",
                              visitors ? static_cast<double>(pages) / visitors : -1.0);
                std::memset(a, 0, 10);
                std::memcpy(a, text, std::min<std::size_t>(std::strlen(text), 9));
                le::PutI32(a + 12, pages);
                le::PutI32(a + 16, visitors);
                break;
            }
            case CellRule::Newest:
            case CellRule::Kept:
                if (rules[c] == CellRule::Newest || le::GetI32(b) != 0 || w != 4)
                    std::memcpy(a, b, static_cast<std::size_t>(w));
                break;
            case CellRule::Key:
            case CellRule::Owner:
                break;
            }
        }
    }
    for (std::size_t i = 0; i < older.size(); ++i)
        for (std::size_t c = 1; c < f.size(); ++c)
            if (rules[c] == CellRule::Share || rules[c] == CellRule::Goal) {
                const bool goal = rules[c] == CellRule::Goal;
                PutRate(&older[i][at[c]], std::round(counts[i][c] * 100.0) / 100.0,
                        DivisorOf(&older[i][at[c]], goal), goal);
            }

    // Children after their owners, in first-met order; then the new numbers and owner links.
    std::vector<std::size_t> order;
    std::size_t totalAt = older.size(); // the totals row, kept last
    if (!kind.totalRow.empty() && ownerCell < 0)
        for (std::size_t i = 0; i < older.size(); ++i)
            if (std::string_view(reinterpret_cast<const char*>(&older[i][at[1]]),
                                 ::strnlen(reinterpret_cast<const char*>(&older[i][at[1]]),
                                           static_cast<std::size_t>(at[2] - at[1]))) == kind.totalRow)
                totalAt = i;
    if (ownerCell < 0) {
        for (std::size_t i = 0; i < older.size(); ++i)
            if (i != totalAt) order.push_back(i);
        if (totalAt < older.size()) order.push_back(totalAt);
    } else {
        std::map<std::string, std::vector<std::size_t>> children; // owner key -> rows
        for (std::size_t i = 0; i < older.size(); ++i) {
            const std::string& k = keys[i];
            const std::string ownerKey = k.substr(0, k.find('\x01'));
            if (!ownerKey.empty()) children[ownerKey].push_back(i);
        }
        for (std::size_t i = 0; i < older.size(); ++i) {
            const std::string& k = keys[i];
            if (k.find('\x01') != 0) continue; // a child: placed with its owner
            order.push_back(i);
            const auto c = children.find(k.substr(1));
            if (c != children.end())
                for (std::size_t child : c->second)
                    order.push_back(child);
        }
        // Children whose owner row is gone keep their place at the end.
        std::vector<bool> placed(older.size(), false);
        for (std::size_t i : order)
            placed[i] = true;
        for (std::size_t i = 0; i < older.size(); ++i)
            if (!placed[i]) order.push_back(i);
    }
    if (totalAt < older.size()) {
        // The totals row: its sums are the other rows' again, added in their order.
        Row& total = older[totalAt];
        for (std::size_t c = 1; c < f.size(); ++c) {
            if (rules[c] != CellRule::Sum) continue;
            std::int32_t integer = 0;
            double real = 0.0;
            for (std::size_t i = 0; i < older.size(); ++i) {
                if (i == totalAt) continue;
                if (f[c].type == FT_NUMERIC)
                    integer += le::GetI32(&older[i][at[c]]);
                else
                    real += le::GetF64(&older[i][at[c]]);
            }
            if (f[c].type == FT_NUMERIC)
                le::PutI32(&total[at[c]], integer);
            else
                le::PutF64(&total[at[c]], real);
        }
    }
    std::vector<Row> out;
    out.reserve(order.size());
    std::map<std::string, std::int32_t> numberOfOwner;
    for (std::size_t i : order) {
        out.push_back(std::move(older[i]));
        const auto number = static_cast<std::int32_t>(out.size());
        le::PutI32(out.back().data(), number);
        const std::string& k = keys[i];
        if (ownerCell >= 0) {
            if (k.find('\x01') == 0) {
                numberOfOwner[k.substr(1)] = number;
                le::PutI32(&out.back()[at[ownerCell]], 0);
            } else {
                const auto o = numberOfOwner.find(k.substr(0, k.find('\x01')));
                le::PutI32(&out.back()[at[ownerCell]], o == numberOfOwner.end() ? 0 : o->second);
            }
        }
    }
    return out;
}

std::string_view CellText(const FieldDescriptor& d, const unsigned char* cell) {
    return {reinterpret_cast<const char*>(cell),
            ::strnlen(reinterpret_cast<const char*>(cell), static_cast<std::size_t>(d.StoredWidth()))};
}

// The newer run's rows that go on with a visit of the older run, added to that visit's row: the
// older row of the same visitor whose visit began last before the continued one. The visit
// keeps its start, its session and address and its texts; its counts grow. A continued row
// whose visit is not among the older rows (cut by the display limit) stays a row of its own.
void JoinContinuedVisits(const FieldList& f, std::vector<Row>& older, std::vector<Row>& newer,
                         const std::map<std::int32_t, std::vector<double>>& marks) {
    if (marks.empty()) return;
    const std::vector<int> at = Offsets(f);
    int identity = -1, identityKind = -1, start = -1;
    std::vector<std::size_t> counts;
    for (std::size_t k = 1; k < f.size(); ++k) {
        const std::string_view name = f[k].Name();
        if (name == "F_USER_ID_GEN")
            identity = static_cast<int>(k);
        else if (name == "F_USER_ID_TYPE")
            identityKind = static_cast<int>(k);
        else if (name == "F_DATE_TIME")
            start = static_cast<int>(k);
        else if ((f[k].type == FT_NUMERIC || f[k].type == FT_DOUBLE) && name != "F_CLICKPATH" &&
                 name != "F_HIDDEN_LONG")
            counts.push_back(k);
    }
    if (identity < 0 || start < 0) return;
    const auto visitor = [&](const Row& r) {
        std::string v(CellText(f[identity], &r[at[identity]]));
        if (identityKind >= 0) v += '\x01' + std::to_string(r[at[identityKind]]);
        return v;
    };
    std::map<std::string, std::vector<std::size_t>> olderOf; // visitor -> older rows
    for (std::size_t i = 0; i < older.size(); ++i)
        olderOf[visitor(older[i])].push_back(i);
    std::vector<Row> kept;
    for (Row& r : newer) {
        const auto mark = marks.find(le::GetI32(r.data()));
        const auto rows = olderOf.find(visitor(r));
        std::size_t into = older.size();
        if (mark != marks.end() && !mark->second.empty() && mark->second[0] != 0.0 && rows != olderOf.end()) {
            const std::int32_t began = le::GetI32(&r[at[start]]);
            for (std::size_t i : rows->second) {
                const std::int32_t t = le::GetI32(&older[i][at[start]]);
                if (t <= began && (into == older.size() || t > le::GetI32(&older[into][at[start]]))) into = i;
            }
        }
        if (into == older.size()) {
            kept.push_back(std::move(r));
            continue;
        }
        for (std::size_t k : counts) {
            unsigned char* a = &older[into][at[k]];
            const unsigned char* b = &r[at[k]];
            if (f[k].type == FT_NUMERIC)
                le::PutI32(a, le::GetI32(a) + le::GetI32(b));
            else
                le::PutF64(a, le::GetF64(a) + le::GetF64(b));
        }
    }
    newer = std::move(kept);
}

// Rows that each stand for one visit: both runs' rows ranked again by the definition's sort
// column (largest first, the newer run's rows before the older's among equals) and cut to the
// display limit as the report's own run cuts them; a closing estimate row is the newer run's.
std::vector<Row> MergeTopList(const FieldList& f, const GlobalReportsDefinition* d, std::vector<Row> older,
                              std::vector<Row> newer, const ReportMergeKind& kind,
                              const std::map<std::int32_t, std::vector<double>>& continuedMarks) {
    if (kind.continuedVisits) JoinContinuedVisits(f, older, newer, continuedMarks);
    const std::vector<int> at = Offsets(f);
    const auto isEstimate = [&](const Row& r) {
        for (std::size_t k = 1; k < f.size(); ++k)
            if (f[k].type == FT_TEXT &&
                std::string_view(reinterpret_cast<const char*>(&r[at[k]]),
                                 ::strnlen(reinterpret_cast<const char*>(&r[at[k]]),
                                           static_cast<std::size_t>(f[k].StoredWidth())))
                        .find(kind.estimateMark) != std::string_view::npos)
                return !kind.estimateMark.empty();
        return false;
    };
    std::vector<Row> rows, estimate;
    for (const Row& r : newer)
        (isEstimate(r) ? estimate : rows).push_back(r);
    for (Row& r : older)
        if (!isEstimate(r)) rows.push_back(std::move(r));
    // The ranked cell: found by its field code in the definition's layout.
    std::size_t column = 0;
    const int code = d && kind.sortCode ? kind.sortCode(d->defSortCol) : -1;
    ResultTable layout;
    if (code != -1)
        for (bool unicode : {false, true})
            if (!column && ResultTableLayout(d->ID, d->columns, layout, unicode) &&
                SameLayout(layout.fields, f))
                for (const ResultTable::Column& col : layout.columns)
                    if (col.code == code) column = static_cast<std::size_t>(col.field);
    if (column >= 1 && column < f.size()) {
        const auto c = column;
        std::stable_sort(rows.begin(), rows.end(), [&](const Row& a, const Row& b) {
            const unsigned char* x = &a[at[c]];
            const unsigned char* y = &b[at[c]];
            if (f[c].type == FT_NUMERIC) return le::GetI32(x) > le::GetI32(y);
            if (f[c].type == FT_DOUBLE) return le::GetF64(x) > le::GetF64(y);
            return std::memcmp(x, y, static_cast<std::size_t>(f[c].StoredWidth())) > 0;
        });
    }
    const std::int32_t limit = d ? d->max_number_displayed : -1;
    if (limit > 0 && rows.size() > static_cast<std::size_t>(limit - 1))
        rows.resize(static_cast<std::size_t>(limit - 1));
    for (Row& r : estimate)
        rows.push_back(std::move(r));
    for (std::size_t i = 0; i < rows.size(); ++i)
        le::PutI32(rows[i].data(), static_cast<std::int32_t>(i + 1));
    return rows;
}

void CopyTable(DBInterface& from, const StorePath& fromPath, DBInterface& to, const StorePath& toPath,
               const std::string& table) {
    const FieldList f = Layout(from, fromPath, table);
    DBResultSet rows = ReadAll(from, fromPath, table, f);
    Rewrite(to, toPath, table, f, Rows(rows));
}

// The newest totals row of each table, its totals added to the cumulative ones of the same columns.
void MergeTotals(DBInterface& run, const StorePath& runPath, DBInterface& cum, const StorePath& cumPath) {
    std::set<std::string> tables;
    auto collect = [&](DBInterface& db, const StorePath& p) {
        if (!StoreHasTable(db, p, kTablesTotalTable)) return;
        FieldList f = Layout(db, p, kTablesTotalTable);
        DBResultSet rows = ReadAll(db, p, kTablesTotalTable, f);
        for (bool ok = rows.moveFirst(); ok; ok = rows.moveNext())
            tables.insert(rows.getText(1));
    };
    collect(run, runPath);
    collect(cum, cumPath);
    if (tables.empty()) return;
    std::vector<std::pair<std::string, std::vector<TableTotal>>> merged;
    for (const std::string& t : tables) {
        auto a = ReadTableTotals(cum, cumPath, t);
        auto b = ReadTableTotals(run, runPath, t);
        const StoredTotals& base = b ? *b : *a;
        std::vector<TableTotal> out;
        for (std::size_t i = 0; i < base.fields.size(); ++i) {
            TableTotal tt;
            tt.field = base.fields[i];
            const bool sameColumns = a && b && a->fields == b->fields;
            auto value = [](const std::string& s) { return std::strtod(s.c_str(), nullptr); };
            const std::string& text = base.texts[i];
            tt.isDouble = text.find('.') != std::string::npos;
            double v = value(text);
            if (sameColumns) v += value(a->texts[i]);
            if (tt.isDouble)
                tt.real = v;
            else
                tt.integer = static_cast<std::int64_t>(std::llround(v));
            out.push_back(tt);
        }
        merged.emplace_back(t, std::move(out));
    }
    if (StoreHasTable(cum, cumPath, kTablesTotalTable)) {
        cum.selectDatabase(cumPath);
        if (cum.dropTable(kTablesTotalTable) != 0) Fail("TABLES_TOTAL cannot be replaced");
    }
    for (const auto& [t, totals] : merged)
        if (!WriteTableTotals(cum, cumPath, t, totals)) Fail("TABLES_TOTAL cannot be written");
}

void RemoveAll(const std::filesystem::path& p) {
    std::error_code ec;
    std::filesystem::remove_all(p, ec);
}

// A by-key merge of a report that keeps its counts: the counts ride along as summed cells
// appended to the rows, then the derived cells are written again from them.
void MergeWithSums(DBInterface& run, const StorePath& runPath, DBInterface& cum, const StorePath& cumPath,
                   int id, const FieldList& f, const ReportMergeKind& kind, const GlobalReportsDefinition* d,
                   std::vector<Row> older, std::vector<Row> newer, std::int64_t days) {
    const auto olderSums = ReadReportSums(cum, cumPath, id);
    const auto newerSums = ReadReportSums(run, runPath, id);
    std::size_t width = 0;
    for (const auto* sums : {&olderSums, &newerSums})
        for (const auto& [row, values] : *sums)
            width = std::max(width, values.size());
    ResultTable layout;
    bool laidOut = false;
    if (d)
        for (bool unicode : {false, true})
            if (!laidOut && ResultTableLayout(id, d->columns, layout, unicode) &&
                SameLayout(layout.fields, f))
                laidOut = true;
    // A store that has rows but no counts for them (written before the counts were kept) can
    // only be summed; its counts stay unknown, so none are written.
    const bool countsKnown = (older.empty() || !olderSums.empty()) && (newer.empty() || !newerSums.empty());
    if (width == 0 || !laidOut || !kind.derive || !countsKnown) {
        Rewrite(cum, cumPath, "r_" + std::to_string(id), f, MergeByKey(f, kind, std::move(older), newer));
        if (!WriteReportSums(cum, cumPath, id, {})) Fail(ReportSumsTable(id) + " cannot be written");
        return;
    }
    FieldList extended = f;
    for (std::size_t i = 0; i < width; ++i)
        extended.emplace_back(FT_DOUBLE, 8, "F_SUM");
    const auto extend = [&](std::vector<Row>& rows, const std::map<std::int32_t, std::vector<double>>& sums) {
        for (Row& r : rows) {
            const std::size_t base = r.size();
            r.resize(base + width * 8, 0);
            const auto it = sums.find(le::GetI32(r.data()));
            if (it == sums.end()) continue;
            for (std::size_t i = 0; i < it->second.size(); ++i)
                le::PutF64(&r[base + i * 8], it->second[i]);
        }
    };
    extend(older, olderSums);
    extend(newer, newerSums);
    std::vector<Row> merged = MergeByKey(extended, kind, std::move(older), newer);
    std::map<std::int32_t, std::vector<double>> sums;
    const std::size_t base = static_cast<std::size_t>(RecordSize(f));
    for (Row& r : merged) {
        std::vector<double> counts(width);
        for (std::size_t i = 0; i < width; ++i)
            counts[i] = le::GetF64(&r[base + i * 8]);
        r.resize(base);
        kind.derive(layout, r, counts, days);
        sums[le::GetI32(r.data())] = std::move(counts);
    }
    Rewrite(cum, cumPath, "r_" + std::to_string(id), f, merged);
    if (!WriteReportSums(cum, cumPath, id, sums)) Fail(ReportSumsTable(id) + " cannot be written");
}

} // namespace

std::filesystem::path CumulativeRefsFile(const std::filesystem::path& cumulativeStore) {
    std::string name = cumulativeStore.filename().string();
    const auto at = name.find(".db");
    if (at != std::string::npos) name.resize(at);
    return cumulativeStore.parent_path() / (name + "_clPathRefs");
}

ReportMergeKind StandardMergeKind(int reportId) {
    ReportMergeKind kind;
    switch (reportId) {
    case 4:
        kind.derive = DeriveAverageTimeCells;
        kind.totalRow = "Total";
        break;
    case 8:
        kind.derive = DeriveCountriesCells;
        break;
    case 5:
        kind.keyCells = 1; // the hour
        kind.derive = DeriveHourlyCells;
        break;
    case 6:
        kind.derive = DerivePagesCells;
        break;
    case 36:
        kind.topList = true;
        kind.continuedVisits = true;
        kind.estimateMark = "estimated AOL";
        kind.sortCode = SessionListSortCode;
        break;
    case 38:
        kind.newest = true;
        break; // counts every stored visit itself
    default:
        break;
    }
    return kind;
}

bool MergeIntoCumulative(const std::filesystem::path& runStore, const std::filesystem::path& cumulativeStore,
                         const DefinitionLookup& definitions, const std::function<bool()>& cancelled,
                         std::string* error, const MergeKindLookup& kinds) {
    const std::filesystem::path work =
        cumulativeStore.parent_path() / (cumulativeStore.filename().string() + ".merge.db");
    const std::filesystem::path refs = CumulativeRefsFile(cumulativeStore);
    const std::filesystem::path workRefs = refs.string() + ".merge";
    auto stop = [&] {
        if (cancelled && cancelled()) Fail("the merge was cancelled");
    };
    try {
        std::error_code ec;
        RemoveAll(work);
        RemoveAll(DBInterface::indexFolderFor(work));
        if (std::filesystem::exists(cumulativeStore, ec)) {
            std::filesystem::copy_file(cumulativeStore, work, ec);
            if (ec) Fail("the cumulative store cannot be copied: " + ec.message());
        }
        DBInterface run, cum;
        if (run.openDatabase(runStore) != 0) Fail("the run's store cannot be opened");
        if (!std::filesystem::exists(work, ec) && cum.createDatabase(work) != 0)
            Fail("the merged store cannot be created");
        if (cum.openDatabase(work) != 0) Fail("the merged store cannot be opened");

        // The widest span of both, for the days of reports 2 and 5.
        auto runSpan = ReadDateRange(run, runStore);
        auto cumSpan = ReadDateRange(cum, work);
        std::pair<std::int32_t, std::int32_t> span{0, -1};
        if (runSpan && cumSpan)
            span = {std::min(runSpan->first, cumSpan->first), std::max(runSpan->second, cumSpan->second)};
        else if (runSpan)
            span = *runSpan;
        else if (cumSpan)
            span = *cumSpan;
        const auto days = static_cast<std::int64_t>(DayEnds(span.first, span.second).size());
        // The referrer reports' rows take their distributions and references along.
        MergedRowLinks links;
        const std::vector<MergedRowLinks::Row> olderDistributions = ReadDistributionRecords(cum, work);
        std::vector<std::string> names;
        run.selectDatabase(runStore);
        run.getTableNames(names);
        for (const std::string& table : names) {
            stop();
            if (table == DBInterface::kFreeChunksTable || table == kTablesTotalTable ||
                table == kDateRangeTable || table == kVisitorKindsSumsTable || table == "r_2" ||
                table.rfind("SUMS_", 0) == 0)
                continue; // the counts of a report go with its rows
            const bool report = table.rfind("r_", 0) == 0;
            if (report && StoreHasTable(cum, work, table)) {
                const FieldList f = Layout(run, runStore, table);
                const FieldList g = Layout(cum, work, table);
                DBResultSet a = ReadAll(cum, work, table, g);
                DBResultSet b = ReadAll(run, runStore, table, f);
                const int id = std::atoi(table.c_str() + 2);
                const ReportMergeKind kind = kinds ? kinds(id) : StandardMergeKind(id);
                const GlobalReportsDefinition* d = definitions ? definitions(id) : nullptr;
                if (d && IsCrossTable(*d)) {
                    // The engine columns are named after each run's leading engines.
                    FieldList merged;
                    std::vector<Row> rows = MergeCrossTable(g, Rows(a), f, Rows(b), merged);
                    Rewrite(cum, work, table, merged, rows);
                } else if (!SameLayout(f, g) || kind.newest) {
                    Rewrite(cum, work, table, f, Rows(b)); // a changed report definition starts again
                    if (!WriteReportSums(cum, work, id, ReadReportSums(run, runStore, id)))
                        Fail(ReportSumsTable(id) + " cannot be written");
                } else if (kind.topList) {
                    Rewrite(cum, work, table, f,
                            MergeTopList(f, d, Rows(a), Rows(b), kind, ReadReportSums(run, runStore, id)));
                    // The marks served this merge: the merged rows continue nothing.
                    if (!WriteReportSums(cum, work, id, {})) Fail(ReportSumsTable(id) + " cannot be written");
                } else if (d && d->RefererSection) {
                    std::vector<Row> older = Rows(a), newer = Rows(b);
                    links.Before(id, f, kind.keyCells, older, newer);
                    MergeWithSums(run, runStore, cum, work, id, f, kind, d, std::move(older),
                                  std::move(newer), days);
                    DBResultSet merged = ReadAll(cum, work, table, f);
                    links.After(id, Rows(merged));
                } else
                    MergeWithSums(run, runStore, cum, work, id, f, kind, d, Rows(a), Rows(b), days);
            } else {
                // Unique visitors already count every stored session; other tables are the newest.
                CopyTable(run, runStore, cum, work, table);
                if (report) {
                    const std::string sums = ReportSumsTable(std::atoi(table.c_str() + 2));
                    if (StoreHasTable(run, runStore, sums)) CopyTable(run, runStore, cum, work, sums);
                }
            }
        }
        stop();
        if (runSpan || cumSpan) {
            if (StoreHasTable(cum, work, kDateRangeTable)) {
                cum.selectDatabase(work);
                cum.dropTable(kDateRangeTable);
            }
            if (!UpdateDateRanges(cum, work, span.first, span.second)) Fail("DATE_RANGE cannot be written");
        }
        VisitorKindSums runSums, cumSums;
        const bool haveRun = ReadVisitorKindsSums(run, runStore, runSums);
        const bool haveCum = ReadVisitorKindsSums(cum, work, cumSums);
        const GlobalReportsDefinition* kinds = definitions ? definitions(2) : nullptr;
        if (haveRun && kinds) {
            for (int k = 0; k < 3 && haveCum; ++k) {
                runSums[k].visits += cumSums[k].visits;
                runSums[k].hits += cumSums[k].hits;
                runSums[k].pages += cumSums[k].pages;
                runSums[k].kiloBytes += cumSums[k].kiloBytes;
                runSums[k].returning += cumSums[k].returning;
                runSums[k].notReturning += cumSums[k].notReturning;
            }
            if (!WriteVisitorKindsSums(cum, work, runSums) ||
                !WriteVisitorKindsTable(cum, work, kinds->columns, runSums,
                                        DaysCovered(span.first, span.second), false))
                Fail("r_2 cannot be written");
        } else if (StoreHasTable(run, runStore, "r_2")) {
            CopyTable(run, runStore, cum, work, "r_2");
        }
        MergeTotals(run, runStore, cum, work);
        if (!links.Empty() &&
            !links.WriteDistributions(cum, work, olderDistributions, ReadDistributionRecords(run, runStore)))
            Fail("the distribution records cannot be written");
        stop();
        run.closeDatabase(runStore);
        cum.closeDatabase(work);

        // The references: the cumulative file with the run's blocks after its own, written aside.
        RemoveAll(workRefs);
        if (std::filesystem::exists(refs, ec)) {
            std::filesystem::copy_file(refs, workRefs, ec);
            if (ec) Fail("the cumulative reference file cannot be copied");
        }
        if (!AppendRefBlocks(ClickPathRefsFile(runStore), workRefs))
            Fail("the reference blocks cannot be written");
        if (!links.WriteReferences(refs, ClickPathRefsFile(runStore), workRefs))
            Fail("the references of the merged rows cannot be written");
        stop();

        // Complete: the new files replace the old ones.
        RemoveAll(DBInterface::indexFolderFor(cumulativeStore));
        if (!CommitReplacement(work, cumulativeStore))
            Fail(std::string("the cumulative store cannot be replaced: ") + std::strerror(errno));
        RemoveAll(DBInterface::indexFolderFor(work));
        if (std::filesystem::exists(workRefs, ec)) CommitReplacement(workRefs, refs);
        DBInterface done;
        if (done.openDatabase(cumulativeStore) == 0) {
            if (StoreHasTable(done, cumulativeStore, kTablesTotalTable))
                done.createIndex(cumulativeStore, kTablesTotalTable, 1, false, false);
            if (StoreHasTable(done, cumulativeStore, "r_38"))
                done.createIndex(cumulativeStore, "r_38", 2, true, false);
            if (StoreHasTable(done, cumulativeStore, "F_AVG_NB_PAGES_PER_VIS_VALUES"))
                done.createIndex(cumulativeStore, "F_AVG_NB_PAGES_PER_VIS_VALUES", 1, true, true);
            done.closeDatabase(cumulativeStore);
        }
        return true;
    } catch (const MergeFailure& f) {
        if (error) *error = f.what;
    } catch (const std::exception& e) {
        if (error) *error = e.what();
    }
    RemoveAll(work);
    RemoveAll(DBInterface::indexFolderFor(work));
    RemoveAll(workRefs);
    return false;
}

} // namespace quarn
