// Reading and parsing generated NCSA combined and W3C logs of 1,000,000 lines from a plain
// file and from a .gz file, beside the floor: "gzip -dc" and a bare read of the plain file; "site" is
// the NCSA month of a busy site that run_bench measures. Each figure is the median of five runs.
// "parse_" figures parse in turn on the caller's thread; "ahead_" figures parse ahead as the scan
// does (threads=N: the parsing threads, 0 chosen from the cores). W3C logs are parsed in turn.
// Usage: parse_bench [LINES [FORMAT]] (FORMAT ncsa, w3c or site: that log alone). Prints one
// "NAME key=value ..." line per figure.
#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "LogGenerator.h"
#include "scan/input/DataLog.h"
#include "scan/input/ReaderCookieNames.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

double Seconds(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

bool Gzip(const fs::path& from, const fs::path& to) {
    std::FILE* in = std::fopen(from.c_str(), "rb");
    gzFile out = gzopen(to.c_str(), "wb6");
    if (!in || !out) return false;
    std::vector<char> buf(1 << 20);
    for (std::size_t n; (n = std::fread(buf.data(), 1, buf.size(), in)) > 0;)
        gzwrite(out, buf.data(), static_cast<unsigned>(n));
    std::fclose(in);
    return gzclose(out) == Z_OK;
}

struct Run {
    std::int64_t records = 0;
    double seconds = 0;
};

// The order a scan passes: the code kept with the log when it was added.
// ahead: -1 parses in turn, else parses ahead with that many threads (0: chosen from the cores).
Run Parse(const fs::path& path, int order, int ahead) {
    quarn::LogReaderSettings settings;
    settings.parseThreads = std::max(ahead, 0);
    settings.aolRanges = {"152.163.0 152.163.255", "64.12.96 64.12.111", "205.188.0"};
    quarn::ReaderCookieNames cookies{"id", "", false};
    auto start = Clock::now();
    quarn::DataLog log(path, settings);
    log.SetScanLinks(&cookies, nullptr);
    if (!log.DetectLogFormat(order, -1)) {
        std::fprintf(stderr, "detection refused %s\n", path.c_str());
        std::exit(1);
    }
    if (ahead >= 0) log.StartParsingAhead();
    Run run;
    bool complete = true;
    for (int r; (r = log.ParseNextRecord(complete)) != quarn::kParseEnd;)
        if (r == quarn::kParseRecord) ++run.records;
    run.seconds = Seconds(start, Clock::now());
    return run;
}

double BareRead(const fs::path& path) {
    auto start = Clock::now();
    int fd = ::open(path.c_str(), O_RDONLY);
    std::vector<char> buf(1 << 18);
    std::size_t lf = 0;
    for (ssize_t n; (n = ::read(fd, buf.data(), buf.size())) > 0;)
        for (ssize_t i = 0; i < n; ++i)
            lf += buf[i] == '\n';
    ::close(fd);
    volatile std::size_t keep = lf;
    (void)keep;
    return Seconds(start, Clock::now());
}

double LinesOnly(const fs::path& path) {
    auto start = Clock::now();
    quarn::DataLog log(path, {});
    std::string_view line;
    std::size_t n = 0;
    while (log.ReadLine(line))
        ++n;
    volatile std::size_t keep = n;
    (void)keep;
    return Seconds(start, Clock::now());
}

double GzipDc(const fs::path& path) {
    auto start = Clock::now();
    std::string cmd = "gzip -dc '" + path.string() + "' > /dev/null";
    if (std::system(cmd.c_str()) != 0) return -1;
    return Seconds(start, Clock::now());
}

} // namespace

int main(int argc, char** argv) {
    std::int64_t lines = 1000000;
    if (argc > 1) {
        char* end = nullptr;
        lines = std::strtoll(argv[1], &end, 10);
        if (end == argv[1] || *end != '\0' || lines <= 0) {
            std::fprintf(stderr, "usage: parse_bench [LINES [FORMAT]]   (LINES a positive number, default "
                                 "1000000; FORMAT ncsa, w3c or site)\n");
            return 2;
        }
    }
    const std::string only = argc > 2 ? argv[2] : "";
    fs::path dir = fs::temp_directory_path() / ("quarn-parse-bench-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    for (const char* format : {"ncsa", "w3c", "site"}) {
        if (!only.empty() && only != format) continue;
        const bool w3c = std::string(format) == "w3c";
        const bool site = std::string(format) == "site";
        const fs::path plain = dir / (std::string(format) + ".log");
        const fs::path gz = dir / (std::string(format) + ".log.gz");
        quarn::bench::LogGenerator gen;
        const std::int64_t bytes =
            site ? gen.WriteSiteLog(plain.string(), lines) : gen.WriteLog(plain.string(), w3c, lines);
        if (bytes < 0 || !Gzip(plain, gz)) {
            std::fprintf(stderr, "cannot write the logs in %s\n", dir.c_str());
            fs::remove_all(dir);
            return 1;
        }
        const double mb = static_cast<double>(bytes) / 1e6;
        BareRead(plain); // warm the page cache
        for (const auto& [container, path] : {std::pair{"plain", plain}, std::pair{"gz", gz}}) {
            for (int ahead : {-1, 1, 0}) {
                if (w3c && ahead >= 0) continue;
                std::vector<Run> runs;
                for (int rep = 0; rep < 5; ++rep)
                    runs.push_back(Parse(path, w3c ? 8 : 1, ahead));
                std::sort(runs.begin(), runs.end(),
                          [](const Run& a, const Run& b) { return a.seconds < b.seconds; });
                const Run& median = runs[runs.size() / 2];
                std::printf("%s_%s_%s threads=%d lines=%lld records=%lld seconds=%.3f best_s=%.3f "
                            "lines_per_s=%.0f mb_per_s=%.1f\n",
                            ahead < 0 ? "parse" : "ahead", format, container, std::max(ahead, 0),
                            static_cast<long long>(lines), static_cast<long long>(median.records),
                            median.seconds, runs.front().seconds, static_cast<double>(lines) / median.seconds,
                            mb / median.seconds);
            }
        }
        // Medians of five, as the parse figures above.
        std::vector<double> bares, splits, dcs;
        for (int rep = 0; rep < 5; ++rep) {
            bares.push_back(BareRead(plain));
            splits.push_back(LinesOnly(plain));
            dcs.push_back(GzipDc(gz));
        }
        const auto median = [](std::vector<double>& v) {
            std::sort(v.begin(), v.end());
            return v[v.size() / 2];
        };
        const double bare = median(bares), split = median(splits), dc = median(dcs);
        std::printf("floor_%s plain_read_s=%.3f plain_read_mb_per_s=%.0f line_split_s=%.3f gzip_dc_s=%.3f "
                    "gzip_dc_mb_per_s=%.0f mb=%.1f gz_mb=%.1f\n",
                    format, bare, mb / bare, split, dc, mb / dc, mb,
                    static_cast<double>(fs::file_size(gz)) / 1e6);
    }
    fs::remove_all(dir);
    return 0;
}
