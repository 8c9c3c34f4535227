// The result reader on a report table of 100,000 rows: opening it, reading and decoding its
// first 50 rows (what a window shows first), and reading and decoding every row.
// Usage: result_reader_bench [--rows N]
// Prints: result_reader rows=N open_ms=... first_rows_ms=... all_rows_per_s=...
// Each figure is the best of three runs, so that a first run's page faults on a busy machine
// do not decide it.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/Bytes.h"
#include "reports/ReportSessionView.h"
#include "reports/ResultReader.h"
#include "reports/ResultTables.h"
#include "store/DBInterface.h"

namespace {

using namespace quarn;
using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

template <class Work> double BestOfThree(Work work) {
    double best = 1e30;
    for (int i = 0; i < 3; ++i) {
        const auto a = Clock::now();
        work();
        best = std::min(best, Ms(a, Clock::now()));
    }
    return best;
}

GlobalReportsDefinition Definition() {
    GlobalReportsDefinition d;
    d.ID = 21;
    for (int code : {fieldcode::kPages, fieldcode::kHits, fieldcode::kVisits, fieldcode::kKiloBytes,
                     fieldcode::kReturningVisitor, kGoalFieldBit + 1})
        d.columns.emplace_back(code, "c");
    return d;
}

bool WriteStore(const std::filesystem::path& store, const GlobalReportsDefinition& d, int rows) {
    DBInterface db;
    if (db.createDatabase(store) != 0 || db.openDatabase(store) != 0) return false;
    ResultTable t;
    if (!CreateResultTable(db, store, d.ID, d.columns, t)) return false;
    std::vector<unsigned char> block(static_cast<std::size_t>(rows) * t.recordSize);
    for (int i = 0; i < rows; ++i) {
        unsigned char* r = block.data() + static_cast<std::size_t>(i) * t.recordSize;
        le::PutI32(r, i + 1);
        PutTextCell(r + t.columns[0].offset, 255,
                    "/section-" + std::to_string(i % 97) + "/page-" + std::to_string(i) + ".html");
        le::PutI32(r + t.columns[1].offset, i * 3);
        le::PutI32(r + t.columns[2].offset, i);
        le::PutF64(r + t.columns[3].offset, i * 1.5);
        PutReturningCell(r + t.columns[4].offset, i % 7, 7);
        PutGoalCell(r + t.columns[5].offset, (i % 100) * 1.0, false, i % 50);
    }
    return db.insertRecordBlock(store, t.name, block.data(), static_cast<std::size_t>(rows), t.recordSize) ==
           0;
}

// Reads every cell as a list model does (texts as views, numbers and counts), so that the
// figures include what a window pays to show them.
std::int64_t Touch(const ResultRows& rows, const std::vector<ResultColumn>& columns) {
    std::int64_t sum = 0;
    for (std::size_t i = 0; i < rows.size(); ++i)
        for (std::size_t c = 0; c < columns.size(); ++c) {
            const CellKind kind = columns[c].kind;
            if (kind == CellKind::Text || kind == CellKind::CountedText || kind == CellKind::Goal)
                sum += static_cast<std::int64_t>(rows.Text(i, c).size());
            if (kind == CellKind::Real)
                sum += static_cast<std::int64_t>(rows.Real(i, c));
            else
                sum += rows.Number(i, c);
        }
    return sum;
}

} // namespace

int main(int argc, char** argv) {
    int rows = 100000;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--rows") == 0) rows = std::atoi(argv[++i]);
    const auto dir =
        std::filesystem::temp_directory_path() / ("result_reader_bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const auto store = dir / "General.db";
    const GlobalReportsDefinition d = Definition();
    if (!WriteStore(store, d, rows)) {
        std::fprintf(stderr, "cannot write %s\n", store.c_str());
        return 1;
    }
    std::int64_t sink = 0;
    const double openMs = BestOfThree([&] { sink += ResultReader::Open(store, d.ID, &d).ok() ? 1 : 0; });
    const double firstMs = BestOfThree([&] {
        auto reader = ResultReader::Open(store, d.ID, &d);
        auto first = reader->ReadRows(0, 50);
        sink += Touch(*first, reader->Columns());
    });
    auto reader = ResultReader::Open(store, d.ID, &d);
    std::size_t read = 0;
    const double allMs = BestOfThree([&] {
        auto all = reader->ReadAllRows();
        read = all->size();
        sink += Touch(*all, reader->Columns());
    });
    std::printf("result_reader rows=%zu open_ms=%.3f first_rows_ms=%.3f all_rows_per_s=%.0f\n", read, openMs,
                firstMs, static_cast<double>(read) / (allMs / 1000.0));
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return sink == 0 ? 2 : 0;
}
