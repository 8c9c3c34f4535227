#include "reports/BrowsersReport.h"

#include <map>
#include <string_view>
#include <unordered_map>

#include "goals/ActionResult.h"
#include "platform/Bytes.h"
#include "reports/BrowserClassifier.h"
#include "store/ReportFieldCode.h"

namespace quarn {

namespace {

struct BrowserRow {
    std::int32_t visits = 0;
    ActionResult goals{0};
};

} // namespace

ReportOutput BuildBrowsersReport(const ResultTable& table, const ReportRunInputs& in, bool w3cLog) {
    ReportOutput out;
    out.writeTotals = true;
    const bool goals = !table.goalIds.empty();
    std::map<std::string, BrowserRow> rows;
    // The row of each user agent (null: no browser name): a run meets few agents in many
    // sessions, and each is reduced to its browser once.
    std::unordered_map<std::string_view, BrowserRow*> rowOfAgent;
    const auto rowOf = [&](std::string_view agent) -> BrowserRow* {
        auto [known, fresh] = rowOfAgent.try_emplace(agent, nullptr);
        if (!fresh) return known->second;
        std::string browser;
        if (w3cLog) {
            browser = ReducePlusAgent(agent);
        } else {
            browser = agent;
            ExtractBrowserName(browser);
        }
        if (browser.size() <= 1) return nullptr;
        if (table.keyWidth > 0 && browser.size() > static_cast<std::size_t>(table.keyWidth - 1))
            browser.resize(static_cast<std::size_t>(table.keyWidth - 1));
        auto [it, added] = rows.try_emplace(std::move(browser));
        if (added && goals) it->second.goals = NewGoalCounts(table, in);
        return known->second = &it->second;
    };
    for (const ReportSession& s : in.sessions) {
        // People only: spiders and robots never count here, whatever the exclusion flags say.
        if (s.filteredOut || s.spider || s.robot) continue;
        BrowserRow* row = rowOf(s.UserAgent());
        if (!row) continue;
        if (!s.continues) ++row->visits; // counted by the run it began in
        if (goals) CountSessionGoals(row->goals, s, table.goalIds);
    }

    std::int64_t total = 0;
    std::int32_t totalField = -1;
    std::int32_t number = 0;
    for (const auto* entry : RowsByCountDescending(rows, [](const BrowserRow& r) { return r.visits; })) {
        const std::string& name = entry->first;
        BrowserRow row = entry->second;
        for (std::size_t k = 0; k < table.goalIds.size(); ++k)
            row.goals.SetDenominator(static_cast<int>(k), row.visits);
        std::vector<unsigned char> record = table.NewRow(++number);
        int k = 0;
        for (std::size_t c = 0; c < table.columns.size(); ++c) {
            const ResultTable::Column& col = table.columns[c];
            unsigned char* cell = record.data() + col.offset;
            if (c == 0) {
                PutTextCell(cell, col.width, name);
            } else if (IsGoalFieldCode(col.code)) {
                const double rate = row.goals.GetRate(k);
                PutGoalCell(cell, rate, rate == -1.0, row.goals.GetDenominator(k));
                ++k;
            } else if (col.code == fieldcode::kHits) {
                le::PutI32(cell, row.visits);
                total += row.visits;
                totalField = col.field;
            }
        }
        out.rows.push_back(std::move(record));
    }
    if (totalField == -1) {
        for (const ResultTable::Column& col : table.columns)
            if (col.code == fieldcode::kHits) totalField = col.field;
    }
    if (totalField != -1) out.totals.push_back(TableTotal{totalField, false, total, 0.0});
    return out;
}

} // namespace quarn
