// The steps of a scan that later layers build, in two faces: the per-page referrer analysis of
// the visitor pass (ReferrerAnalysisHost) and the report run after it (ReportStepsHost). The scan
// is handed one ReportRunHost, which is both; each default does nothing, so a step not built yet
// is a stub.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "goals/GlobalFilter.h"
#include "scan/ScanFiles.h"
#include "store/LookupCaches.h"

namespace quarn {

class AuthUsersManager;
class ClickPathSession;
class CookieManager;
class SpiderCatalog;
class ZoneManager;
class EntryPage;
class GlobalReportsDefinition;
class JobHost;
struct SessionPageHit;

// The generators of the report run, in the order the run calls them.
enum class ReportGenerator {
    GenerateReport3,
    ReportHourlyActivity,
    CollectPaidClickVisits,
    GenerateReport6,
    GenerateReport7,
    GenerateReport8,
    GenerateReport10,
    GenerateReport11,
    ReportPerDay,
    ReportDayOfWeek,
    GenerateReport13,
    GenerateReport12,
    GenerateReport37,
    GenerateHttpStatusReport,
    GenerateReport36,
    GenerateReport40,
    GenerateClickPath,
    WriteLookupTables,
    BuildReturningUsers,
    ReportVisitorKinds,
    GenerateUniqueVisitors,
};

struct ReferrerCall {
    std::int32_t textId = -1; // the referrer text's id (class 0: the page id)
    std::string_view text;    // "-" without a referrer
    ClickPathSession* session = nullptr;
    std::int32_t visitor = 0;
    bool firstPage = false;
    SessionPageHit* pageHit = nullptr;
    std::int32_t pageIndex = 0;
    bool external = false;
    bool hasPaidClickRecords = false;
    // 1 when the session carries an identity cookie, 0 when not, -1 to ask the session.
    std::int8_t acceptsCookies = -1;
    // The session's search referral may be handed to it later, before the referrer reports;
    // pageHit is then the session's page hit numbered pageIndex (or a copy of it).
    bool searchReferralLater = false;
};

// What the report run of one pass works with, handed over before the first generator.
struct ReportRunValues {
    std::filesystem::path resultStore, projectFolder, textFolder;
    std::int32_t firstRecordTime = 0, lastRecordTime = -1;
    double aolRatio = 0;
    CookieManager* cookies = nullptr;
    AuthUsersManager* users = nullptr;
    SpiderCatalog* spiders = nullptr;
    const ZoneManager* zones = nullptr;
    const GlobalFilterList* filters = nullptr;
    JobHost* progress = nullptr;
    std::int32_t* sessionNumberBase = nullptr;
    std::int32_t watermarks[4] = {-1, -1, -1, -1}; // pages, queries, referrer pages, short referrers
    PageIdSet* pageIds = nullptr;
    bool clickPathOption = false;
    int projectType = 0;
    std::int32_t sessionTimeout = 1800;
    bool w3cLog = false;  // the scan read W3C records (taken from lines 30 to 400 of the pass)
    bool unicode = false; // the project's wide-text option: the text columns are widened
    std::string siteDomain = "xxx";
    bool subDomain = false;
};

// The referrer analysis of one pass, called by the visitor pass once per counted page (in
// session order, pages in order), then once at the end of the scan. A pass starts with
// SetupReferrerReports; FinishScan ends it before the first report step.
class ReferrerAnalysisHost {
  public:
    virtual ~ReferrerAnalysisHost() = default;

    virtual void SetupReferrerReports(const std::vector<ReferrerReportTask>& tasks, EntryPage& root,
                                      const std::filesystem::path& clickPathStore) {}
    virtual void SetCurrentPageText(std::string_view text, std::int32_t pageId) {}
    virtual void SetVisitorNumber(std::int32_t visitor) {}
    // A page that is not its session's first and has no outside referrer notes nothing the
    // session's first page did not: the scan leaves such pages out.
    virtual void AnalyseReferrer(const ReferrerCall& call) {}
    // After AnalyseReferrer: the search engine the referrer went to ("" none) and the key text.
    virtual std::string_view EngineHostText() const { return {}; }
    virtual std::string_view CurrentKeyText() const { return {}; }
    // The scan's user manager, for the referrer statistics and the report run.
    virtual void SetUserManager(AuthUsersManager& users) {}
    // The referrer reports are computed here, before the report run.
    virtual void FinishScan(JobHost& progress) {}
    // Before FinishScan: the files the referrer reports commit beside the run (their visitor
    // records) may go on past it, until JoinReferrerWrites, which the report run's end calls: it
    // waits for them and tells their failures.
    virtual void JoinReferrerWritesLater() {}
    virtual void JoinReferrerWrites() {}
};

// A generator the report run will call, with its definition (null for the steps without one).
struct PlannedReport {
    ReportGenerator generator;
    int reportId = 0;
    const GlobalReportsDefinition* definition = nullptr;
};

// The report run of one pass, after FinishScan.
class ReportStepsHost {
  public:
    virtual ~ReportStepsHost() = default;

    // Numbers the paid sessions by browser text (only when the scan met paid clicks); comes
    // before BeginReports, which runs it once the run exists.
    virtual void NumberSessionsByKey(const std::filesystem::path& clickPathStore, std::int32_t first,
                                     std::int32_t last, EntryPage& root) {}
    // Before the referrer reports of the pass (FinishScan), when the run is asked to start
    // beside them: the gated generators the run will call, so that the host may start the work
    // that reads nothing those reports change. NumberSessionsByKey and BeginReports follow.
    virtual void StartReportsAhead(const ReportRunValues& values, const std::vector<PlannedReport>& reports,
                                   EntryPage& root) {}
    // The run ends by an error before its last step: work started ahead of its turn stops
    // before the sessions it reads go.
    virtual void StopReportsAhead() {}
    // After BeginReports: the gated generators the run will call, in their order, so that the
    // host may compute some ahead of their turn (the list StartReportsAhead was given, if called).
    virtual void PlanReports(const std::vector<PlannedReport>& reports) {}
    // After PlanReports, when the run writes the page history: the day WritePagesInbounds and
    // WritePagesOutbounds will be called with, so that the host may write them ahead.
    virtual void PlanPageHistory(std::int32_t day) {}
    // Before the first generator of the pass; false leaves the generators out (they report why).
    virtual bool BeginReports(const ReportRunValues& values) { return true; }
    virtual void Generate(ReportGenerator generator, const GlobalReportsDefinition* definition,
                          EntryPage& root) {}
    virtual void LoadClickPathCookies(EntryPage& root) {}
    // After the click path, when the unique-visitors report follows: its counts may be taken
    // now, before the page history, whose files written ahead are still finishing.
    virtual void PrepareUniqueVisitors() {}
    virtual void WritePagesInbounds(std::int32_t day) {}
    virtual void WritePagesOutbounds(std::int32_t day) {}
    virtual void UpdateDateRanges(std::int32_t first, std::int32_t last) {}
    virtual void WriteUnclosedSessions(std::int32_t last, std::int32_t window) {}
    // The end of the report run: the closing totals of both stores.
    virtual void CloseReports() {}
};

// What the scan is handed: both faces of one pass.
class ReportRunHost : public ReferrerAnalysisHost, public ReportStepsHost {};

} // namespace quarn
