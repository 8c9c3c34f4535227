// The report run of one pass over generated sessions (as many as a log of 1,000,000 lines
// gives: 100,000 sessions of 10 hits), with the click-path store: the run's own time and the
// click-path store's size per session.
// Usage: report_run_bench [SESSIONS]
// Prints "report_run sessions=... run_s=... us_per_session=... clickpath_bytes_per_session=..."
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "../tests/reports/ReportFixture.h"
#include "platform/Messages.h"
#include "visitors/CookieManager.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

class QuietMessages final : public quarn::MessageSink {
  public:
    quarn::MsgAnswer Show(const std::string& text, const std::string&, quarn::MsgIcon,
                          quarn::MsgButtons) override {
        std::fprintf(stderr, "message: %s\n", text.c_str());
        return quarn::MsgAnswer::Ok;
    }
};

std::uintmax_t FolderBytes(const fs::path& p) {
    std::uintmax_t n = 0;
    std::error_code ec;
    if (fs::is_regular_file(p, ec)) return fs::file_size(p, ec);
    for (const auto& e : fs::recursive_directory_iterator(p, ec))
        if (e.is_regular_file(ec)) n += e.file_size(ec);
    return n;
}

} // namespace

int main(int argc, char** argv) {
    using namespace quarn;
    QuietMessages messages;
    SetMessageSink(&messages);
    const int sessions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100000;
    const fs::path dir = fs::temp_directory_path() / ("quarn_report_run_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    {
        test::ReportPass pass(test::Noon(2026, 3, 1));
        for (int i = 0; i < sessions; ++i) {
            test::FixtureSession s;
            s.start = i * 25;
            s.hits = 10;
            s.pages = 4;
            s.kiloBytes = 40.0;
            s.address = "10." + std::to_string((i >> 16) & 255) + "." + std::to_string((i >> 8) & 255) + "." +
                        std::to_string(i & 255);
            if (i % 2 == 0) s.cookie = "visitor" + std::to_string(i % 20000);
            s.spider = i % 17 == 0;
            s.robot = i % 23 == 0;
            s.returning = i % 3 == 0;
            s.trail = {1 + i % 50, 2 + i % 40, 3 + i % 30, 4 + i % 20};
            pass.Add(s);
        }
        test::StandardDefinitions defs;
        const fs::path store = dir / "General.db";
        ReportRunSetup setup = test::SetupFor(store, pass, -1);
        setup.clickPathOption = true;
        CookieManager cookies("bench.example", dir, "sid", 1, "");
        setup.cookies = &cookies;
        const auto start = Clock::now();
        test::RunReports(setup, pass.Root(), defs.Lookup());
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        const fs::path cps = ClickPathStoreFor(store);
        const std::uintmax_t bytes = FolderBytes(cps) + FolderBytes(DBInterface::indexFolderFor(cps));
        std::printf("report_run sessions=%d run_s=%.3f us_per_session=%.2f clickpath_bytes_per_session=%.1f "
                    "result_store_bytes=%ju\n",
                    sessions, seconds, seconds * 1e6 / sessions, double(bytes) / sessions,
                    FolderBytes(store));
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
    SetMessageSink(nullptr);
    return 0;
}
