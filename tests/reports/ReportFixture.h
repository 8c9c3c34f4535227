// A small builder of scan passes for the report generators: sessions with their hits, pages,
// identities, kinds and goal results on a root entry, a result store in a temporary folder and
// the standard report definitions. A generator's test states its sessions and the rows it
// expects.
#pragma once

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "config/GlobalReportsDefinition.h"
#include "config/StandardReports.h"
#include "goals/Action.h"
#include "reports/GlobalReports.h"
#include "reports/GlobalReportsHost.h"
#include "reports/PageReportsRun.h"
#include "reports/VisitorReportsRun.h"
#include "scan/ClickPathSession.h"
#include "scan/ReportRunOrder.h"
#include "scan/ScanTables.h"
#include "scan/SessionContext.h"
#include "store/LookupCaches.h"
#include "util/Calendar.h"

namespace quarn::test {

// A goal whose clones report a fixed result.
class FixedGoal : public Action {
  public:
    FixedGoal(std::int32_t id, std::int32_t result) : Action(kActionVisitPage, id), result_(result) {}
    std::unique_ptr<Action> Clone() const override { return std::make_unique<FixedGoal>(*this); }
    std::int32_t GetResult() const override { return result_; }
    void Evaluate(const char* = nullptr) override {}

  private:
    std::int32_t result_;
};

struct FixtureSession {
    std::int32_t start = 0; // seconds after the fixture's base time
    std::int32_t duration = 60;
    std::int32_t hits = 3;
    std::int32_t pages = 2;
    double kiloBytes = 10.0;
    std::string address = "10.0.0.1";
    std::string cookie; // tracking cookie value, empty: none
    std::string user = "-";
    bool spider = false;
    bool robot = false; // robot by behaviour
    bool aol = false;   // filed under the AOL proxy visitor
    bool returning = false;
    bool continues = false; // continues a session open at the end of the previous run
    std::vector<std::pair<std::int32_t, std::int32_t>> goals; // goal id, result
    std::vector<std::int32_t> trail; // page ids of the trail's root nodes, one second apart
};

class ReportPass {
  public:
    // base: calendar seconds of the pass's first session start.
    explicit ReportPass(std::int32_t base) : base_(base), root_(tables_, nullptr) {
        tables_.sessions = &sessions_;
    }

    ClickPathSession& Add(const FixtureSession& f) {
        EntryPage* entry = root_.CreateEntry();
        for (const auto& [id, result] : f.goals)
            entry->AddGoalClone(std::make_unique<FixedGoal>(id, result));
        ClickPathSession& s = *entry->GetSession();
        s.firstHitTime = base_ + f.start;
        s.lastHitTime = s.latestTime = base_ + f.start + f.duration;
        s.hitCount = f.hits;
        s.pageCount = f.pages;
        s.kiloBytes = f.kiloBytes;
        s.SetClientAddress(f.address);
        if (!f.cookie.empty()) {
            s.cookieRecorded = true;
            s.SetIdentityCookie(f.cookie);
        }
        s.SetUserName(f.user);
        s.spider = f.spider;
        s.spiderClassified = true;
        s.pagesConsolidated = true;
        s.behaviourChecked = true;
        s.behaviourRobot = f.robot;
        s.proxyOnlyVisitor = f.aol;
        s.returningVisitor = f.returning;
        s.recentVisit = f.continues;
        s.SetLandingReferrer("http://www.referrer.example/");
        std::int32_t t = s.firstHitTime;
        for (std::int32_t page : f.trail) {
            TrailNode node;
            node.pageId = page;
            node.timeIn = t++;
            node.code = 200;
            s.clickTrail.AddRoot(node);
        }
        s.clickTrailBuilt = true;
        first_ = first_ == -1 ? s.firstHitTime : std::min(first_, s.firstHitTime);
        last_ = std::max(last_, s.lastHitTime);
        return s;
    }

    EntryPage& Root() { return root_; }
    SessionScanContext& Context() { return sessions_; } // what the sessions' own builds read
    std::int32_t FirstTime() const { return first_ == -1 ? 0 : first_; }
    std::int32_t LastTime() const { return last_; }

  private:
    std::int32_t base_;
    SessionScanContext sessions_;
    ScanTableContext tables_;
    EntryPage root_;
    std::int32_t first_ = -1;
    std::int32_t last_ = -1;
};

// Calendar seconds of a day at noon (month 1-12).
inline std::int32_t Noon(int year, int month, int day) {
    std::tm d{};
    d.tm_year = year - 1900;
    d.tm_mon = month - 1;
    d.tm_mday = day;
    d.tm_hour = 12;
    return DateToSeconds(d);
}

// The standard definitions by id.
class StandardDefinitions {
  public:
    StandardDefinitions() {
        for (auto& d : StandardReportDefinitions())
            defs_.emplace(d.ID, std::move(d));
    }
    GlobalReportsDefinition& operator[](int id) { return defs_.at(id); }
    DefinitionLookup Lookup() const {
        return [this](int id) -> const GlobalReportsDefinition* {
            auto it = defs_.find(id);
            return it == defs_.end() ? nullptr : &it->second;
        };
    }

  private:
    std::map<int, GlobalReportsDefinition> defs_;
};

// The setup of a pass over a result store, with the pass's record times.
inline ReportRunSetup SetupFor(const std::filesystem::path& store, const ReportPass& pass,
                               std::int32_t base = -1) {
    ReportRunSetup s;
    s.resultStore = store;
    s.projectFolder = store.parent_path();
    s.firstRecordTime = pass.FirstTime();
    s.lastRecordTime = pass.LastTime();
    s.sessionNumberBase = base == -1 ? GetLastSessionNo(ClickPathStoreFor(store)) : base;
    return s;
}

// How a test runs the report run of a pass.
struct ReportRunOptions {
    bool cumulative = false;
    bool lastPass = true; // with cumulative: the open sessions are written
    std::int32_t sessionTimeout = 1800;
    // Builds the run object on the pass's setup; empty: every standard generator installed.
    std::function<std::unique_ptr<GlobalReports>(const ReportRunSetup&)> make;
    // Looks at the run object before it closes.
    std::function<void(GlobalReports&)> inspect;
    // Stands for the referrer reports, which the run may start beside (empty: none).
    std::function<void()> referrerReports;
};

// The report run of a pass over root in the scan's own order and through its own host, as a
// real run does: the history ends on the day of the last record, the date range is the pass's.
inline void RunReports(const ReportRunSetup& setup, EntryPage& root, const DefinitionLookup& definitions,
                       const ReportRunOptions& options = {}) {
    GlobalReports* current = nullptr;
    GlobalReportsHost host(nullptr, [&](ReportRunSetup given) {
        std::unique_ptr<GlobalReports> run;
        if (options.make) {
            run = options.make(setup);
        } else {
            ReportRunSetup own = setup;
            own.storesMadeLater = given.storesMadeLater;
            run = std::make_unique<GlobalReports>(own);
            InstallVisitorReports(*run);
            InstallPageReports(*run);
        }
        current = run.get();
        return run;
    });
    ReportRunPlan plan;
    plan.values.resultStore = setup.resultStore;
    plan.values.projectFolder = setup.projectFolder;
    plan.values.textFolder = setup.resultStore.parent_path();
    plan.values.firstRecordTime = setup.firstRecordTime;
    plan.values.lastRecordTime = setup.lastRecordTime;
    plan.values.filters = setup.filters;
    plan.values.zones = setup.zones;
    plan.values.clickPathOption = setup.clickPathOption;
    plan.definitions = definitions;
    plan.clickPathOn = setup.clickPathOption;
    plan.internalSearchHasLocation = true;
    const std::int32_t last = setup.lastRecordTime >= 0 ? setup.lastRecordTime : setup.firstRecordTime;
    plan.historyDay = last - last % 86400;
    plan.dateRange = std::make_pair(setup.firstRecordTime, setup.lastRecordTime);
    if (!RunReportSteps(host, plan, root, options.referrerReports)) return;
    if (options.cumulative && options.lastPass)
        host.WriteUnclosedSessions(setup.lastRecordTime, options.sessionTimeout);
    if (options.inspect && current) options.inspect(*current);
    host.CloseReports();
}

} // namespace quarn::test
