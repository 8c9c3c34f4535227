#include "reports/SpiderReport.h"

#include <map>

#include "config/GlobalReportsDefinition.h"
#include "goals/ActionResult.h"
#include "platform/Bytes.h"
#include "store/ReportFieldCode.h"

namespace quarn {

namespace {} // namespace

ReportOutput BuildSpiderReport(const ResultTable& table, const GlobalReportsDefinition& d,
                               const ReportRunInputs& in, const std::map<std::string, SpiderInfo>& tallies) {
    ReportOutput out;
    out.hasReferenceBlock = true;
    out.writeTotals = true;
    out.indexField = d.defSortCol;
    std::map<std::string, ActionResult> goals;
    if (!table.goalIds.empty()) {
        // The exclusion flags play no part here: the tallies hold every spider.
        for (const ReportSession& s : in.sessions) {
            if (s.filteredOut || !s.spider) continue;
            const std::string_view name = s.SpiderName();
            const bool named = !name.empty() && name != "NULL" && name != "Others";
            const std::string key(named ? name : s.ClientAddress());
            auto it = goals.find(key);
            if (it == goals.end()) it = goals.emplace(key, NewGoalCounts(table, in)).first;
            CountSessionGoals(it->second, s, table.goalIds, true);
        }
    }

    std::int64_t hitsTotal = 0, visitsTotal = 0;
    double kiloBytesTotal = 0.0;
    std::int32_t number = 0;
    for (const auto* entry : RowsByCountDescending(tallies, [](const SpiderInfo& t) { return t.hits; })) {
        const SpiderInfo& tally = entry->second;
        const std::string& name = entry->first;
        std::vector<unsigned char> row = table.NewRow(++number);
        std::vector<std::int32_t> refs;
        for (std::int32_t e : tally.sessionNumbers)
            refs.push_back(in.SessionNumber(e));
        out.references[number] = std::move(refs);
        auto g = goals.find(name);
        if (g != goals.end())
            for (std::size_t k = 0; k < table.goalIds.size(); ++k)
                g->second.SetDenominator(static_cast<int>(k), tally.sessions);
        int k = 0;
        for (std::size_t c = 0; c < table.columns.size(); ++c) {
            const ResultTable::Column& col = table.columns[c];
            unsigned char* cell = row.data() + col.offset;
            if (c == 0) {
                PutTextCell(cell, col.width, name);
            } else if (IsGoalFieldCode(col.code)) {
                if (g != goals.end()) {
                    const double rate = g->second.GetRate(k);
                    PutGoalCell(cell, rate, rate == -1.0, g->second.GetDenominator(k));
                } else {
                    // A tally whose name its sessions do not carry (such as "NULL") has no goals.
                    PutGoalCell(cell, 0.0, true, 0);
                }
                ++k;
            } else if (col.code == fieldcode::kHits) {
                le::PutI32(cell, tally.hits);
                hitsTotal += tally.hits;
            } else if (col.code == fieldcode::kKiloBytes) {
                le::PutF64(cell, tally.kiloBytes);
                kiloBytesTotal += tally.kiloBytes;
            } else if (col.code == fieldcode::kVisits) {
                le::PutI32(cell, tally.sessions);
                visitsTotal += tally.sessions;
            }
        }
        out.rows.push_back(std::move(row));
    }
    for (std::size_t c = 1; c < table.columns.size(); ++c) {
        const ResultTable::Column& col = table.columns[c];
        if (col.code == fieldcode::kHits)
            out.totals.push_back({col.field, false, hitsTotal, 0.0});
        else if (col.code == fieldcode::kVisits)
            out.totals.push_back({col.field, false, visitsTotal, 0.0});
        else if (col.code == fieldcode::kKiloBytes)
            out.totals.push_back({col.field, true, 0, kiloBytesTotal});
    }
    return out;
}

} // namespace quarn
