// The full run beside two command-line log analysers of the Debian archive, Webalizer and
// GoAccess, on one generated log: run_bench writes the log (its default month of a busy site),
// then each round runs run_bench on it, Webalizer and GoAccess in turn, each as a child process
// timed by the wall clock, its peak memory taken from the child's resource usage. The peers only
// analyse our generated log into a folder of their own.
// Usage: peer_bench [LINES] [--rounds N] [--keep DIR]. Prints one "round ..." line per program
// and round, then per peer the medians of the rounds:
// "peer name=webalizer quarn_s=... peer_s=... ratio=... quarn_peak_mb=... peer_peak_mb=..."
// (ratio = the peer's time over ours).
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

struct Figures {
    double seconds = 0;
    double peakMb = 0;
    bool ok = false;
};

// Runs argv with its output thrown away; the time from fork to its end and its peak memory.
Figures RunChild(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    Figures f;
    const auto start = Clock::now();
    const pid_t pid = fork();
    if (pid < 0) return f;
    if (pid == 0) {
        const int null = open("/dev/null", O_RDWR);
        if (null >= 0) {
            dup2(null, 0);
            dup2(null, 1);
            dup2(null, 2);
        }
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) return f;
    f.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    f.peakMb = usage.ru_maxrss / 1024.0;
    f.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return f;
}

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const std::size_t m = v.size() / 2;
    return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

std::string Self() {
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : self.parent_path().string();
}

int Usage() {
    std::fprintf(stderr, "usage: peer_bench [LINES] [--rounds N] [--keep DIR]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    long long lines = 1000000;
    int rounds = 3;
    fs::path keep;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--rounds" && i + 1 < argc) {
            rounds = std::max(1, std::atoi(argv[++i]));
        } else if (a == "--keep" && i + 1 < argc) {
            keep = fs::absolute(argv[++i]);
        } else if (!a.empty() && std::all_of(a.begin(), a.end(), ::isdigit)) {
            lines = std::atoll(a.c_str());
        } else {
            return Usage();
        }
    }
    const std::string runBench = Self() + "/run_bench";
    const char* webalizer = "/usr/bin/webalizer";
    const char* goaccess = "/usr/bin/goaccess";
    for (const char* p : {runBench.c_str(), webalizer, goaccess})
        if (access(p, X_OK) != 0) {
            std::fprintf(stderr, "peer_bench: %s is missing (./scripts/bench installs the peers)\n", p);
            return 1;
        }
    std::error_code ec;
    fs::path folder = keep;
    if (folder.empty()) {
        char pattern[] = "/tmp/quarn-peers-XXXXXX";
        if (!mkdtemp(pattern)) return 1;
        folder = pattern;
    }
    fs::create_directories(folder, ec);
    const fs::path log = folder / "access.log";
    const fs::path conf = folder / "webalizer.conf";
    if (std::FILE* f = std::fopen(conf.c_str(), "w")) std::fclose(f); // the defaults, no system file
    if (!RunChild({runBench, "--write-log", log.string(), "--lines", std::to_string(lines)}).ok) {
        std::fprintf(stderr, "peer_bench: the log cannot be written in %s\n", folder.c_str());
        return 1;
    }

    struct Program {
        std::string name;
        std::vector<double> seconds, peaks;
    };
    Program programs[3] = {{"quarn", {}, {}}, {"webalizer", {}, {}}, {"goaccess", {}, {}}};
    int rc = 0;
    for (int round = 1; round <= rounds; ++round) {
        for (Program& p : programs) {
            const fs::path out = folder / p.name;
            fs::remove_all(out, ec);
            fs::create_directories(out, ec);
            std::vector<std::string> args;
            if (p.name == "quarn")
                args = {runBench, log.string(), "--data", (out / "data").string()};
            else if (p.name == "webalizer")
                args = {webalizer, "-c",  conf.string(), "-Q",         "-N",        "0",
                        "-F",      "clf", "-o",          out.string(), log.string()};
            else
                args = {goaccess,        log.string(), "--log-format=COMBINED",       "--no-global-config",
                        "--no-progress", "-o",         (out / "report.html").string()};
            const Figures f = RunChild(args);
            if (!f.ok) {
                std::fprintf(stderr, "peer_bench: %s failed in round %d\n", p.name.c_str(), round);
                rc = 1;
                continue;
            }
            p.seconds.push_back(f.seconds);
            p.peaks.push_back(f.peakMb);
            std::printf("round n=%d name=%s wall_s=%.3f peak_mb=%.1f\n", round, p.name.c_str(), f.seconds,
                        f.peakMb);
            std::fflush(stdout);
        }
    }
    const double quarnS = Median(programs[0].seconds), quarnPeak = Median(programs[0].peaks);
    for (int i = 1; i < 3; ++i) {
        const double peerS = Median(programs[i].seconds);
        std::printf("peer name=%s quarn_s=%.3f peer_s=%.3f ratio=%.2f quarn_peak_mb=%.0f peer_peak_mb=%.0f\n",
                    programs[i].name.c_str(), quarnS, peerS, quarnS > 0 ? peerS / quarnS : 0.0, quarnPeak,
                    Median(programs[i].peaks));
    }
    if (keep.empty()) fs::remove_all(folder, ec);
    return rc;
}
