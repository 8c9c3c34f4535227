#include "reports/CumulativeMerge.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <system_error>

#include "config/GlobalReportsDefinition.h"
#include "platform/AtomicFile.h"
#include "platform/Bytes.h"
#include "reports/ClickPathRefs.h"
#include "reports/ResultTables.h"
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
    for (const auto& d : f) n += d.StoredWidth();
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
    for (const auto& r : rows) ptrs.push_back(r.data());
    if (!ptrs.empty() && db.insertRecords(path, table, ptrs, RecordSize(f)) != 0) Fail(table + " cannot be written");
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

// Rows of a report table added by their first column: integer and double cells summed, the other
// cells taken from the newer pass, rows renumbered in the order they were first met.
std::vector<std::vector<unsigned char>> AddByKey(const FieldList& f, std::vector<std::vector<unsigned char>> older,
                                                 const std::vector<std::vector<unsigned char>>& newer) {
    const int keyWidth = f.size() > 1 ? f[1].StoredWidth() : 0;
    std::map<std::string, std::size_t> at;
    auto key = [&](const std::vector<unsigned char>& r) { return std::string(r.begin() + 4, r.begin() + 4 + keyWidth); };
    for (std::size_t i = 0; i < older.size(); ++i) at.emplace(key(older[i]), i);
    for (const auto& r : newer) {
        auto it = at.find(key(r));
        if (it == at.end()) {
            at.emplace(key(r), older.size());
            older.push_back(r);
            continue;
        }
        std::vector<unsigned char>& into = older[it->second];
        int off = 4;
        for (std::size_t k = 1; k < f.size(); ++k) {
            const int w = f[k].StoredWidth();
            if (k > 1 && f[k].type == FT_NUMERIC) le::PutI32(&into[off], le::GetI32(&into[off]) + le::GetI32(&r[off]));
            else if (k > 1 && f[k].type == FT_DOUBLE) le::PutF64(&into[off], le::GetF64(&into[off]) + le::GetF64(&r[off]));
            else if (k > 1) std::memcpy(&into[off], &r[off], static_cast<std::size_t>(w));
            off += w;
        }
    }
    for (std::size_t i = 0; i < older.size(); ++i) le::PutI32(older[i].data(), static_cast<std::int32_t>(i + 1));
    return older;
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
        for (bool ok = rows.moveFirst(); ok; ok = rows.moveNext()) tables.insert(rows.getText(1));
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
            if (tt.isDouble) tt.real = v;
            else tt.integer = static_cast<std::int64_t>(std::llround(v));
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

} // namespace

std::filesystem::path CumulativeRefsFile(const std::filesystem::path& cumulativeStore) {
    std::string name = cumulativeStore.filename().string();
    const auto at = name.find(".db");
    if (at != std::string::npos) name.resize(at);
    return cumulativeStore.parent_path() / (name + "_clPathRefs");
}

bool MergeIntoCumulative(const std::filesystem::path& runStore, const std::filesystem::path& cumulativeStore,
                         const DefinitionLookup& definitions, const std::function<bool()>& cancelled,
                         std::string* error) {
    const std::filesystem::path work = cumulativeStore.parent_path() / (cumulativeStore.filename().string() + ".merge.db");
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
        if (!std::filesystem::exists(work, ec) && cum.createDatabase(work) != 0) Fail("the merged store cannot be created");
        if (cum.openDatabase(work) != 0) Fail("the merged store cannot be opened");

        // The widest span of both, for the days of report 2.
        auto runSpan = ReadDateRange(run, runStore);
        auto cumSpan = ReadDateRange(cum, work);
        std::vector<std::string> names;
        run.selectDatabase(runStore);
        run.getTableNames(names);
        for (const std::string& table : names) {
            stop();
            if (table == DBInterface::kFreeChunksTable || table == kTablesTotalTable || table == kDateRangeTable ||
                table == kVisitorKindsSumsTable || table == "r_2")
                continue;
            const bool report = table.rfind("r_", 0) == 0 && table != "r_38";
            if (report && StoreHasTable(cum, work, table)) {
                const FieldList f = Layout(run, runStore, table);
                const FieldList g = Layout(cum, work, table);
                DBResultSet a = ReadAll(cum, work, table, g);
                DBResultSet b = ReadAll(run, runStore, table, f);
                if (SameLayout(f, g)) Rewrite(cum, work, table, f, AddByKey(f, Rows(a), Rows(b)));
                else Rewrite(cum, work, table, f, Rows(b)); // a changed report definition starts again
            } else {
                // Unique visitors already count every stored session; other tables are the newest.
                CopyTable(run, runStore, cum, work, table);
            }
        }
        stop();
        std::pair<std::int32_t, std::int32_t> span{0, -1};
        if (runSpan && cumSpan) span = {std::min(runSpan->first, cumSpan->first), std::max(runSpan->second, cumSpan->second)};
        else if (runSpan) span = *runSpan;
        else if (cumSpan) span = *cumSpan;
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
                !WriteVisitorKindsTable(cum, work, kinds->columns, runSums, DaysCovered(span.first, span.second), false))
                Fail("r_2 cannot be written");
        } else if (StoreHasTable(run, runStore, "r_2")) {
            CopyTable(run, runStore, cum, work, "r_2");
        }
        MergeTotals(run, runStore, cum, work);
        stop();
        run.closeDatabase(runStore);
        cum.closeDatabase(work);

        // The references: the cumulative file with the run's blocks after its own, written aside.
        RemoveAll(workRefs);
        if (std::filesystem::exists(refs, ec)) {
            std::filesystem::copy_file(refs, workRefs, ec);
            if (ec) Fail("the cumulative reference file cannot be copied");
        }
        if (!AppendRefBlocks(ClickPathRefsFile(runStore), workRefs)) Fail("the reference blocks cannot be written");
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
            if (StoreHasTable(done, cumulativeStore, "r_38")) done.createIndex(cumulativeStore, "r_38", 2, true, false);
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
