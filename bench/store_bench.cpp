// The table store against SQLite 3 in the same process, on the same rows: bulk insert, full
// select, building an index on a number, indexed look-ups and in-place updates.
// Usage: store_bench [--keep DIR] [--records N]
// Prints one line per figure: NAME quarn_per_s=... sqlite_per_s=... ratio=...
// Writes run once; the read-only figures (select, look-ups) are the best of three runs on
// each side, so that a first run's page faults on a busy machine do not decide them.
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "platform/Bytes.h"
#include "platform/Messages.h"
#include "store/DBInterface.h"

namespace {

using namespace quarn;
using Clock = std::chrono::steady_clock;

constexpr int kTextWidth = 100;
constexpr int kRecordSize = 4 + 8 * 4 + 8 + kTextWidth; // PRIMARY_KEY, eight numbers, a double, a text

FieldList RowFields() {
    FieldList f{PrimaryKeyField()};
    for (int i = 1; i <= 8; ++i)
        f.push_back(FieldDescriptor(FT_NUMERIC, 4, "N" + std::to_string(i)));
    f.push_back(FieldDescriptor(FT_DOUBLE, 8, "RATE"));
    f.push_back(FieldDescriptor(FT_TEXT, kTextWidth, "PAGE"));
    return f;
}

// A unique number per row (an odd multiplier permutes the 32-bit numbers).
std::uint32_t IndexedValue(std::uint32_t row) { return row * 2654435761u; }

void MakeText(std::uint32_t row, char* out) {
    std::memset(out, 0, kTextWidth);
    std::snprintf(out, kTextWidth, "/section-%u/page-%u.html?visitor=%u&campaign=spring", row % 97, row,
                  row * 31);
}

double Seconds(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

template <class Work> double BestOfThree(Work work) {
    double best = 1e30;
    for (int i = 0; i < 3; ++i) {
        const auto a = Clock::now();
        work();
        best = std::min(best, Seconds(a, Clock::now()));
    }
    return best;
}

void Print(const char* name, double count, double quarnSeconds, double sqliteSeconds) {
    const double q = count / quarnSeconds, s = count / sqliteSeconds;
    std::printf("%s quarn_per_s=%.0f sqlite_per_s=%.0f ratio=%.2f\n", name, q, s, q / s);
    std::fflush(stdout);
}

[[noreturn]] void Fail(const std::string& what) {
    std::fprintf(stderr, "store_bench: %s\n", what.c_str());
    std::exit(1);
}

void Exec(sqlite3* db, const char* sql) {
    char* err = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK)
        Fail(std::string(sql) + ": " + (err ? err : "?"));
}

sqlite3_stmt* Prepare(sqlite3* db, const char* sql) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK)
        Fail(std::string(sql) + ": " + sqlite3_errmsg(db));
    return st;
}

} // namespace

int main(int argc, char** argv) {
    std::filesystem::path keep;
    std::uint32_t n = 1000000;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--keep") == 0 && i + 1 < argc)
            keep = argv[++i];
        else if (std::strcmp(argv[i], "--records") == 0 && i + 1 < argc)
            n = static_cast<std::uint32_t>(std::atol(argv[++i]));
        else
            Fail(std::string("unknown argument ") + argv[i]);
    }
    const std::uint32_t lookups = std::min<std::uint32_t>(100000, n),
                        updates = std::min<std::uint32_t>(100000, n);
    const std::filesystem::path work = keep.empty() ? std::filesystem::temp_directory_path() /
                                                          ("quarn-store-bench-" + std::to_string(::getpid()))
                                                    : keep;
    std::filesystem::create_directories(work);
    const std::filesystem::path storePath = work / "bench.db";
    const std::filesystem::path sqlitePath = work / "bench.sqlite";
    std::error_code ec;
    std::filesystem::remove(sqlitePath, ec);
    std::filesystem::remove_all(DBInterface::indexFolderFor(storePath), ec);

    // The rows, built once and shared by both sides.
    std::vector<unsigned char> rows(static_cast<std::size_t>(n) * kRecordSize);
    for (std::uint32_t r = 0; r < n; ++r) {
        unsigned char* p = rows.data() + static_cast<std::size_t>(r) * kRecordSize;
        le::PutU32(p, r);
        le::PutU32(p + 4, IndexedValue(r));
        for (int k = 2; k <= 8; ++k)
            le::PutU32(p + 4 * k, r * static_cast<std::uint32_t>(k));
        le::PutF64(p + 36, r * 0.25);
        MakeText(r, reinterpret_cast<char*>(p + 44));
    }
    std::mt19937 rng(42);
    std::vector<std::uint32_t> probe(lookups), changed(updates);
    for (auto& k : probe)
        k = rng() % n;
    for (auto& k : changed)
        k = rng() % n;

    // ---- Quarn ----
    DBInterface db;
    if (db.createDatabase(storePath) != 0 || db.openDatabase(storePath) != 0)
        Fail("cannot create the store file");
    if (db.createTable(storePath, "ROWS", RowFields()) != 0) Fail("cannot create the table");
    auto t0 = Clock::now();
    if (db.insertRecordBlock(storePath, "ROWS", rows.data(), n, kRecordSize) != 0) Fail("bulk insert failed");
    auto t1 = Clock::now();
    const double qInsert = Seconds(t0, t1);

    std::size_t selected = 0;
    const double qSelect = BestOfThree([&] {
        DBResultSet rs(RowFields());
        if (db.select(storePath, "ROWS", kRecordSize, rs) != 0) Fail("select failed");
        std::uint64_t sum = 0;
        for (bool ok = rs.moveFirst(); ok; ok = rs.moveNext())
            sum += le::GetU32(rs.getCurrentRecord() + 8);
        selected = rs.getCount() + (sum == 1 ? 1 : 0);
    });
    if (selected != n) Fail("select returned " + std::to_string(selected) + " records");

    t0 = Clock::now();
    if (db.createIndex(storePath, "ROWS", 1, false, false) != 0) Fail("createIndex failed");
    t1 = Clock::now();
    const double qIndex = Seconds(t0, t1);

    std::size_t found = 0;
    const double qLookup = BestOfThree([&] {
        found = 0;
        DBResultSet rs(RowFields());
        for (std::uint32_t r : probe) {
            const std::uint32_t key = IndexedValue(r);
            found += static_cast<std::size_t>(db.selectFromIndex(storePath, "ROWS", rs, &key, 1, true));
            rs.clearRecords();
        }
    });
    if (found != lookups) Fail("look-ups found " + std::to_string(found));

    t0 = Clock::now();
    {
        PrimKeyPatches patches;
        for (std::uint32_t r : changed) {
            std::vector<unsigned char> v(4);
            le::PutU32(v.data(), r + 7);
            patches[r] = std::move(v);
        }
        if (db.updateRecordsWithPrimKey(storePath, "ROWS", patches, 8, kRecordSize + 1) != 0)
            Fail("update failed");
    }
    t1 = Clock::now();
    const double qUpdate = Seconds(t0, t1);
    db.closeDatabase(storePath);

    // ---- SQLite ----
    sqlite3* s = nullptr;
    if (sqlite3_open(sqlitePath.c_str(), &s) != SQLITE_OK) Fail("cannot open SQLite");
    Exec(s, "CREATE TABLE rows(pk INTEGER PRIMARY KEY, n1 INTEGER, n2 INTEGER, n3 INTEGER, n4 INTEGER, n5 "
            "INTEGER,"
            " n6 INTEGER, n7 INTEGER, n8 INTEGER, rate REAL, page TEXT)");
    t0 = Clock::now();
    Exec(s, "BEGIN");
    {
        sqlite3_stmt* ins = Prepare(s, "INSERT INTO rows VALUES(?,?,?,?,?,?,?,?,?,?,?)");
        for (std::uint32_t r = 0; r < n; ++r) {
            const unsigned char* p = rows.data() + static_cast<std::size_t>(r) * kRecordSize;
            for (int k = 0; k <= 8; ++k)
                sqlite3_bind_int64(ins, k + 1, le::GetU32(p + 4 * k));
            sqlite3_bind_double(ins, 10, le::GetF64(p + 36));
            const char* text = reinterpret_cast<const char*>(p + 44);
            sqlite3_bind_text(ins, 11, text, static_cast<int>(::strnlen(text, kTextWidth)), SQLITE_STATIC);
            if (sqlite3_step(ins) != SQLITE_DONE) Fail(sqlite3_errmsg(s));
            sqlite3_reset(ins);
        }
        sqlite3_finalize(ins);
    }
    Exec(s, "COMMIT");
    t1 = Clock::now();
    const double sInsert = Seconds(t0, t1);

    const double sSelect = BestOfThree([&] {
        // The same work as the store's select: every row copied out into one buffer.
        std::vector<unsigned char> out(static_cast<std::size_t>(n) * (kRecordSize + 1));
        sqlite3_stmt* sel = Prepare(s, "SELECT * FROM rows");
        std::size_t r = 0;
        while (sqlite3_step(sel) == SQLITE_ROW) {
            unsigned char* p = out.data() + r * (kRecordSize + 1);
            for (int k = 0; k <= 8; ++k)
                le::PutU32(p + 4 * k, static_cast<std::uint32_t>(sqlite3_column_int64(sel, k)));
            le::PutF64(p + 36, sqlite3_column_double(sel, 9));
            const unsigned char* text = sqlite3_column_text(sel, 10);
            const int len = sqlite3_column_bytes(sel, 10);
            std::memcpy(p + 44, text, static_cast<std::size_t>(std::min(len, kTextWidth)));
            ++r;
        }
        sqlite3_finalize(sel);
        if (r != n) Fail("SQLite select returned " + std::to_string(r));
    });

    t0 = Clock::now();
    Exec(s, "CREATE INDEX rows_n1 ON rows(n1)");
    t1 = Clock::now();
    const double sIndex = Seconds(t0, t1);

    const double sLookup = BestOfThree([&] {
        sqlite3_stmt* look = Prepare(s, "SELECT * FROM rows WHERE n1=?");
        std::size_t hits = 0;
        unsigned char rec[kRecordSize];
        for (std::uint32_t r : probe) {
            sqlite3_bind_int64(look, 1, IndexedValue(r));
            while (sqlite3_step(look) == SQLITE_ROW) {
                for (int k = 0; k <= 8; ++k)
                    le::PutU32(rec + 4 * k, static_cast<std::uint32_t>(sqlite3_column_int64(look, k)));
                le::PutF64(rec + 36, sqlite3_column_double(look, 9));
                std::memcpy(rec + 44, sqlite3_column_text(look, 10),
                            static_cast<std::size_t>(std::min(sqlite3_column_bytes(look, 10), kTextWidth)));
                ++hits;
            }
            sqlite3_reset(look);
        }
        sqlite3_finalize(look);
        if (hits != lookups) Fail("SQLite look-ups found " + std::to_string(hits));
    });

    t0 = Clock::now();
    Exec(s, "BEGIN");
    {
        sqlite3_stmt* up = Prepare(s, "UPDATE rows SET n2=? WHERE pk=?");
        for (std::uint32_t r : changed) {
            sqlite3_bind_int64(up, 1, r + 7);
            sqlite3_bind_int64(up, 2, r);
            if (sqlite3_step(up) != SQLITE_DONE) Fail(sqlite3_errmsg(s));
            sqlite3_reset(up);
        }
        sqlite3_finalize(up);
    }
    Exec(s, "COMMIT");
    t1 = Clock::now();
    const double sUpdate = Seconds(t0, t1);
    sqlite3_close(s);

    Print("bulk_insert", n, qInsert, sInsert);
    Print("full_select", n, qSelect, sSelect);
    Print("create_index", n, qIndex, sIndex);
    Print("indexed_lookup", lookups, qLookup, sLookup);
    Print("update_in_place", updates, qUpdate, sUpdate);

    std::filesystem::remove(sqlitePath, ec);
    if (keep.empty()) std::filesystem::remove_all(work, ec);
    return 0;
}
