// The whole log scan of a generated NCSA log (5 goals, 3 global filters) up to the report
// generators, which are stubs here. Usage: scan_bench [LINES] [DAYS] [nogoals|random]...: the log is
// written as visits (about 60,000 per million lines) spread over DAYS days (20 by default);
// "random" writes the older shape instead, an independent client for every line, where almost every
// line starts a session; "site" writes the month of a busy site that run_bench measures (crawlers,
// hidden robots, paid clicks; 30 days unless DAYS is given). Prints one "NAME key=value ..." line per figure.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include "LogGenerator.h"
#include "config/SpiderCollections.h"
#include "goals/ActionClasses.h"
#include "scan/LogScanThread.h"
#include "scan/ReportRunHost.h"
#include "scan/ScanDocument.h"
#include "scan/ScanPassState.h"
#include "scan/ScanProgress.h"
#include "scan/ScanTables.h"
#include "scan/SessionContext.h"
#include "scan/input/DataLog.h"
#include "util/FileTypeClassifier.h"
#include "visitors/CookieManager.h"

using Clock = std::chrono::steady_clock;
using namespace quarn;
namespace fs = std::filesystem;

namespace {

long StatusKb(const char* field) {
    std::FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return 0;
    char line[256];
    long kb = 0;
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, field, std::strlen(field)) == 0) kb = std::atol(line + std::strlen(field));
    std::fclose(f);
    return kb;
}

class BenchDocument : public ScanDocument {
  public:
    explicit BenchDocument(fs::path folder) : folder_(std::move(folder)) {
        fs::create_directories(folder_ / "results");
        cookies_ = std::make_unique<CookieManager>("example.com", folder_, "uid", "", 1, "");
        goals_.push_back(std::make_unique<ActionVisitPage>("/shop/cart.html", 1));
        goals_.push_back(std::make_unique<ActionVisitPage>("/index.html", 2));
        goals_.push_back(std::make_unique<ActionVisitDirectory>("/shop/", 3));
        goals_.push_back(std::make_unique<ActionVisitDirectory>("/files/", 4));
        goals_.push_back(std::make_unique<ActionVisitPage>("/contact.html", 5));
        GlobalFilter notFound;
        notFound.type = 8;
        notFound.status = true;
        notFound.target_str1 = "404";
        GlobalFilter hours;
        hours.type = 11;
        hours.target_long1 = 0;
        hours.target_long2 = 24;
        GlobalFilter agent;
        agent.type = 12;
        agent.status = true;
        agent.target_str1 = "curl";
        filters_ = {notFound, hours, agent};
    }
    void Add(const fs::path& log) { files_.push_back(u"1-" + log.u16string()); }
    bool OpenFirst() {
        const fs::path p(files_.front().substr(2));
        reader_ = std::make_unique<DataLog>(p, LogReaderSettings{});
        int order = 1;
        return reader_->DetectLogFormat(order, 1);
    }

    std::vector<std::u16string> LogFiles() const override { return files_; }
    void RemoveLogFile(const std::u16string& e) override { std::erase(files_, e); }
    void MoveLogFileToFront(const std::u16string&) override {}
    void ClearLogFiles() override { files_.clear(); }
    void SetNextLogFile(const fs::path&) override {}
    std::uint64_t TotalRunSize() const override { return reader_ ? reader_->FileSize() : 1; }
    DataLog* Reader() override { return reader_.get(); }
    void ReplaceReader(std::unique_ptr<DataLog> r) override { reader_ = std::move(r); }
    LogReaderSettings ReaderSettings() const override { return {}; }
    int CumulativeMode() const override { return 0; }
    fs::path RunStorePath() const override { return folder_ / "results" / "bench.db"; }
    fs::path CumulativeStorePath() const override { return {}; }
    fs::path ProjectFolder() const override { return folder_; }
    fs::path ResultFolder() const override { return folder_ / "results"; }
    fs::path DataFolder() const override { return folder_; }
    std::uint16_t PeriodMonth() const override { return kNoPeriodMonth; }
    std::uint16_t LastPeriodMonth() const override { return kNoPeriodMonth; }
    std::int32_t FirstProcessedTime() const override { return 0; }
    std::int32_t LastProcessedTime() const override { return 0; }
    DateConflictChoices& DateConflicts() override { return choices_; }
    bool CheckNewLogAgainstDateRange(const fs::path&, std::int32_t, bool) override { return true; }
    void WriteRepInfo(std::int32_t, std::int32_t) override {}
    bool AlphanumericCookie() const override { return false; }
    int DiscardQueries() const override { return 1; }
    bool ClickPathOn() const override { return false; }
    std::int32_t SessionTimeout() const override { return 1800; }
    bool SeveralServers() const override { return false; }
    void FillSessionSettings(SessionSettings& s) const override { s.siteDomain = "example.com"; }
    std::int32_t ContinuationStart() const override { return 0; }
    std::int32_t ContinuationWindow() const override { return 1800; }
    bool TraceOn() const override { return false; }
    fs::path TracePath() const override { return {}; }
    std::uint64_t AvailablePhysicalMemory() override { return std::uint64_t(1) << 40; }
    const GlobalFilterList& GlobalFilters() const override { return filters_; }
    bool FilterOr() const override { return false; }
    int FilterScope() const override { return 0; }
    bool withGoals = true;
    std::vector<const Action*> ReportGoals() const override {
        std::vector<const Action*> out;
        if (!withGoals) return out;
        for (const auto& g : goals_)
            out.push_back(g.get());
        return out;
    }
    const ReportDefinitionMap& ReportDefinitions() const override { return definitions_; }
    bool InternalSearchHasLocation() const override { return false; }
    const SpiderCollections& Spiders() const override { return spiders_; }
    void ResetSearchEngineCounters() override {}
    CookieManager* Cookies() override { return cookies_.get(); }
    const CountryManager* Countries() const override { return nullptr; }
    const ZoneManager* CustomZones() const override { return nullptr; }
    const ZoneManager* PredefZones() const override { return nullptr; }
    const CountryGroupMap& CountryGroups() const override { return groups_; }
    const GeoIpDatabases* GeoIp() const override { return nullptr; }
    void ClearPageHistory() override {}
    void ClearPageIds() override {}
    void ClearPerScanLists() override {}
    void Clear404Pages() override {}
    void SetScanAborted(bool a) override { aborted = a; }

    bool aborted = false;

  private:
    fs::path folder_;
    std::vector<std::u16string> files_;
    std::unique_ptr<DataLog> reader_;
    std::unique_ptr<CookieManager> cookies_;
    std::vector<std::unique_ptr<Action>> goals_;
    GlobalFilterList filters_;
    ReportDefinitionMap definitions_;
    SpiderCollections spiders_;
    CountryGroupMap groups_;
    DateConflictChoices choices_;
};

// Notes when the reading ends (the first status text after the reading ones) so that the
// figures split into reading and the visitor pass with the report run.
class QuietHost : public JobHost {
  public:
    void SetProgressText(const std::string& text) override {
        if (!readingEnded && text.rfind(kReadingLogFileText, 0) != 0) readingEnded = Clock::now();
    }
    std::optional<Clock::time_point> readingEnded;
    void DisableCancelButton() override {}
    void Finished() override {}
};

class CountingReports : public ReportRunHost {
  public:
    void Generate(ReportGenerator g, const GlobalReportsDefinition*, EntryPage& root) override {
        if (!firstReport) firstReport = Clock::now();
        if (g == ReportGenerator::ReportHourlyActivity) sessions = root.GetLastEntryIndex() + 1;
    }
    std::optional<Clock::time_point> firstReport;
    std::int32_t sessions = 0;
};

} // namespace

int main(int argc, char** argv) {
    const std::int64_t lines = argc > 1 ? std::atoll(argv[1]) : 1000000;
    const fs::path folder = fs::temp_directory_path() / ("quarn_scan_bench_" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const fs::path log = folder / "access.log";
    bench::LogGenerator generator;
    const std::int64_t days = argc > 2 ? std::max(1LL, std::atoll(argv[2])) : 20;
    bool withGoals = true, randomClients = false, site = false;
    for (int i = 3; i < argc; ++i) {
        if (std::strcmp(argv[i], "nogoals") == 0) withGoals = false;
        if (std::strcmp(argv[i], "random") == 0) randomClients = true;
        if (std::strcmp(argv[i], "site") == 0) site = true;
    }
    std::int64_t bytes = 0;
    if (site) {
        bench::SiteShape shape;
        if (argc > 2) shape.days = static_cast<int>(days);
        bytes = generator.WriteSiteLog(log.string(), lines, shape);
    } else if (!randomClients) {
        bytes = generator.WriteVisitLog(log.string(), lines, days * 86400);
    } else if (days == 20) {
        bytes = generator.WriteLog(log.string(), false, lines);
    } else {
        std::FILE* f = std::fopen(log.c_str(), "wb");
        std::string line;
        for (std::int64_t i = 0; f && i < lines; ++i) {
            generator.NcsaLine(line, i * 86400 * days / lines);
            line += '\n';
            bytes += static_cast<std::int64_t>(std::fwrite(line.data(), 1, line.size(), f));
        }
        if (f) std::fclose(f);
    }
    if (bytes < 0) {
        std::fprintf(stderr, "the log could not be written\n");
        return 1;
    }
    for (const char* ext : {"html", "htm", "php"})
        TheFileTypeClassifier().AddFileType(ext, "PAGE");
    for (const char* ext : {"gif", "png", "jpg", "css", "js", "ico"})
        TheFileTypeClassifier().AddFileType(ext, "RESOURCE");
    for (const char* ext : {"pdf", "zip", "exe"})
        TheFileTypeClassifier().AddFileType(ext, "FILE");

    const long rssBefore = StatusKb("VmRSS:");
    double seconds = 0, readSeconds = 0, visitorSeconds = 0;
    std::int32_t sessions = 0;
    bool aborted = false;
    {
        BenchDocument doc(folder);
        doc.Add(log);
        doc.withGoals = withGoals;
        if (!doc.OpenFirst()) {
            std::fprintf(stderr, "the generated log was not recognised\n");
            return 1;
        }
        QuietHost host;
        CountingReports reports;
        const auto start = Clock::now();
        RunLogScan(doc, host, reports);
        const auto end = Clock::now();
        seconds = std::chrono::duration<double>(end - start).count();
        const auto readEnd = host.readingEnded.value_or(end);
        const auto reportStart = reports.firstReport.value_or(end);
        readSeconds = std::chrono::duration<double>(readEnd - start).count();
        visitorSeconds = std::chrono::duration<double>(reportStart - readEnd).count();
        sessions = reports.sessions;
        aborted = doc.aborted;
    }
    const long peakKb = StatusKb("VmHWM:");
    const double peakMb = peakKb / 1024.0;
    const std::int64_t read = TheScanValues().linesRead;
    std::printf(
        "scan shape=%s days=%lld lines=%lld bytes=%lld sessions=%d stored=%lld aborted=%d lines_per_s=%.0f "
        "seconds=%.2f\n",
        site            ? "site"
        : randomClients ? "random"
                        : "visits",
        static_cast<long long>(days), static_cast<long long>(read), static_cast<long long>(bytes), sessions,
        static_cast<long long>(TheScanValues().recordsStored), aborted ? 1 : 0, read / seconds, seconds);
    std::printf("scan_phases read_s=%.2f visitor_pass_s=%.2f reports_and_end_s=%.2f\n", readSeconds,
                visitorSeconds, seconds - readSeconds - visitorSeconds);
    std::printf("scan_memory peak_mb=%.1f before_mb=%.1f mb_per_million_lines=%.1f\n", peakMb,
                rssBefore / 1024.0, read > 0 ? (peakKb - rssBefore) / 1024.0 * 1e6 / read : 0.0);
    std::error_code ec;
    fs::remove_all(folder, ec);
    return 0;
}
