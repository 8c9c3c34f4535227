#include "reports/SearchQueryReport.h"

#include <algorithm>
#include <optional>
#include <set>

#include "config/GlobalReportsDefinition.h"
#include "goals/ActionResult.h"
#include "platform/Bytes.h"
#include "store/ReportFieldCode.h"

namespace quarn {

ReportOutput BuildSearchQueryReport(const ResultTable& table, const GlobalReportsDefinition& d,
                                    const ItemReportInputs& in) {
    struct Query {
        std::int32_t count = 0;
        std::set<std::int32_t> sessions;
        std::optional<ActionResult> goals;
    };
    std::map<std::string, Query> queries;
    const bool goalReport = !table.goalIds.empty();
    for (const ItemReportSession& s : in.sessions) {
        if (!s.common || s.common->filteredOut || ExcludedByDefinition(*s.common, d)) continue;
        std::set<std::string_view> counted;
        for (const std::string& text : s.searches) {
            if (text.empty()) continue;
            auto [it, fresh] = queries.try_emplace(text);
            Query& q = it->second;
            ++q.count;
            q.sessions.insert(s.common->entryIndex);
            if (!goalReport) continue;
            if (fresh) q.goals.emplace(NewGoalCounts(table, *in.run));
            if (counted.insert(it->first).second) CountSessionGoals(*q.goals, *s.common, table.goalIds);
        }
    }

    std::vector<std::pair<const std::string*, Query*>> order;
    for (auto& [text, q] : queries) {
        if (q.goals)
            for (std::size_t k = 0; k < table.goalIds.size(); ++k)
                q.goals->SetDenominator(static_cast<int>(k), static_cast<std::int32_t>(q.sessions.size()));
        order.emplace_back(&text, &q);
    }
    std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) {
        return a.second->count != b.second->count ? a.second->count > b.second->count : *a.first > *b.first;
    });

    ReportOutput out;
    out.hasReferenceBlock = true;
    const std::vector<char> aol = AolMarks(*in.run);
    const std::size_t cut = in.arabic ? 508 : 254;
    std::int32_t row = 1;
    for (const auto& [text, q] : order) {
        out.references[row] = References(q->sessions, *in.run, aol);
        std::vector<unsigned char> r = table.NewRow(row);
        if (!table.columns.empty()) {
            const ResultTable::Column& c = table.columns.front();
            PutTextCell(r.data() + c.offset, std::min<int>(c.width, static_cast<int>(cut) + 1),
                        std::string_view(*text).substr(0, cut));
        }
        int goal = 0;
        for (std::size_t k = 1; k < table.columns.size(); ++k) {
            const ResultTable::Column& c = table.columns[k];
            unsigned char* cell = r.data() + c.offset;
            if (c.code == fieldcode::kPagesAccessed)
                le::PutI32(cell, q->count);
            else if (c.code == fieldcode::kVisits)
                le::PutI32(cell, static_cast<std::int32_t>(q->sessions.size()));
            else if (IsGoalFieldCode(c.code))
                PutCountedGoalCell(cell, q->goals ? &*q->goals : nullptr, goal++);
        }
        out.rows.push_back(std::move(r));
        ++row;
    }
    return out;
}

} // namespace quarn
