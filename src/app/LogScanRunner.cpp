#include "app/LogScanRunner.h"

#include <algorithm>
#include <cstdio>

#include "app/CDaoViewDoc.h"
#include "app/DocumentReferrers.h"
#include "reports/GlobalReportsHost.h"
#include "reports/PageReportsRun.h"
#include "reports/VisitorReportsRun.h"
#include "scan/LogScanThread.h"
#include "scan/ScanPassState.h"
#include "scan/ScanProgress.h"
#include "scan/SessionContext.h"
#include "util/SiteContext.h"

namespace quarn {

namespace {

class DocumentForScan final : public ScanDocument {
  public:
    DocumentForScan(CDaoViewDoc& doc, const ScanPassPlan& plan) : doc_(doc), plan_(plan) {}

    std::vector<std::u16string> LogFiles() const override {
        return {doc_.logFiles.begin(), doc_.logFiles.end()};
    }
    void RemoveLogFile(const std::u16string& entry) override {
        auto it = std::find(doc_.logFiles.begin(), doc_.logFiles.end(), entry);
        if (it != doc_.logFiles.end()) doc_.logFiles.erase(it);
    }
    void MoveLogFileToFront(const std::u16string& entry) override { doc_.MoveLogFileToFront(entry); }
    void ClearLogFiles() override { doc_.logFiles.clear(); }
    void SetNextLogFile(const std::filesystem::path& path) override { doc_.run.nextLogFile = path; }
    std::uint64_t TotalRunSize() const override {
        return static_cast<std::uint64_t>(std::max<int64_t>(0, doc_.totalRunSize));
    }

    DataLog* Reader() override { return doc_.CurrentReader(); }
    void ReplaceReader(std::unique_ptr<DataLog> reader) override {
        doc_.SetCurrentLogReader(std::move(reader));
    }
    LogReaderSettings ReaderSettings() const override { return doc_.ReaderSettings(); }

    int CumulativeMode() const override { return doc_.GetCumulativeMode(); }
    std::filesystem::path RunStorePath() const override { return plan_.runStore; }
    std::filesystem::path CumulativeStorePath() const override { return doc_.cumulativeStorePath; }
    std::filesystem::path ProjectFolder() const override { return doc_.GetProjectFolder(); }
    // The folder the scan may delete in: it must hold the run store, which a monthly project
    // keeps in the project folder above its "Months" folder.
    std::filesystem::path ResultFolder() const override {
        return doc_.GetCumulativeMode() == 1 ? doc_.WorkFileFolder() : doc_.ResultOrProjectFolder();
    }
    std::filesystem::path DataFolder() const override { return doc_.GetDataFolder(); }
    std::uint16_t PeriodMonth() const override { return plan_.periodMonth; }
    std::uint16_t LastPeriodMonth() const override { return doc_.run.lastPeriodMonth; }
    std::int32_t FirstProcessedTime() const override { return doc_.storedFirstTime; }
    std::int32_t LastProcessedTime() const override { return doc_.storedLastTime; }
    DateConflictChoices& DateConflicts() override { return TheDateConflictChoices(); }
    bool CheckNewLogAgainstDateRange(const std::filesystem::path& store, std::int32_t first,
                                     bool accept) override {
        std::string text;
        return doc_.CheckNewLogAgainstDateRange(store, first, text, accept);
    }
    void WriteRepInfo(std::int32_t first, std::int32_t last) override { doc_.WriteRepInfo(first, last); }
    bool AlphanumericCookie() const override { return doc_.project.general.alphanumCookie; }
    int DiscardQueries() const override { return doc_.project.general.discardQueries; }
    bool ClickPathOn() const override { return doc_.project.general.clickPath; }
    std::int32_t SessionTimeout() const override { return doc_.Settings().visitTimeOut; }
    bool SeveralServers() const override { return doc_.run.severalServers; }
    void FillSessionSettings(SessionSettings& s) const override {
        const ProjectSettings& g = doc_.project.general;
        s.siteDomain = CurrentSite().siteDomain;
        s.siteDefaultPage = CurrentSite().siteDefaultPage;
        s.subDomain = g.subDomain;
        s.virtualHosts = doc_.project.virtualHosts;
        s.internalSearch = doc_.project.internalSearchEngine;
        s.trackExitClicks = !g.trackingFile.empty();
        s.trackingFile = g.trackingFile;
        s.queryPolicy = g.discardQueries;
        s.queryLists = doc_.project.queryLists;
        s.engines = doc_.GetSearchEngines();
        s.markedReferrers = doc_.run.goals.markedReferrers;
        s.otherSources = doc_.project.otherPpcSources;
        s.paidTag = doc_.run.filters.networkContent;
        s.unicode = g.unicode;
        s.osGoal = doc_.run.goals.osGoal;
        s.specCookMode = g.specCookMode;
    }
    void RecordStored(const DataLog& reader) override {
        if (const RecordObserver& observer = RecordObserverHook()) observer(reader, plan_);
    }
    std::int32_t ContinuationStart() const override { return doc_.run.continuationStart; }
    const std::unordered_map<std::string, std::int32_t>* ContinuationLastHitTimes() const override {
        return &doc_.run.continuation;
    }
    std::int32_t ContinuationWindow() const override { return doc_.run.continuationWindow; }
    bool TraceOn() const override { return !doc_.TraceFilePath().empty(); }
    std::filesystem::path TracePath() const override { return doc_.TraceFilePath(); }
    std::uint64_t AvailablePhysicalMemory() override { return doc_.AvailablePhysicalMemory(); }

    const GlobalFilterList& GlobalFilters() const override { return doc_.run.filters.globalFilters; }
    bool FilterOr() const override { return doc_.project.general.filterOr; }
    int FilterScope() const override { return doc_.project.general.filterScope; }
    std::vector<const Action*> ReportGoals() const override {
        std::vector<const Action*> goals;
        for (const ActionDef& d : doc_.run.goals.goals)
            if (d.evaluator && !d.deleted) goals.push_back(d.evaluator.get());
        return goals;
    }
    const ReportDefinitionMap& ReportDefinitions() const override { return doc_.project.reportDefinitions; }
    bool InternalSearchHasLocation() const override {
        return !doc_.project.internalSearchEngine.location.empty();
    }
    const SpiderCollections& Spiders() const override { return doc_.Config().spiders; }
    void ResetSearchEngineCounters() override { doc_.ResetSearchEngineCounters(); }

    CookieManager* Cookies() override { return doc_.run.cookies.get(); }
    const CountryManager* Countries() const override { return &doc_.run.countries; }
    const ZoneManager* CustomZones() const override { return doc_.run.customZones.get(); }
    const ZoneManager* PredefZones() const override { return doc_.run.predefZones.get(); }
    const CountryGroupMap& CountryGroups() const override { return doc_.Config().countryGroups; }
    const GeoIpDatabases* GeoIp() const override { return &doc_.run.geoIp; }
    Error404Manager* Errors404() override { return &doc_.run.errors404; }

    PageIdSet* PageIds() override { return &doc_.run.pageIds; }

    // The page history lives with the report run's page reports, which start each pass afresh.
    void ClearPageHistory() override {}
    void ClearPageIds() override { doc_.run.pageIds.clear(); }
    void ClearPerScanLists() override {}
    // The external 404 hits of the previous scan must not reach this one's report 12.
    void Clear404Pages() override { Scan404PageMap().clear(); }
    void SetScanAborted(bool aborted) override { doc_.scanAborted = aborted; }

  private:
    CDaoViewDoc& doc_;
    ScanPassPlan plan_;
};

// The job host of a headless pass: no window; the progress texts go only to a benchmark's observer.
class HeadlessHost final : public JobHost {
  public:
    void SetProgressText(const std::string& text) override {
        if (const ProgressTextObserver& observer = ProgressTextObserverHook()) observer(text);
    }
    void DisableCancelButton() override {}
    void Finished() override {}
};

class LogScanRunner final : public ScanPassRunner {
  public:
    ScanPassOutcome RunPass(CDaoViewDoc& doc, const ScanPassPlan& plan) override {
        return RunScanPass(doc, plan, [](ScanDocument& document, ReportRunHost& reports) {
            HeadlessHost host;
            RunLogScan(document, host, reports);
        });
    }
};

} // namespace

std::unique_ptr<ScanDocument> MakeScanDocument(CDaoViewDoc& doc, const ScanPassPlan& plan) {
    return std::make_unique<DocumentForScan>(doc, plan);
}

ScanPassOutcome RunScanPass(CDaoViewDoc& doc, const ScanPassPlan& plan, const ScanPassBody& scan) {
    ScanPassState& state = TheScanPassState();
    if (plan.passIndex == 0) state = ScanPassState{};
    state.moreFiles = false;
    state.periodEnded = false;
    doc.scanAborted = false;
    DocumentForScan document(doc, plan);
    DocumentReferrers referrerDocument(doc, plan);
    const std::unique_ptr<ScanReferrerHost> referrers = MakeScanReferrerHost(doc, referrerDocument);
    // The standard generators of every pass, with the document's own 404 store for report 13.
    GlobalReportsHost reports(referrers.get(), [&doc](ReportRunSetup setup) {
        setup.reportThreads = doc.run.reportThreads;
        auto run = std::make_unique<GlobalReports>(std::move(setup));
        InstallVisitorReports(*run);
        PageReportsContext context;
        context.errors404 = &doc.run.errors404;
        InstallPageReports(*run, context);
        return run;
    });
    scan(document, reports);
    doc.run.referrers = referrers->Manager();
    ScanPassOutcome outcome;
    outcome.aborted = doc.scanAborted;
    outcome.moreFilesRemain = state.moreFiles;
    outcome.periodEnded = state.periodEnded;
    outcome.recordsRead = TheScanValues().recordsStored;
    if (state.periodEnded && plan.periodMonth != kNoPeriodMonth) {
        // The pushed-back record is of a later month; a month without records gives an empty
        // pass and the next one goes on.
        outcome.nextPeriodMonth = static_cast<std::uint16_t>((plan.periodMonth + 1) % 12);
        outcome.nextPeriodYear = plan.periodYear + (plan.periodMonth == 11 ? 1 : 0);
    }
    return outcome;
}

std::unique_ptr<ScanPassRunner> MakeLogScanRunner() { return std::make_unique<LogScanRunner>(); }

} // namespace quarn
