// A document and a report host for whole scans in tests: log files in a temporary project, an
// injected memory figure, and a record of what the scan asked of the later steps.
#pragma once

#include <zlib.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "TempDir.h"
#include "config/SpiderCollections.h"
#include "scan/ClickPathSession.h"
#include "scan/LogScanThread.h"
#include "scan/ReportRunHost.h"
#include "scan/ScanDocument.h"
#include "scan/ScanPassState.h"
#include "scan/ScanProgress.h"
#include "scan/ScanTables.h"
#include "scan/SessionContext.h"
#include "scan/input/DataLog.h"
#include "visitors/AuthUsersManager.h"
#include "visitors/CookieManager.h"

namespace quarn::test {

inline void WriteLines(const std::filesystem::path& path, const std::vector<std::string>& lines) {
    std::ofstream out(path, std::ios::binary);
    for (const auto& l : lines)
        out << l << '\n';
}

inline void WriteGzipLines(const std::filesystem::path& path, const std::vector<std::string>& lines) {
    gzFile f = gzopen(path.c_str(), "wb9");
    for (const auto& l : lines) {
        gzwrite(f, l.data(), static_cast<unsigned>(l.size()));
        gzputc(f, '\n');
    }
    gzclose(f);
}

class FakeScanDocument : public ScanDocument {
  public:
    // The project "shop.db" (a name holding ".db") with its result folder.
    FakeScanDocument() {
        project_ = dir_.path() / "shop.db";
        std::filesystem::create_directories(project_ / "results");
        std::filesystem::create_directories(dir_.path() / "data");
        cookies_ = std::make_unique<CookieManager>("example.com", dir_.path() / "data", "uid", "", 1, "");
    }

    std::filesystem::path Folder() const { return dir_.path(); }
    // Adds a log file to the list ("<code>-<path>").
    void AddLog(const std::filesystem::path& path, int code = 1) {
        files_.push_back(Utf(std::to_string(code) + "-" + path.string()));
    }
    // What the document does before each pass: a reader on the first file of the list.
    bool OpenFirst() {
        if (files_.empty()) return false;
        const std::string entry(files_.front().begin(), files_.front().end());
        const std::string path = entry.substr(entry.find('-') + 1);
        reader_ = std::make_unique<DataLog>(std::filesystem::path(path), ReaderSettings());
        int order = std::stoi(entry.substr(0, entry.find('-')));
        return reader_->DetectLogFormat(order, order);
    }

    std::vector<std::u16string> LogFiles() const override { return files_; }
    void RemoveLogFile(const std::u16string& e) override {
        files_.erase(std::remove(files_.begin(), files_.end(), e), files_.end());
    }
    void MoveLogFileToFront(const std::u16string& e) override {
        RemoveLogFile(e);
        files_.insert(files_.begin(), e);
    }
    void ClearLogFiles() override { files_.clear(); }
    void SetNextLogFile(const std::filesystem::path& p) override { nextLogFile = p; }
    std::uint64_t TotalRunSize() const override {
        std::uint64_t total = 0;
        for (const auto& e : files_) {
            const std::string s(e.begin(), e.end());
            try {
                DataLog probe(std::filesystem::path(s.substr(s.find('-') + 1)), LogReaderSettings{}, 0, true);
                total += static_cast<std::uint64_t>(probe.FileSize());
            } catch (const std::exception&) {
            }
        }
        return total;
    }
    DataLog* Reader() override { return reader_.get(); }
    void ReplaceReader(std::unique_ptr<DataLog> r) override { reader_ = std::move(r); }
    LogReaderSettings ReaderSettings() const override {
        LogReaderSettings settings;
        settings.scanQuestions = &questions;
        return settings;
    }
    int CumulativeMode() const override { return mode; }
    std::filesystem::path RunStorePath() const override { return project_ / "results" / "shop.db"; }
    std::filesystem::path CumulativeStorePath() const override {
        return project_ / "results" / "YearlCumul.db";
    }
    std::filesystem::path ProjectFolder() const override { return project_; }
    std::filesystem::path ResultFolder() const override { return project_ / "results"; }
    std::filesystem::path DataFolder() const override { return dir_.path() / "data"; }
    std::uint16_t PeriodMonth() const override { return periodMonth; }
    std::uint16_t LastPeriodMonth() const override { return lastPeriodMonth; }
    std::int32_t FirstProcessedTime() const override { return 0; }
    std::int32_t LastProcessedTime() const override { return 0; }
    DateConflictChoices& DateConflicts() override { return choices_; }
    bool CheckNewLogAgainstDateRange(const std::filesystem::path&, std::int32_t, bool) override {
        return true;
    }
    void WriteRepInfo(std::int32_t first, std::int32_t last) override { repInfo = {first, last}; }
    bool AlphanumericCookie() const override { return true; }
    int DiscardQueries() const override { return 1; }
    bool ClickPathOn() const override { return false; }
    std::int32_t SessionTimeout() const override { return 1800; }
    bool SeveralServers() const override { return false; }
    void FillSessionSettings(SessionSettings& s) const override { s.siteDomain = "example.com"; }
    std::int32_t ContinuationStart() const override { return 0; }
    std::int32_t ContinuationWindow() const override { return 1800; }
    bool TraceOn() const override { return !tracePath.empty(); }
    std::filesystem::path TracePath() const override { return tracePath; }
    std::uint64_t AvailablePhysicalMemory() override { return memory; }
    const GlobalFilterList& GlobalFilters() const override { return filters; }
    bool FilterOr() const override { return filterOr; }
    int FilterScope() const override { return 0; }
    std::vector<const Action*> ReportGoals() const override { return {}; }
    const ReportDefinitionMap& ReportDefinitions() const override { return definitions; }
    bool InternalSearchHasLocation() const override { return false; }
    const SpiderCollections& Spiders() const override { return spiders; }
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

    static std::u16string Utf(const std::string& s) { return std::u16string(s.begin(), s.end()); }

    int mode = 0;
    std::uint16_t periodMonth = kNoPeriodMonth;
    std::uint16_t lastPeriodMonth = kNoPeriodMonth;
    std::uint64_t memory = std::uint64_t(1) << 40;
    GlobalFilterList filters;
    bool filterOr = false;
    ReportDefinitionMap definitions;
    SpiderCollections spiders;
    bool aborted = false;
    std::filesystem::path nextLogFile;
    std::filesystem::path tracePath;
    mutable ScanQuestionState questions;
    std::pair<std::int32_t, std::int32_t> repInfo{-1, -1};

  private:
    TempDir dir_;
    std::filesystem::path project_;
    std::vector<std::u16string> files_;
    std::unique_ptr<DataLog> reader_;
    std::unique_ptr<CookieManager> cookies_;
    DateConflictChoices choices_;
    CountryGroupMap groups_;
};

// What a session looked like when the report run started.
struct SessionView {
    std::string address, user, cookie, entryPage;
    int hits = 0;
    bool spider = false;
    bool returningInScan = false;
    int nextOfAddress = -1;
};

class RecordingReports : public ReportRunHost {
  public:
    void SetUserManager(AuthUsersManager& users) override { scanUsers = users.ScanUsers(); }
    void Generate(ReportGenerator g, const GlobalReportsDefinition*, EntryPage& root) override {
        generators.push_back(g);
        if (g == ReportGenerator::GenerateUniqueVisitors) closing.push_back("unique visitors");
        if (g != ReportGenerator::ReportHourlyActivity) return;
        for (std::int32_t i = 0; i <= root.GetLastEntryIndex(); ++i) {
            ClickPathSession& s = *root.GetEntryAt(i)->GetSession();
            sessions.push_back({std::string(s.ClientAddress()), std::string(s.UserName()),
                                std::string(s.IdentityCookie()), std::string(s.EntryPageText()), s.hitCount,
                                s.spider, s.returningInScan, s.nextSessionOfAddress});
            if (onSession) onSession(s);
        }
    }
    void AnalyseReferrer(const ReferrerCall& call) override { ++referrerCalls; }
    void StartReportsAhead(const ReportRunValues&, const std::vector<PlannedReport>& reports,
                           EntryPage&) override {
        calls.push_back("start ahead");
        for (const PlannedReport& r : reports)
            plannedAhead.push_back(r.generator);
    }
    void FinishScan(JobHost&) override { calls.push_back("referrer reports"); }
    bool BeginReports(const ReportRunValues&) override {
        calls.push_back("begin");
        return true;
    }
    void LoadClickPathCookies(EntryPage&) override { closing.push_back("cookies"); }
    void PrepareUniqueVisitors() override { closing.push_back("unique visitors counted"); }
    void WritePagesInbounds(std::int32_t) override { closing.push_back("inbound history"); }
    void WritePagesOutbounds(std::int32_t) override { closing.push_back("outbound history"); }
    void CloseReports() override { closed = true; }

    std::vector<ReportGenerator> generators;
    std::vector<std::string> closing; // the steps after the click path, in their order
    std::vector<ReportGenerator> plannedAhead;
    std::vector<std::string> calls; // the run's phases in their order
    std::vector<SessionView> sessions;
    std::function<void(ClickPathSession&)> onSession;
    AuthUsersManager::UserMap scanUsers;
    int referrerCalls = 0;
    bool closed = false;
};

class RecordingHost : public JobHost {
  public:
    void SetPercentage(int p) override {
        JobHost::SetPercentage(p);
        maxPercentage = std::max(maxPercentage, p);
    }
    void SetProgressText(const std::string& t) override { texts.push_back(t); }
    void DisableCancelButton() override { cancelDisabled = true; }
    void Finished() override { ++finished; }
    int maxPercentage = 0;
    std::vector<std::string> texts;
    bool cancelDisabled = false;
    int finished = 0;
};

} // namespace quarn::test
