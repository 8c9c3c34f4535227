// The whole analysis, headless: the real document on a data folder, File Open of the logs and
// Parse Log, with scripted answers to every question. Without LOG arguments it analyses a
// generated NCSA log of 1,000,000 lines: a month of a busy site (crawlers, robots and paid clicks
// among the visits), or with --shape visits human visits only; --write-log FILE only writes that
// log to FILE.
// Usage: run_bench [LOG...] [--data DIR] [--project-type 0|1|2] [--lines N] [--export OUTDIR]
//                  [--shape site|visits] [--write-log FILE]
// --click-abuse OUTDIR runs F6 for the row "All" of report 19 (or --click-abuse-report) after
// the analysis and writes every view into OUTDIR; it prints "click_abuse report=... ...".
//                  [--keyword-exclusion OUTDIR]
// --export writes every report as HTML pages with their charts into OUTDIR after the analysis and
// prints "export reports=... pages=... gifs=... wall_s=...".
// --paid-visitors FILE builds the click-abuse engine for report 19 after the analysis (the
// proxy update declined), writes one line per paid visitor to FILE and prints
// "click_abuse_engine report=19 ..."; --conversion-page PAGE runs the conversion pass with a
// "Match a Page/File" goal on PAGE.
// --keyword-exclusion runs the keyword-exclusion job after the analysis and writes its report
// into OUTDIR; prints "keyword_exclusion phrases=... scored=... candidates=... words=... wall_s=...".
// Without --data the data folder is temporary and removed at the end; with it the folder is
// left for inspection. Prints "run lines=... lines_per_s=... wall_s=... passes=... peak_rss_mb=..."
// --import-users and --custom-report: see UsersBench.h.
// and "report_engine engine_s=... scan_s=... ratio=... tasks=... rows=...
// visitor_records=...": the report engine's time over all passes against the time of reading
// and the visitor pass before it (the report run after it left out); and "phases scan_s=...
// visitor_pass_s=... report_run_s=... store_write_s=... other_s=... peak_mb_per_million_lines=...":
// reading the logs (parsing and sessions), the visitor pass and the report run over all passes,
// each without its store writes, which are shown on their own, and what the run spent besides
// (the merges of a cumulative project among it); "resident after_scan_mb=..." the memory the
// process holds at the end of each part; "phases_cpu scan_thread_s=... visitor_pass_thread_s=...":
// the CPU time of the scan's own thread in reading and in the visitor pass, and
// session_stage_thread_s= that of the thread that analyses the sessions beside the reading.
// --report-threads N: the threads of the report run (1: one; default: the cores, at most 8).
// --steps prints "step s=... text=..." for every progress text of the analysis: the seconds until
// the next text (the last one until the analysis ends), so each report step's time shows, and
// the most memory resident during the step and at its end and the most the heap handed out
// during it ("peak_mb=... end_mb=... heap_peak_mb=...") and when it began on the monotonic clock
// ("at=", as `perf record -k CLOCK_MONOTONIC` stamps its samples), sampled by a thread of the benchmark
// (ResidentSampler, which can also have jemalloc write heap profiles), and the store writes' time
// during it ("writes_s=", on every thread, as store_write_s counts it).
// --dump FILE writes one digest line per table of every store written (and per work file), to
// compare two builds' results on the same log.
#include <dlfcn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "../tests/support/StoreDump.h"
#include "ClickAbuseBench.h"
#include "ClickAbuseReportBench.h"
#include "HeadlessAnswers.h"
#include "LogGenerator.h"
#include "UsersBench.h"
#include "app/CDaoViewDoc.h"
#include "output/ReportEngine.h"
#include "platform/Messages.h"
#include "ppc/KWOptimizer.h"
#include "reports/AheadTasks.h"
#include "scan/ScanProgress.h"
#include "scan/SessionStage.h"
#include "scan/input/LogQuestions.h"
#include "store/DBInterface.h"
#include "store/DateRange.h"
#include "store/StoreWriteClock.h"
#include "store/StoreWriter.h"
#include "util/Calendar.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

using quarn::bench::ScriptedAnswers;
using quarn::bench::ScriptedUi;

// The job host of the keyword-exclusion job: its steps go to stderr.
class ConsoleHost final : public quarn::JobHost {
  public:
    void SetProgressText(const std::string& text) override {
        std::fprintf(stderr, "progress: %s\n", text.c_str());
    }
    void DisableCancelButton() override {}
    void Finished() override {}
};

class FolderAnswer final : public quarn::OutputFolderChooser {
  public:
    explicit FolderAnswer(fs::path folder) : folder_(std::move(folder)) {}
    quarn::FolderChoice Choose(const std::string&) override { return {false, folder_, folder_}; }

  private:
    fs::path folder_;
};

// The keyword-exclusion report of the analysed project, written into out.
int RunKeywordExclusion(quarn::CDaoViewDoc& doc, const fs::path& out) {
    quarn::KWOptimizer& kw = doc.kwOptimizer;
    std::string first, last;
    {
        quarn::DBInterface store;
        quarn::GetDateRange(doc.resultStorePath, first, last, store);
    }
    kw.SetPeriod(first, last);
    kw.SetReportName(doc.GetProjectName());
    const auto t0 = Clock::now();
    ConsoleHost host;
    quarn::RunJob(host, [&kw](quarn::JobHost& h) { quarn::KWOptimizerThreadProc(kw, h); });
    std::error_code ec;
    fs::create_directories(out, ec);
    FolderAnswer folder(fs::absolute(out));
    fs::path mainPage;
    const int written = kw.GenerateReport(folder, mainPage);
    const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
    std::printf("keyword_exclusion phrases=%zu scored=%zu candidates=%zu words=%zu wall_s=%.3f\n",
                kw.Keywords().size(), kw.Ranking().size(), kw.CandidateCount(), kw.ReportedWordCount(), wall);
    kw.Reset();
    return written == 0 ? 0 : 1;
}

// CPU seconds of the calling thread.
double ThreadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// The memory the process holds now (resident), from /proc: the heap's own counters see one arena
// of the several the threads allocate from.
double ResidentMb() {
    long pages = 0, resident = 0;
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// Samples the resident memory and, under jemalloc, the bytes the heap hands out, every few
// milliseconds while it lives. With env QUARN_PROF_DUMP=1 (and MALLOC_CONF="prof:true,...") it
// has jemalloc write a heap profile each time the resident memory grew by 25 MB, so the last
// one shows what the peak holds; with QUARN_PROF_DUMP=steps one at the end of every step; with
// QUARN_PROF_DUMP=peak one each time the heap's bytes rose 4 MB above the last dump's (from 200 MB
// on), so the last one is taken within 4 MB of the heap's peak; with QUARN_PROF_STEP=TEXT as well,
// the count starts afresh at the start of each step whose text holds TEXT (a later, lower peak).
class ResidentSampler {
  public:
    using Mallctl = int (*)(const char*, void*, std::size_t*, void*, std::size_t);
    ResidentSampler() : mallctl_(reinterpret_cast<Mallctl>(dlsym(RTLD_DEFAULT, "mallctl"))) {
        const char* dump = std::getenv("QUARN_PROF_DUMP");
        dumps_ = !mallctl_ || !dump             ? Dumps::None
                 : std::string(dump) == "steps" ? Dumps::Steps
                 : std::string(dump) == "peak"  ? Dumps::Peak
                                                : Dumps::Growth;
        thread_ = std::thread([this] { Sample(); });
    }
    ~ResidentSampler() {
        stop_ = true;
        thread_.join();
    }
    // The most seen since the last call: resident, and handed out by the heap (0 without jemalloc).
    double TakePeak() { return std::max(peak_.exchange(ResidentMb()), ResidentMb()); }
    double TakeHeapPeak() { return heapPeak_.exchange(0); }
    void StepStarted(const std::string& text) {
        const char* from = std::getenv("QUARN_PROF_STEP");
        if (from && text.find(from) != std::string::npos) heapDumpedAt_ = 0;
    }
    void StepEnded() {
        if (dumps_ == Dumps::Steps) mallctl_("prof.dump", nullptr, nullptr, nullptr, 0);
    }
    // With env QUARN_HEAP_STATS: what the heap holds now beside the bytes it handed out, in MB
    // (active pages, resident, its own metadata, freed pages it keeps: dirty and muzzy); first the
    // same at the moment of the step's highest resident memory ("at_peak", when the step rose).
    void PrintHeapStats() const {
        if (!mallctl_ || !std::getenv("QUARN_HEAP_STATS")) return;
        {
            // The step's resident peak, when it rose above where the step started.
            const std::lock_guard<std::mutex> lock(atPeakMutex_);
            if (!atPeak_.empty()) std::printf("%s\n", atPeak_.c_str());
            atPeak_.clear();
        }
        RefreshStats();
        const auto value = [this](const char* name) { return Stat(name); };
        const double mb = 1024.0 * 1024.0, page = static_cast<double>(sysconf(_SC_PAGESIZE));
        std::printf("heap_stats allocated_mb=%.0f active_mb=%.0f resident_mb=%.0f metadata_mb=%.0f "
                    "dirty_mb=%.0f muzzy_mb=%.0f\n",
                    value("stats.allocated") / mb, value("stats.active") / mb, value("stats.resident") / mb,
                    value("stats.metadata") / mb, value("stats.arenas.4096.pdirty") * page / mb,
                    value("stats.arenas.4096.pmuzzy") * page / mb);
        // The small size classes whose slabs hold the most unused room.
        unsigned bins = 0;
        std::size_t size = sizeof bins;
        if (mallctl_("arenas.nbins", &bins, &size, nullptr, 0) != 0) return;
        std::vector<std::pair<double, std::string>> unused;
        for (unsigned i = 0; i < bins; ++i) {
            const std::string b = std::to_string(i);
            std::size_t regSize = 0, rs = sizeof regSize;
            std::uint32_t regs = 0;
            std::size_t nrs = sizeof regs;
            mallctl_(("arenas.bin." + b + ".size").c_str(), &regSize, &rs, nullptr, 0);
            mallctl_(("arenas.bin." + b + ".nregs").c_str(), &regs, &nrs, nullptr, 0);
            const double slabs = value(("stats.arenas.4096.bins." + b + ".curslabs").c_str());
            const double used = value(("stats.arenas.4096.bins." + b + ".curregs").c_str());
            const double room = (slabs * regs - used) * static_cast<double>(regSize) / mb;
            unused.emplace_back(room, std::to_string(regSize) +
                                          "B:" + std::to_string(static_cast<int>(room)) + "/" +
                                          std::to_string(static_cast<int>(used * regSize / mb)));
        }
        std::sort(unused.rbegin(), unused.rend());
        std::printf("heap_unused_room");
        for (std::size_t i = 0; i < unused.size() && i < 6; ++i)
            std::printf(" %s", unused[i].second.c_str());
        std::printf("\n");
    }

  private:
    enum class Dumps { None, Growth, Steps, Peak };
    // The heap's statistics as of now, then one of them (0 when it cannot be read).
    void RefreshStats() const {
        std::uint64_t epoch = 1;
        mallctl_("epoch", nullptr, nullptr, &epoch, sizeof epoch);
    }
    double Stat(const char* name) const {
        std::size_t v = 0, size = sizeof v;
        return mallctl_(name, &v, &size, nullptr, 0) == 0 ? static_cast<double>(v) : 0.0;
    }
    // With QUARN_HEAP_STATS: the heap's figures at the moment of the step's highest resident memory.
    void NoteAtPeak(double now) {
        RefreshStats();
        const auto value = [this](const char* name) { return Stat(name); };
        const double mb = 1024.0 * 1024.0, page = static_cast<double>(sysconf(_SC_PAGESIZE));
        char text[256];
        std::snprintf(text, sizeof text,
                      "at_peak rss_mb=%.0f allocated_mb=%.0f active_mb=%.0f jemalloc_resident_mb=%.0f "
                      "dirty_mb=%.0f",
                      now, value("stats.allocated") / mb, value("stats.active") / mb,
                      value("stats.resident") / mb, value("stats.arenas.4096.pdirty") * page / mb);
        const std::lock_guard<std::mutex> lock(atPeakMutex_);
        atPeak_ = text;
    }
    const bool statsAtPeak_ = std::getenv("QUARN_HEAP_STATS") != nullptr;
    mutable std::mutex atPeakMutex_;
    mutable std::string atPeak_;
    static void Raise(std::atomic<double>& top, double value) {
        double seen = top.load();
        while (value > seen && !top.compare_exchange_weak(seen, value)) {
        }
    }
    void Sample() {
        double dumpedAt = 0;
        while (!stop_.load()) {
            const double now = ResidentMb();
            const bool newPeak = now > peak_.load();
            Raise(peak_, now);
            if (newPeak && mallctl_ && statsAtPeak_) NoteAtPeak(now);
            if (mallctl_) {
                std::uint64_t epoch = 1;
                std::size_t allocated = 0, size = sizeof allocated;
                mallctl_("epoch", nullptr, nullptr, &epoch, sizeof epoch);
                if (mallctl_("stats.allocated", &allocated, &size, nullptr, 0) == 0) {
                    const double heap = static_cast<double>(allocated) / (1024.0 * 1024.0);
                    Raise(heapPeak_, heap);
                    if (dumps_ == Dumps::Peak && heap > heapDumpedAt_.load() + 4) {
                        heapDumpedAt_ = heap;
                        mallctl_("prof.dump", nullptr, nullptr, nullptr, 0);
                        std::fprintf(stderr, "prof_dump heap_mb=%.0f resident_mb=%.0f\n", heap, now);
                    }
                }
            }
            if (dumps_ == Dumps::Growth && now > dumpedAt + 25) {
                dumpedAt = now;
                mallctl_("prof.dump", nullptr, nullptr, nullptr, 0);
                std::fprintf(stderr, "prof_dump resident_mb=%.0f\n", now);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    Mallctl mallctl_;
    Dumps dumps_ = Dumps::None;
    std::atomic<bool> stop_{false};
    std::atomic<double> peak_{0}, heapPeak_{0}, heapDumpedAt_{200};
    std::thread thread_;
};

long PeakRssMb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024;
}

int Usage() {
    std::fprintf(
        stderr,
        "usage: run_bench [LOG...] [--data DIR] [--project-type 0|1|2] [--lines N] "
        "[--export OUTDIR] [--keyword-exclusion OUTDIR] [--paid-visitors FILE [--conversion-page PAGE]]\n"
        "       [--shape site|visits] [--write-log FILE]\n"
        "       [--click-abuse OUTDIR [--click-abuse-report 19|21|39]] [--dump FILE] [--report-threads N] "
        "[--steps]\n"
        "       [--import-users FILE [--users-separator tab|;|,] [--generate-users N]]\n"
        "       [--custom-report 1-4 [--custom-value TEXT] [--custom-from Y/M/D] [--custom-to Y/M/D]]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<fs::path> logs;
    fs::path data;
    int projectType = 0;
    long long lines = 1000000;
    fs::path exportDir;
    fs::path clickAbuseDir;
    int clickAbuseReport = 19;
    fs::path paidVisitors;
    std::string conversionPage;
    fs::path keywordOut;
    bool visitShape = false;
    fs::path writeLog;
    int reportThreads = 0; // 0: the machine's cores, at most 8
    fs::path dumpFile;
    bool steps = false;
    quarn::bench::UsersBenchOptions users;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--data" && i + 1 < argc) {
            data = argv[++i];
        } else if (a == "--project-type" && i + 1 < argc) {
            projectType = std::atoi(argv[++i]);
            if (projectType < 0 || projectType > 2) return Usage();
        } else if (a == "--lines" && i + 1 < argc) {
            lines = std::atoll(argv[++i]);
        } else if (a == "--export" && i + 1 < argc) {
            exportDir = fs::absolute(argv[++i]);
        } else if (a == "--click-abuse" && i + 1 < argc) {
            clickAbuseDir = fs::absolute(argv[++i]);
        } else if (a == "--click-abuse-report" && i + 1 < argc) {
            clickAbuseReport = std::atoi(argv[++i]);
        } else if (a == "--paid-visitors" && i + 1 < argc) {
            paidVisitors = fs::absolute(argv[++i]);
        } else if (a == "--conversion-page" && i + 1 < argc) {
            conversionPage = argv[++i];
        } else if (a == "--shape" && i + 1 < argc) {
            const std::string shape = argv[++i];
            if (shape != "site" && shape != "visits") return Usage();
            visitShape = shape == "visits";
        } else if (a == "--write-log" && i + 1 < argc) {
            writeLog = argv[++i];
        } else if (a == "--report-threads" && i + 1 < argc) {
            reportThreads = std::atoi(argv[++i]);
        } else if (a == "--steps") {
            steps = true;
        } else if (a == "--dump" && i + 1 < argc) {
            dumpFile = fs::absolute(argv[++i]);
        } else if (a == "--keyword-exclusion" && i + 1 < argc) {
            keywordOut = argv[++i];
        } else if (bool bad = false; quarn::bench::TakeUsersBenchOption(argc, argv, i, users, bad)) {
            if (bad) return Usage();
        } else if (a.rfind("--", 0) == 0) {
            return Usage();
        } else if (fs::is_regular_file(a)) {
            logs.emplace_back(fs::absolute(a));
        } else if (std::all_of(a.begin(), a.end(), ::isdigit)) {
            lines = std::atoll(a.c_str()); // the line count the bench script passes to every bench
        } else {
            std::fprintf(stderr, "no such log: %s\n", a.c_str());
            return 2;
        }
    }
    const bool keep = !data.empty();
    std::error_code ec;
    if (!keep) {
        char pattern[] = "/tmp/quarn-run-XXXXXX";
        if (!mkdtemp(pattern)) return 1;
        data = pattern;
    }
    if (logs.empty()) {
        const fs::path log = !writeLog.empty() ? writeLog : data / "generated" / "access.log";
        fs::create_directories(log.parent_path(), ec);
        // A month of a busy site (see SiteShape), or with --shape visits the older log of human
        // visits only (about 60,000 per million lines); search traffic of about 60,000 referrals
        // and 25,000 phrases per million lines.
        quarn::bench::LogMix mix;
        mix.laterSearchShare = 0.12;
        mix.phraseVariety = 30000;
        mix.displayShare = 0.03;
        // The keyword-exclusion report needs paid search traffic, with phrases met often enough
        // to be judged.
        if (!keywordOut.empty()) {
            mix.paidSearchShare = 0.5;
            mix.phraseVariety = 100;
        }
        // The click-abuse runs get paid search clicks and visitors who click one ad repeatedly,
        // planted in the visits' log, which also knows the logged-in users to list.
        if (!clickAbuseDir.empty() || !paidVisitors.empty()) {
            mix.paidSearchShare = 0.5;
            mix.repeatedClickers = 200;
            visitShape = true;
        }
        if (users.generateUsers > 0) {
            mix.authShare = 0.3;
            visitShape = true;
        }
        // Written by a child process, so that the generator's memory stays out of the peak.
        const pid_t child = fork();
        if (child == 0) {
            quarn::bench::LogGenerator generator(mix);
            const std::int64_t bytes = visitShape ? generator.WriteVisitLog(log.string(), lines)
                                                  : generator.WriteSiteLog(log.string(), lines);
            if (bytes < 0) _exit(1);
            if (users.generateUsers > 0 &&
                generator.WriteUsersFile(users.importFile.string(), users.generateUsers) < 0)
                _exit(1);
            _exit(0);
        }
        int status = 0;
        if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
            WEXITSTATUS(status) != 0)
            return 1;
        if (!writeLog.empty()) {
            if (!keep) fs::remove_all(data, ec);
            return 0;
        }
        logs.push_back(log);
    }

    ScriptedAnswers answers(true);
    quarn::SetMessageSink(&answers);
    ScriptedUi ui;
    int rc = 0;
    {
        quarn::CDaoViewDoc doc(data / "Quarn Data");
        doc.run.ui = &ui;
        doc.run.reportThreads = reportThreads;
        if (!doc.OnNewDocument()) {
            rc = 1;
        } else {
            if (projectType != 0) {
                const std::u16string name = u"bench" + std::u16string(1, char16_t(u'0' + projectType));
                if (!fs::exists(doc.ProjectFolderFor(name)))
                    doc.CreateProject(name, projectType, "www.example.com", "run benchmark", "");
                doc.SetProjectName(name);
                if (!doc.ReloadProject(2)) rc = 1;
            }
            // The engine runs at the end of each pass's scan: the scan's time is what lies
            // before it since the pass began (the first pass begins with Parse Log).
            quarn::ReportEngineFigures engine;
            double scanSeconds = 0;
            Clock::time_point passStart;
            quarn::ReportEngineObserverHook() = [&](const quarn::ReportEngineFigures& f, bool starting) {
                if (starting) {
                    scanSeconds += std::chrono::duration<double>(Clock::now() - passStart).count();
                    return;
                }
                engine.seconds += f.seconds;
                engine.tasks += f.tasks;
                engine.rows += f.rows;
                engine.visitorRecords += f.visitorRecords;
            };
            // Each part of every pass, its store writes counted apart.
            struct PhaseClock {
                double seconds = 0, writeSeconds = 0;
                Clock::time_point start;
                std::int64_t writesAtStart = 0;
                double residentAtEndMb = 0;          // the largest of the passes
                double cpuSeconds = 0, cpuStart = 0; // the scan thread's own time, less shaken by load
            };
            PhaseClock phases[3];
            quarn::ScanPhaseObserverHook() = [&phases](quarn::ScanPhase phase, bool starting) {
                PhaseClock& p = phases[static_cast<int>(phase)];
                if (starting) {
                    p.start = Clock::now();
                    p.writesAtStart = quarn::StoreWriteNanoseconds();
                    p.cpuStart = ThreadCpuSeconds();
                    return;
                }
                p.cpuSeconds += ThreadCpuSeconds() - p.cpuStart;
                p.seconds += std::chrono::duration<double>(Clock::now() - p.start).count();
                p.writeSeconds += (quarn::StoreWriteNanoseconds() - p.writesAtStart) / 1e9;
                p.residentAtEndMb = std::max(p.residentAtEndMb, ResidentMb());
            };
            std::string stepText;
            Clock::time_point stepStart;
            std::int64_t stepWritesAtStart = 0;
            std::optional<ResidentSampler> sampler;
            if (steps) sampler.emplace();
            const auto endStep = [&stepText, &stepStart, &stepWritesAtStart,
                                  &sampler](Clock::time_point now) {
                const double peak = sampler ? sampler->TakePeak() : 0.0;
                const double heap = sampler ? sampler->TakeHeapPeak() : 0.0;
                if (sampler) sampler->StepEnded();
                if (sampler) sampler->PrintHeapStats();
                if (!stepText.empty())
                    std::printf("step s=%.3f text=%s peak_mb=%.0f end_mb=%.0f heap_peak_mb=%.0f at=%.6f "
                                "writes_s=%.3f\n",
                                std::chrono::duration<double>(now - stepStart).count(), stepText.c_str(),
                                peak, ResidentMb(), heap,
                                std::chrono::duration<double>(stepStart.time_since_epoch()).count(),
                                (quarn::StoreWriteNanoseconds() - stepWritesAtStart) / 1e9);
                stepText.clear();
            };
            if (steps)
                quarn::ProgressTextObserverHook() = [&stepText, &stepStart, &stepWritesAtStart, &sampler,
                                                     &endStep](const std::string& text) {
                    const auto now = Clock::now();
                    endStep(now);
                    stepText = text;
                    stepStart = now;
                    stepWritesAtStart = quarn::StoreWriteNanoseconds();
                    if (sampler) sampler->StepStarted(text);
                };
            if (rc == 0) {
                const std::int64_t writesBefore = quarn::StoreWriteNanoseconds();
                const auto t0 = Clock::now();
                const int opened = doc.OpenLogFiles(logs);
                const auto t1 = Clock::now();
                passStart = t1;
                doc.ParseLog();
                const auto t2 = Clock::now();
                endStep(t2);
                quarn::ProgressTextObserverHook() = {}; // it refers to this scope's step clock
                const double run = std::chrono::duration<double>(t2 - t1).count();
                const double open = std::chrono::duration<double>(t1 - t0).count();
                const long long read = doc.run.recordsRead;
                std::printf("run logs=%d lines=%lld lines_per_s=%.0f wall_s=%.3f open_s=%.3f passes=%d "
                            "project_type=%d peak_rss_mb=%ld\n",
                            opened, read, run > 0 ? read / run : 0.0, run, open, doc.run.passCount,
                            projectType, PeakRssMb());
                std::printf("report_engine engine_s=%.3f scan_s=%.3f ratio=%.3f tasks=%d rows=%lld "
                            "visitor_records=%lld\n",
                            engine.seconds, scanSeconds, scanSeconds > 0 ? engine.seconds / scanSeconds : 0.0,
                            engine.tasks, static_cast<long long>(engine.rows),
                            static_cast<long long>(engine.visitorRecords));
                const double writes = (quarn::StoreWriteNanoseconds() - writesBefore) / 1e9;
                const auto& [reading, visitorPass, reportRun] = phases;
                const double other = run - reading.seconds - visitorPass.seconds - reportRun.seconds;
                std::printf("phases scan_s=%.3f visitor_pass_s=%.3f report_run_s=%.3f store_write_s=%.3f "
                            "other_s=%.3f peak_mb_per_million_lines=%.0f\n",
                            reading.seconds - reading.writeSeconds,
                            visitorPass.seconds - visitorPass.writeSeconds,
                            reportRun.seconds - reportRun.writeSeconds, writes,
                            other - (writes - reading.writeSeconds - visitorPass.writeSeconds -
                                     reportRun.writeSeconds),
                            read > 0 ? PeakRssMb() * 1e6 / static_cast<double>(read) : 0.0);
                std::printf(
                    "phases_cpu scan_thread_s=%.3f visitor_pass_thread_s=%.3f session_stage_thread_s=%.3f\n",
                    reading.cpuSeconds, visitorPass.cpuSeconds, quarn::SessionStageNanoseconds() / 1e9);
                // store_write_s is the writes' time on the threads that make them; this, the
                // store's writer thread's own.
                std::printf("store_writer thread_s=%.3f\n", quarn::storewriter::WriterNanoseconds() / 1e9);
                std::printf(
                    "resident after_scan_mb=%.1f after_visitor_pass_mb=%.1f after_report_run_mb=%.1f\n",
                    reading.residentAtEndMb, visitorPass.residentAtEndMb, reportRun.residentAtEndMb);
                if (opened == 0) rc = 1;
                if (rc == 0 && !keywordOut.empty()) rc = RunKeywordExclusion(doc, keywordOut);
            }
            if (rc == 0 && !paidVisitors.empty() &&
                !quarn::bench::RunClickAbuseEngine(doc, paidVisitors, conversionPage))
                rc = 1;
            if (rc == 0 && !exportDir.empty()) {
                doc.exportFolder = exportDir.u16string();
                const auto t3 = Clock::now();
                const quarn::HtmlExportResult e = doc.RunHtmlExport();
                const double wall = std::chrono::duration<double>(Clock::now() - t3).count();
                std::printf("export reports=%d pages=%d gifs=%d wall_s=%.3f\n", e.reports, e.pages, e.gifs,
                            wall);
                if (!e.error.empty()) rc = 1;
            }
            if (rc == 0 && !clickAbuseDir.empty() &&
                !quarn::bench::RunClickAbuseReport(doc, clickAbuseDir, clickAbuseReport))
                rc = 1;
            if (rc == 0 && users.Wanted()) rc = quarn::bench::RunUsersBench(doc, users);
        }
    }
    quarn::ReportEngineObserverHook() = {};
    quarn::ScanPhaseObserverHook() = {};
    quarn::ProgressTextObserverHook() = {};
    quarn::SetMessageSink(nullptr);
    if (!dumpFile.empty())
        std::ofstream(dumpFile) << quarn::test::DigestLines(quarn::test::DumpStores(data / "Quarn Data"));
    if (keep)
        std::printf("run data=%s\n", data.string().c_str());
    else
        fs::remove_all(data, ec);
    return rc;
}
