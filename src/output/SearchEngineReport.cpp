// The search-engine report: one row per engine that brought visits in the run, largest count
// first, with its share of returning visitors and its goal rates.
#include <cstring>
#include <map>

#include "config/GlobalReportsDefinition.h"
#include "goals/ActionResult.h"
#include "goals/ReportFilterCondition.h"
#include "output/GoalCounting.h"
#include "output/ReportEngine.h"
#include "platform/Bytes.h"
#include "platform/Error.h"
#include "reports/ReportSessionView.h"
#include "scan/ClickPathSession.h"
#include "scan/ScanTables.h"
#include "store/ReportFieldCode.h"
#include "visitors/CookieManager.h"

namespace quarn {

std::unique_ptr<EngineTaskOutput> ReportEngine::doReport0(const EngineTaskContext& task,
                                                          SearchEngineDef* engines, int count,
                                                          std::int32_t reportId) const {
    auto output = std::make_unique<EngineReportOutput>();
    EngineReport& report = output->report;
    BeginReport(task, reportId, report);
    const ReportFilterCondition* rowFilter = task.rowFilter;
    const ResultTable& table = report.table;
    const std::vector<std::int32_t>& goalIds = table.goalIds;
    const int goalCount = static_cast<int>(goalIds.size());
    const bool keyConditions = rowFilter && rowFilter->HasKeyConditions();
    CookieManager* cookies = goalCount > 0 ? Cookies() : nullptr;

    std::multimap<std::int64_t, std::vector<unsigned char>> rows; // equal counts keep list order
    std::int32_t number = 1;
    std::int64_t total = 0;
    int totalField = 2;
    for (const ResultTable::Column& c : table.columns)
        if (c.code == kCodeVisits) {
            totalField = c.field;
            break;
        }
    for (int i = 0; engines && i < count; ++i) {
        const SearchEngineDef& engine = engines[i];
        std::int64_t visits = engine.counter;
        if (keyConditions) {
            visits = 0;
            for (const auto& [host, n] : engine.texts)
                if (rowFilter->MatchesKey(host)) visits += n;
        }
        if (visits == 0 || (rowFilter && !rowFilter->MatchesString(engine.name))) continue;

        std::vector<unsigned char> row = table.NewRow(number);
        PutTextCell(row.data() + table.columns[0].offset, table.keyWidth, engine.name);
        std::int32_t returning = 0, others = 0, firstTimers = 0, counted = 0;
        ActionResult goals(goalCount);
        goals.SetManagers(cookies, authUsersManager_);
        for (std::int32_t n : engine.ids) {
            EntryPage* entry = EntryAt(entryTable_, n);
            ClickPathSession* s = entry ? entry->GetSession() : nullptr;
            if (!s) continue;
            if (s->IsReturningVisitor())
                ++returning;
            else
                ++others;
            if (goalCount == 0) continue;
            if (!s->IsReturningVisitor()) ++firstTimers;
            if (IsExcludedSession(*s)) continue;
            AttachAllMatchingActions(goals, *entry, goalIds);
            ++counted;
        }
        std::size_t goal = 0;
        for (std::size_t k = 1; k < table.columns.size(); ++k) {
            const ResultTable::Column& c = table.columns[k];
            if (c.code == kCodeOwnerKey) break;
            unsigned char* cell = row.data() + c.offset;
            if (c.code == kCodeVisits) {
                le::PutI32(cell, static_cast<std::int32_t>(visits));
            } else if (c.code == kCodeReturning) {
                PutReturningCell(cell, returning, returning + others);
            } else if (IsGoalFieldCode(c.code)) {
                const int g = static_cast<int>(goal++);
                if (IsCumulativeGoalFieldCode(c.code))
                    goals.SetDenominator(g, firstTimers);
                else if (counted != 0)
                    goals.SetDenominator(g, counted);
                const double rate = goals.GetRate(g);
                PutGoalCell(cell, rate, rate < 0, goals.GetDenominator(g));
            }
        }
        rows.emplace(visits, std::move(row));
        total += visits;
        ++number;
    }

    for (auto it = rows.rbegin(); it != rows.rend(); ++it)
        std::memcpy(report.NewRow(0), it->second.data(), it->second.size());
    report.writeTotals = true;
    report.totals = {TableTotal{totalField, false, total, 0.0}};
    return output;
}

} // namespace quarn
