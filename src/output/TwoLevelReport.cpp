// The grouped referrer reports: one top row per entry of a statistics map (engine, page, word
// set, short external referrer), largest first, each after its detail rows (the entry's pages,
// phrases or word sets, or detailed referrers), which point to it through F_OWNER_PRIMARY_KEY.
#include <algorithm>
#include <map>

#include "config/GlobalReportsDefinition.h"
#include "goals/ActionResult.h"
#include "goals/ReportFilterCondition.h"
#include "output/CellTexts.h"
#include "output/ReportEngine.h"
#include "platform/Bytes.h"
#include "platform/Error.h"
#include "reports/ReportSessionView.h"
#include "scan/ClickPathSession.h"
#include "store/ReportFieldCode.h"

namespace quarn {

namespace {

constexpr int kCodeRankInEngine = 251;
constexpr std::int16_t kTopRowRank = -2;
constexpr std::int16_t kDetailRowRank = -1;

const SubStatMap& SubMapOf(const RefererStat& st, int mode) {
    return mode == 0 ? st.pages : mode == 1 ? st.phrases : st.details;
}

} // namespace

std::unique_ptr<EngineTaskOutput> ReportEngine::doReport5(const EngineTaskContext& task,
                                                          const RefererStatMap* source, int mode,
                                                          std::int32_t reportId,
                                                          std::int32_t defSortCol) const {
    auto output = std::make_unique<EngineReportOutput>();
    EngineReport& report = output->report;
    BeginReport(task, reportId, report, 2);
    const ReportFilterCondition* rowFilter = task.rowFilter;
    const ResultTable& table = report.table;
    const std::vector<std::int32_t>& goalIds = table.goalIds;
    report.writeReferences = true;
    report.referencesId = reportId;
    report.indexField = defSortCol > 0 ? defSortCol : 2;
    const bool wordSetDetails = task.wordSetMode && table.columns[1].code == 3;
    const ResultTable::Column* owner = nullptr;
    std::size_t valuesEnd = table.columns.size();
    for (std::size_t c = 2; c < table.columns.size(); ++c)
        if (table.columns[c].code == kCodeOwnerKey) {
            owner = &table.columns[c];
            valuesEnd = c;
            break;
        }

    // Largest visit count first; among equal counts the later key first (the map holds its
    // keys in byte order).
    std::multimap<std::int32_t, const RefererStatMap::value_type*> order;
    if (source)
        for (const auto& entry : *source)
            order.emplace(entry.second.visitCount, &entry);
    CellTexts texts;
    std::int32_t number = 1;
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        const std::string_view key = it->second->first;
        const RefererStat& st = it->second->second;
        const std::int32_t top = number++;
        std::int64_t groupCount = 0;
        std::int32_t groupPaid = 0, groupSessions = 0;
        // The details in the byte order of their keys, as their map holds them.
        for (const auto& [subKey, subStat] : SubMapOf(st, mode)) {
            const SubStat* sub = &subStat;
            const std::int32_t detail = number++;
            const std::int32_t paid = AddReferences(report, detail, sub->sessions);
            unsigned char* row = report.NewRow(detail);
            PutTextCell(row + table.columns[0].offset, table.keyWidth, key);
            std::string_view text = subKey;
            if (wordSetDetails && scanContext_) {
                // A word set without a display text shows its key.
                const auto shown = scanContext_->find(subKey);
                if (shown != scanContext_->end()) text = shown->second;
            }
            PutTextCell(row + table.columns[1].offset, table.columns[1].width, text);
            const auto sessions = static_cast<std::int32_t>(sub->sessions.Size());
            groupCount += sub->count;
            groupPaid += paid;
            groupSessions += sessions;
            const ActionResult goals = GoalsOver(sub->sessions, goalIds);
            std::size_t goal = 0;
            for (std::size_t c = 2; c < valuesEnd; ++c) {
                const ResultTable::Column& col = table.columns[c];
                unsigned char* cell = row + col.offset;
                if (IsGoalFieldCode(col.code))
                    PutRowGoalCell(cell, goals, static_cast<int>(goal++));
                else if (col.code == kCodeVisits)
                    le::PutI32(cell, sub->count);
                else if (col.code == kCodeRankInEngine)
                    le::PutI16(cell, kDetailRowRank);
                else if (col.code == kCodePaidSearch)
                    texts.PutShare(cell, paid, sessions);
            }
            if (owner) le::PutI32(row + owner->offset, top);
        }
        // The top row after its details; a row the filter rejects keeps its place and shows no
        // goal counts, and no other row's cells move.
        unsigned char* row = report.NewRow(top);
        PutTextCell(row + table.columns[0].offset, table.keyWidth, key);
        const bool passes =
            !rowFilter || (rowFilter->MatchesString(key) && rowFilter->MatchesInt(st.visitCount));
        const ActionResult goals = GoalsOver(passes ? st.sessions : SessionSet{}, goalIds);
        std::size_t goal = 0;
        for (std::size_t c = 2; c < valuesEnd; ++c) {
            const ResultTable::Column& col = table.columns[c];
            unsigned char* cell = row + col.offset;
            if (IsGoalFieldCode(col.code))
                PutRowGoalCell(cell, goals, static_cast<int>(goal++));
            else if (col.code == kCodeVisits)
                le::PutI32(cell, static_cast<std::int32_t>(groupCount));
            else if (col.code == kCodeRankInEngine)
                le::PutI16(cell, kTopRowRank);
            else if (col.code == kCodePaidSearch)
                texts.PutShare(cell, groupPaid, groupSessions);
        }
    }
    return output;
}

} // namespace quarn
