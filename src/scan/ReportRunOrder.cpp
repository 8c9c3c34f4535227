#include "scan/ReportRunOrder.h"

#include <iterator>
#include <vector>

#include "config/GlobalReportsDefinition.h"

namespace quarn {

namespace {

struct Step {
    ReportGenerator generator;
    int reportId;
    bool always;
};
static constexpr Step kSteps[] = {
    {ReportGenerator::GenerateReport3, 3, false},
    {ReportGenerator::ReportHourlyActivity, 5, true},
    {ReportGenerator::CollectPaidClickVisits, 39, false},
    {ReportGenerator::GenerateReport6, 6, false},
    {ReportGenerator::GenerateReport7, 7, false},
    {ReportGenerator::GenerateReport8, 8, false},
    {ReportGenerator::GenerateReport10, 10, false},
    {ReportGenerator::GenerateReport11, 11, false},
    {ReportGenerator::ReportPerDay, 4, false},
    {ReportGenerator::ReportDayOfWeek, 43, false},
    {ReportGenerator::GenerateReport13, 13, false},
    {ReportGenerator::GenerateReport12, 12, false},
    {ReportGenerator::GenerateReport37, 37, false},
    {ReportGenerator::GenerateHttpStatusReport, 34, false},
    {ReportGenerator::GenerateReport36, 36, false},
    {ReportGenerator::GenerateReport40, 40, false},
};

// The steps after the referrer reports, in their order; false when BeginReports refused.
bool RunPlannedSteps(ReportStepsHost& host, const ReportRunPlan& plan,
                     const std::vector<PlannedReport>& planned, EntryPage& root) {
    const auto definition = [&plan](int id) { return plan.definitions ? plan.definitions(id) : nullptr; };
    if (plan.paidClicks)
        host.NumberSessionsByKey(plan.clickPathStore, plan.values.firstRecordTime, plan.values.lastRecordTime,
                                 root);
    if (!host.BeginReports(plan.values)) return false;
    host.PlanReports(planned);
    if (plan.historyDay != -1) host.PlanPageHistory(plan.historyDay);
    for (const PlannedReport& step : planned)
        host.Generate(step.generator, step.definition, root);
    if (plan.clickPathOn) {
        host.Generate(ReportGenerator::GenerateClickPath, nullptr, root);
    } else {
        host.Generate(ReportGenerator::WriteLookupTables, nullptr, root);
        host.Generate(ReportGenerator::BuildReturningUsers, nullptr, root);
    }
    if (const GlobalReportsDefinition* def = definition(2); def && !def->IsOff())
        host.Generate(ReportGenerator::ReportVisitorKinds, def, root);
    host.LoadClickPathCookies(root);
    const GlobalReportsDefinition* unique = definition(38);
    if (unique && unique->IsOff()) unique = nullptr;
    // Its counts read only the click-path store, complete by now: they are taken while the
    // history files written ahead finish.
    if (unique) host.PrepareUniqueVisitors();
    if (plan.historyDay != -1) {
        host.WritePagesInbounds(plan.historyDay);
        host.WritePagesOutbounds(plan.historyDay);
    }
    if (unique) host.Generate(ReportGenerator::GenerateUniqueVisitors, unique, root);
    if (plan.dateRange) host.UpdateDateRanges(plan.dateRange->first, plan.dateRange->second);
    return true;
}

} // namespace

int ReportStepPosition(int reportId) {
    for (std::size_t i = 0; i < std::size(kSteps); ++i)
        if (kSteps[i].reportId == reportId) return static_cast<int>(i);
    return -1;
}

bool RunReportSteps(ReportStepsHost& host, const ReportRunPlan& plan, EntryPage& root,
                    const std::function<void()>& referrerReports) {
    const auto definition = [&plan](int id) { return plan.definitions ? plan.definitions(id) : nullptr; };
    std::vector<PlannedReport> planned;
    for (const Step& step : kSteps) {
        const GlobalReportsDefinition* def = definition(step.reportId);
        if (!step.always && (!def || def->IsOff())) continue;
        if (step.generator == ReportGenerator::GenerateReport40 && !plan.internalSearchHasLocation) continue;
        planned.push_back({step.generator, step.reportId, def});
    }
    if (referrerReports) host.StartReportsAhead(plan.values, planned, root);
    try {
        if (referrerReports) referrerReports();
        return RunPlannedSteps(host, plan, planned, root);
    } catch (...) {
        host.StopReportsAhead();
        throw;
    }
}

} // namespace quarn
