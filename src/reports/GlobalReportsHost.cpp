#include "reports/GlobalReportsHost.h"

#include <functional>
#include <future>
#include <system_error>

#include "reports/BrowserNumbering.h"
#include "reports/ClickPathPaidSessions.h"
#include "reports/PaidClickVisits.h"

#include "config/GlobalReportsDefinition.h"
#include "platform/Messages.h"
#include "reports/AheadTasks.h"
#include "reports/PageReportsRun.h"
#include "reports/VisitorReportsRun.h"
#include "scan/ScanTables.h"
#include "store/StoreWriter.h"

namespace quarn {

ReportRunSetup SetupFromRunValues(const ReportRunValues& v) {
    ReportRunSetup s;
    s.resultStore = v.resultStore;
    s.projectFolder = v.projectFolder;
    if (v.projectType == 2) s.cumulativeRefs = v.projectFolder / "YearlCumul_clPathRefs";
    s.firstRecordTime = v.firstRecordTime;
    s.lastRecordTime = v.lastRecordTime;
    s.aolRatio = v.aolRatio;
    s.cookies = v.cookies;
    s.users = v.users;
    s.spiders = v.spiders;
    s.zones = v.zones;
    s.filters = v.filters;
    s.progress = v.progress;
    s.pageIds = v.pageIds;
    for (int i = 0; i < 4; ++i)
        s.watermarks[i] = v.watermarks[i];
    s.sessionNumberBase = v.sessionNumberBase ? *v.sessionNumberBase : -1;
    s.clickPathOption = v.clickPathOption;
    s.monthlyProject = v.projectType == 1;
    s.w3cLog = v.w3cLog;
    s.unicode = v.unicode;
    s.siteDomain = v.siteDomain;
    s.subDomain = v.subDomain;
    return s;
}

GlobalReportsHost::GlobalReportsHost(ReferrerAnalysisHost* referrers, RunFactory makeRun)
    : referrers_(referrers), makeRun_(std::move(makeRun)) {}

GlobalReportsHost::~GlobalReportsHost() { DropRun(); }

void GlobalReportsHost::JoinEarlyStart() {
    if (earlyStart_.joinable()) earlyStart_.join();
    if (earlyRoot_) WaitForSessionReaders(earlyRoot_); // done by now: only its mark goes
    earlyRoot_ = nullptr;
    if (!earlyStartFailed_) return;
    earlyStartFailed_ = false;
    DropRun(); // not enough memory for the views: the run starts at its turn
}

void GlobalReportsHost::DropRun() {
    JoinEarlyStart();
    if (run_ && startedAhead_) run_->StopAheadWork();
    run_.reset();
    startedAhead_ = false;
}

std::unique_ptr<GlobalReports> GlobalReportsHost::MakeRun(ReportRunSetup setup) const {
    if (makeRun_) return makeRun_(std::move(setup));
    // Without a factory every standard generator built so far runs on the pass.
    auto run = std::make_unique<GlobalReports>(std::move(setup));
    InstallVisitorReports(*run);
    InstallPageReports(*run);
    return run;
}

void GlobalReportsHost::StartReportsAhead(const ReportRunValues& values,
                                          const std::vector<PlannedReport>& reports, EntryPage& root) {
    DropRun(); // a pass that was cancelled leaves its run here: its stores close now
    // The views keep each session's filter verdict; the referrer reports evaluate the filters
    // too, so with filters the run starts at its turn.
    if (values.filters && !values.filters->empty()) return;
    try {
        ReportRunSetup setup = SetupFromRunValues(values);
        setup.storesMadeLater = true; // the referrer reports write the result store first
        run_ = MakeRun(std::move(setup));
    } catch (const std::exception&) {
        run_.reset(); // BeginReports builds it again and tells why it cannot
        return;
    }
    if (!run_) return;
    if (ReportThreadsFor(run_->Setup().reportThreads) < 2) {
        run_.reset(); // one thread: every report at its turn
        return;
    }
    startedAhead_ = true;
    std::map<int, const GlobalReportsDefinition*> planned;
    for (const PlannedReport& r : reports)
        if (r.definition) planned[r.reportId] = r.definition;
    run_->SetPlannedReports(std::move(planned));
    run_->SetEntryTable(&root);
    // The views are taken beside the referrer statistics, which do not read the sessions; the
    // referrer reports wait for them before they read the sessions.
    auto done = std::make_shared<std::promise<void>>();
    AddSessionReader(&root, done->get_future().share());
    earlyRoot_ = &root;
    GlobalReports* run = run_.get();
    const auto start = [this, run, done] {
        try {
            run->StartEarly();
        } catch (...) {
            earlyStartFailed_ = true;
        }
        done->set_value();
    };
    try {
        earlyStart_ = std::thread(start);
    } catch (const std::system_error&) {
        start(); // no thread to be had: at once
        JoinEarlyStart();
    }
}

void GlobalReportsHost::SetupReferrerReports(const std::vector<ReferrerReportTask>& tasks, EntryPage& root,
                                             const std::filesystem::path& clickPathStore) {
    if (referrers_) referrers_->SetupReferrerReports(tasks, root, clickPathStore);
}
void GlobalReportsHost::SetCurrentPageText(std::string_view text, std::int32_t pageId) {
    if (referrers_) referrers_->SetCurrentPageText(text, pageId);
}
void GlobalReportsHost::SetVisitorNumber(std::int32_t visitor) {
    if (referrers_) referrers_->SetVisitorNumber(visitor);
}
void GlobalReportsHost::AnalyseReferrer(const ReferrerCall& call) {
    if (referrers_) referrers_->AnalyseReferrer(call);
}
std::string_view GlobalReportsHost::EngineHostText() const {
    return referrers_ ? referrers_->EngineHostText() : "";
}
std::string_view GlobalReportsHost::CurrentKeyText() const {
    return referrers_ ? referrers_->CurrentKeyText() : "";
}
void GlobalReportsHost::SetUserManager(AuthUsersManager& users) {
    if (referrers_) referrers_->SetUserManager(users);
}
void GlobalReportsHost::FinishScan(JobHost& progress) {
    // The referrer reports' stores are written on the store's writer thread as they go.
    const storewriter::WritesBehind behind;
    if (!referrers_) return;
    // Their record files' commits go on beside the standard steps; CloseReports joins them.
    referrers_->JoinReferrerWritesLater();
    referrers_->FinishScan(progress);
}
void GlobalReportsHost::NumberSessionsByKey(const std::filesystem::path& /*clickPathStore*/,
                                            std::int32_t /*first*/, std::int32_t /*last*/, EntryPage& root) {
    numberByKeyRoot_ = &root;
}

void GlobalReportsHost::InstallPaidClickSteps(const ReportRunValues& values) {
    const bool hasFilters = values.filters && !values.filters->empty();
    const std::filesystem::path folder = values.textFolder;
    if (numberByKeyRoot_) {
        EntryPagePaidSessions sessions(*numberByKeyRoot_, values.filters, values.zones);
        GlobalReports& run = *run_;
        quarn::NumberSessionsByKey(sessions, hasFilters, folder / kLongBrowsersFileName,
                                   ReportThreadsFor(run.Setup().reportThreads),
                                   std::bind_front(&GlobalReports::ReplaceBeside, &run));
        numberByKeyRoot_ = nullptr;
    }
    run_->SetGenerator(39, [hasFilters, folder](GlobalReports& r, const GlobalReportsDefinition& d) {
        EntryPage* root = r.EntryTable();
        if (!root) return;
        EntryPagePaidSessions sessions(*root, r.Setup().filters, r.Setup().zones);
        PaidClickRun paid;
        paid.sessions = &sessions;
        paid.hasGlobalFilters = hasFilters;
        paid.sessionNumberBase = r.SessionNumberBase();
        paid.workFolder = folder;
        paid.threads = ReportThreadsFor(r.Setup().reportThreads);
        paid.replaceBeside = std::bind_front(&GlobalReports::ReplaceBeside, &r);
        CollectPaidClickVisits(d, paid);
    });
}

void GlobalReportsHost::StopReportsAhead() { DropRun(); }

bool GlobalReportsHost::BeginReports(const ReportRunValues& values) {
    JoinEarlyStart();
    const bool ahead = run_ && startedAhead_;
    if (!ahead) DropRun(); // a pass that was cancelled leaves its run here: its stores close now
    sessionNumberBase_ = values.sessionNumberBase;
    try {
        if (ahead)
            run_->CreateStores();
        else
            run_ = MakeRun(SetupFromRunValues(values));
    } catch (const std::exception& e) {
        ShowMessage(e.what());
        DropRun();
        return false;
    }
    if (!run_ || !run_->OpenStores()) {
        DropRun();
        numberByKeyRoot_ = nullptr;
        return false;
    }
    // The stores are written on the store's writer thread while the steps go on; closing them
    // with the run waits for the last write and reports any that failed.
    run_->ResultStore().writeBehind(run_->ResultStorePath());
    if (!run_->SharedStore()) run_->ClickPathStore().writeBehind(run_->ClickPathStorePath());
    InstallPaidClickSteps(values);
    // The numbering of the sessions by browser text is done: what starts now runs beside the
    // first steps, as what started early does.
    if (ahead) run_->StartLate();
    return true;
}

void GlobalReportsHost::PlanReports(const std::vector<PlannedReport>& reports) {
    // A run started ahead was planned with this list then, and the work BeginReports started
    // late reads that plan now: it is not replaced under it.
    if (!run_ || startedAhead_) return;
    std::map<int, const GlobalReportsDefinition*> planned;
    for (const PlannedReport& r : reports)
        if (r.definition) planned[r.reportId] = r.definition;
    run_->SetPlannedReports(std::move(planned));
}

void GlobalReportsHost::PlanPageHistory(std::int32_t day) {
    if (run_) run_->PlanPageHistory(day);
}

void GlobalReportsHost::SyncSessionBase() {
    if (run_ && sessionNumberBase_) *sessionNumberBase_ = run_->SessionNumberBase();
}

void GlobalReportsHost::Generate(ReportGenerator generator, const GlobalReportsDefinition* d,
                                 EntryPage& root) {
    if (!run_) return;
    GlobalReports& r = *run_;
    // Work started ahead reads the entry table while the steps go on: it is set only when it changes.
    if (r.EntryTable() != &root) r.SetEntryTable(&root);
    const std::string name = d && !d->title.empty() ? d->title : "report";
    auto gen = [&](void (GlobalReports::*f)(const GlobalReportsDefinition&)) {
        if (d) r.RunStep(name, [&] { (r.*f)(*d); });
    };
    switch (generator) {
    case ReportGenerator::GenerateReport3:
        gen(&GlobalReports::GenerateReport3);
        break;
    case ReportGenerator::ReportHourlyActivity:
        gen(&GlobalReports::ReportHourlyActivity);
        break;
    case ReportGenerator::CollectPaidClickVisits:
        gen(&GlobalReports::CollectPaidClickVisits);
        break;
    case ReportGenerator::GenerateReport6:
        gen(&GlobalReports::GenerateReport6);
        break;
    case ReportGenerator::GenerateReport7:
        gen(&GlobalReports::GenerateReport7);
        break;
    case ReportGenerator::GenerateReport8:
        gen(&GlobalReports::GenerateReport8);
        break;
    case ReportGenerator::GenerateReport10:
        gen(&GlobalReports::GenerateReport10);
        break;
    case ReportGenerator::GenerateReport11:
        gen(&GlobalReports::GenerateReport11);
        break;
    case ReportGenerator::ReportPerDay:
        gen(&GlobalReports::ReportPerDay);
        break;
    case ReportGenerator::ReportDayOfWeek:
        gen(&GlobalReports::ReportDayOfWeek);
        break;
    case ReportGenerator::GenerateReport13:
        gen(&GlobalReports::GenerateReport13);
        break;
    case ReportGenerator::GenerateReport12:
        gen(&GlobalReports::GenerateReport12);
        break;
    case ReportGenerator::GenerateReport37:
        gen(&GlobalReports::GenerateReport37);
        break;
    case ReportGenerator::GenerateHttpStatusReport:
        gen(&GlobalReports::GenerateHttpStatusReport);
        break;
    case ReportGenerator::GenerateReport36:
        gen(&GlobalReports::GenerateReport36);
        break;
    case ReportGenerator::GenerateReport40:
        gen(&GlobalReports::GenerateReport40);
        break;
    case ReportGenerator::GenerateClickPath:
        r.RunStep("Click Path", [&] { r.GenerateClickPath(); });
        break;
    case ReportGenerator::WriteLookupTables:
        r.RunStep("Lookup Tables", [&] { r.WriteLookupTables(); });
        break;
    case ReportGenerator::BuildReturningUsers:
        r.RunStep("Returning Users", [&] { r.BuildReturningUsers(); });
        break;
    case ReportGenerator::ReportVisitorKinds:
        gen(&GlobalReports::ReportVisitorKinds);
        break;
    case ReportGenerator::GenerateUniqueVisitors:
        if (d) r.RunStep(name, [&] { r.GenerateUniqueVisitors(*d, r.Setup().lastRecordTime); });
        break;
    }
    SyncSessionBase();
}

void GlobalReportsHost::LoadClickPathCookies(EntryPage& root) {
    if (!run_) return;
    run_->SetEntryTable(&root);
    run_->RunStep("Cookies", [&] { run_->LoadClickPathCookies(); });
}
void GlobalReportsHost::PrepareUniqueVisitors() {
    if (run_) run_->PrepareUniqueVisitors(run_->Setup().lastRecordTime);
}
void GlobalReportsHost::WritePagesInbounds(std::int32_t day) {
    if (run_) run_->RunStep("Page History", [&] { run_->WritePagesInbounds(day); });
}
void GlobalReportsHost::WritePagesOutbounds(std::int32_t day) {
    if (run_) run_->RunStep("Page History", [&] { run_->WritePagesOutbounds(day); });
}
void GlobalReportsHost::UpdateDateRanges(std::int32_t first, std::int32_t last) {
    if (run_) run_->RunStep("Date Ranges", [&] { run_->UpdateDateRanges(first, last); });
}
void GlobalReportsHost::WriteUnclosedSessions(std::int32_t last, std::int32_t window) {
    if (run_) run_->RunStep("Open Sessions", [&] { run_->WriteUnclosedSessions(last, window); });
}
void GlobalReportsHost::CloseReports() {
    if (referrers_) referrers_->JoinReferrerWrites();
    SyncSessionBase();
    startedAhead_ = false; // every report started ahead was taken at its turn
    run_.reset();
}

} // namespace quarn
