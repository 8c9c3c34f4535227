// The referrer-type report: four rows, where the visits came from (search engines, external
// sites, internal referrers, none), with pages per visit, returning visitors and goal rates.
#include <cstdio>

#include "config/GlobalReportsDefinition.h"
#include "goals/ActionResult.h"
#include "output/GoalCounting.h"
#include "output/ReportEngine.h"
#include "platform/Bytes.h"
#include "platform/Error.h"
#include "reports/ReportSessionView.h"
#include "scan/ClickPathSession.h"
#include "scan/ScanTables.h"
#include "store/ReportFieldCode.h"

namespace quarn {

std::unique_ptr<EngineTaskOutput> ReportEngine::doReport3(const EngineTaskContext& task,
                                                          const ReferrerTypeCounters* counters,
                                                          std::int32_t reportId) const {
    auto output = std::make_unique<EngineReportOutput>();
    EngineReport& report = output->report;
    BeginReport(task, reportId, report);
    const ResultTable& table = report.table;
    const std::vector<std::int32_t>& goalIds = table.goalIds;

    struct Type {
        SessionSet sessions;
        std::int64_t pages = 0;
        std::int32_t returning = 0, others = 0;
        ActionResult goals{0};
    };
    Type types[4];
    for (Type& t : types) {
        t.goals = ActionResult(static_cast<int>(goalIds.size()));
        t.goals.SetManagers(goalIds.empty() ? nullptr : Cookies(), authUsersManager_);
    }
    if (sessionReferrerTypes_) {
        for (const auto& [number, type] : SortedSessionTypes(*sessionReferrerTypes_)) {
            if (type < 0 || type > 3) continue;
            EntryPage* entry = EntryAt(entryTable_, number);
            ClickPathSession* s = entry ? entry->GetSession() : nullptr;
            if (!s) continue;
            Type& t = types[type];
            t.pages += s->GetNetHitCount();
            if (!goalIds.empty()) AttachAllMatchingActions(t.goals, *entry, goalIds);
            if (s->IsReturningVisitor())
                ++t.returning;
            else
                ++t.others;
            t.sessions.AppendUnordered(number);
        }
    }
    report.writeReferences = true;
    report.referencesId = reportId;
    for (int type = 0; type < 4; ++type) {
        Type& t = types[type];
        const auto n = static_cast<std::int32_t>(t.sessions.Size());
        for (int k = 0; k < t.goals.ColumnCount(); ++k)
            t.goals.SetDenominator(k, n);
        const std::int32_t visits = counters ? (*counters)[static_cast<std::size_t>(type)] : 0;
        unsigned char* row = report.NewRow(type + 1);
        PutTextCell(row + table.columns[0].offset, table.keyWidth,
                    kReferrerTypeTexts[static_cast<std::size_t>(type)]);
        if (table.columns.size() > 1) le::PutI32(row + table.columns[1].offset, visits);
        std::size_t goal = 0;
        for (std::size_t c = 1; c < table.columns.size(); ++c) {
            const ResultTable::Column& col = table.columns[c];
            unsigned char* cell = row + col.offset;
            if (IsGoalFieldCode(col.code)) {
                PutRowGoalCell(cell, t.goals, static_cast<int>(goal++));
            } else if (c >= 2 && col.code == kCodeAvgPages) {
                char text[32];
                std::snprintf(text, sizeof text, "%.2f",
                              visits < 0.0001 ? 0.0 : static_cast<double>(t.pages) / visits);
                PutTextCell(cell, 10, text);
                le::PutI32(cell + 12, static_cast<std::int32_t>(t.pages));
                le::PutI32(cell + 16, visits);
            } else if (c >= 2 && col.code == kCodeReturning) {
                PutReturningCell(cell, t.returning, t.returning + t.others);
            }
        }
        t.sessions.Normalize();
        AddReferences(report, type + 1, t.sessions);
    }
    return output;
}

} // namespace quarn
