// The raw log line search over a generated NCSA log whose sought address occurs only in its last
// line: every line is read and parsed. Usage: log_search_bench [LINES].
// Prints "log_search lines=<n> lines_per_s=<n> mb_per_s=<n>".
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "LogGenerator.h"
#include "clickpath/LogLineSearch.h"
#include "platform/Ansi.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

int main(int argc, char** argv) {
    const std::int64_t lines = argc > 1 ? std::atoll(argv[1]) : 1000000;
    const fs::path dir = fs::temp_directory_path() / ("quarn-log-search-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path path = dir / "access.log";
    quarn::bench::LogGenerator gen;
    if (gen.WriteLog(path.string(), false, lines - 1) < 0) return 1;
    // The generator's addresses stay below 224.0.0.0, so this one is only in the last line.
    if (std::FILE* f = std::fopen(path.c_str(), "ab")) {
        std::fputs("224.1.2.3 - - [30/Oct/2011:23:59:59 +0000] \"GET /last.html HTTP/1.1\" 200 10 \"-\" "
                   "\"LastAgent\"\n",
                   f);
        std::fclose(f);
    }
    const double mb = static_cast<double>(fs::file_size(path)) / 1e6;
    std::multimap<std::int32_t, std::u16string> opened;
    opened.emplace(1, quarn::Utf8ToUtf16("1-" + path.string()));
    quarn::LogSearchContext context;
    context.openedLogs = &opened;
    std::string line, agent;
    const auto start = Clock::now();
    const bool found = quarn::FindVisitorLogLine(context, "224.1.2.3", -1, line, false, true, &agent);
    const double s = std::chrono::duration<double>(Clock::now() - start).count();
    fs::remove_all(dir);
    if (!found || agent != "LastAgent") {
        std::fprintf(stderr, "the last line was not found\n");
        return 1;
    }
    std::printf("log_search lines=%lld lines_per_s=%.0f mb_per_s=%.1f\n", static_cast<long long>(lines),
                static_cast<double>(lines) / s, mb / s);
    return 0;
}
