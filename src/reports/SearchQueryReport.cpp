#include "reports/SearchQueryReport.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <unordered_map>

#include "config/GlobalReportsDefinition.h"
#include "goals/ActionResult.h"
#include "platform/Bytes.h"
#include "reports/RowSlots.h"
#include "store/ReportFieldCode.h"

namespace quarn {

ReportOutput BuildSearchQueryReport(const ResultTable& table, const GlobalReportsDefinition& d,
                                    const ItemReportInputs& in) {
    struct Query {
        std::string_view text;
        std::int32_t count = 0;
        std::int32_t lastSession = -1; // the session that last searched it
        RowSessions sessions;
        std::optional<ActionResult> goals;
    };
    // The phrases point into the sessions' search lists, which outlive the report.
    std::unordered_map<std::string_view, std::int32_t> slots;
    std::vector<Query> queries;
    const bool goalReport = !table.goalIds.empty();
    std::int32_t session = 0;
    for (const ItemReportSession& s : in.sessions) {
        ++session;
        if (!s.common || s.common->filteredOut || ExcludedByDefinition(*s.common, d)) continue;
        for (const std::string& text : s.searches) {
            if (text.empty()) continue;
            const auto [it, fresh] = slots.try_emplace(text, static_cast<std::int32_t>(queries.size()));
            if (fresh) queries.emplace_back().text = it->first;
            Query& q = queries[static_cast<std::size_t>(it->second)];
            ++q.count;
            q.sessions.Add(s.common->entryIndex);
            const bool firstInSession = q.lastSession != session;
            q.lastSession = session;
            if (!goalReport) continue;
            if (fresh) q.goals.emplace(NewGoalCounts(table, *in.run));
            if (firstInSession) CountSessionGoals(*q.goals, *s.common, table.goalIds);
        }
    }

    std::vector<std::pair<const std::string_view*, Query*>> order;
    order.reserve(queries.size());
    for (Query& q : queries) {
        if (q.goals)
            for (std::size_t k = 0; k < table.goalIds.size(); ++k)
                q.goals->SetDenominator(static_cast<int>(k), static_cast<std::int32_t>(q.sessions.size()));
        order.emplace_back(&q.text, &q);
    }
    // Counts, then texts, both descending: a total order.
    std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) {
        return a.second->count != b.second->count ? a.second->count > b.second->count : *a.first > *b.first;
    });

    ReportOutput out;
    out.hasReferenceBlock = true;
    const std::vector<char> aol = AolMarks(*in.run);
    const std::size_t cut = in.arabic ? 508 : 254;
    std::int32_t row = 1;
    for (const auto& [text, q] : order) {
        out.references[row] = References(q->sessions.Entries(), *in.run, aol);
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
