// The cross table of pages and search engines: one row per page reached from outside, one
// column per engine among the four that brought the most visits, then the others and the total.
#include <algorithm>

#include "config/GlobalReportsDefinition.h"
#include "output/ReportEngine.h"
#include "platform/Bytes.h"
#include "platform/Error.h"
#include "reports/ReportSessionView.h"

namespace quarn {

namespace {

constexpr int kTopEngines = 4;
constexpr int kCodeFirstEngine = 91; // F_ENGINE1 .. F_ENGINE4
constexpr int kCodeLastEngine = 94;
constexpr int kCodeOthers = 75; // F_OTHERS
constexpr int kCodeTotal = 76;  // F_TOTAL

} // namespace

std::unique_ptr<EngineTaskOutput> ReportEngine::doReport6(const EngineTaskContext& task,
                                                          const RefererStatMap* engines,
                                                          const RefererStatMap* pages, std::int32_t reportId,
                                                          std::int32_t defSortCol) const {
    // The engines by visits, largest first; among equal counts the later name first.
    std::vector<std::pair<std::int32_t, std::string>> ranked;
    if (engines)
        for (const auto& [name, st] : *engines)
            ranked.emplace_back(st.visitCount, std::string(name));
    std::sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first > b.first : a.second > b.second;
    });
    std::vector<std::string> names;
    for (std::size_t i = 0; i < ranked.size() && i < kTopEngines; ++i)
        names.push_back(ranked[i].second);

    auto output = std::make_unique<EngineReportOutput>();
    EngineReport& report = output->report;
    const int top = static_cast<int>(names.size());
    BeginReport(task, reportId, report, 1, top > 0 ? 1 : -1, top, names);
    const ResultTable& table = report.table;
    // Others and Total follow all of the definition's engine columns, also with fewer engines.
    int others = -1, total = -1;
    for (std::size_t c = 1; c < table.columns.size(); ++c) {
        const int code = table.columns[c].code;
        if (static_cast<int>(c) <= top || (code >= kCodeFirstEngine && code <= kCodeLastEngine)) continue;
        if (code == kCodeOthers && others < 0) others = table.columns[c].offset;
        if (code == kCodeTotal && total < 0) total = table.columns[c].offset;
    }
    report.indexField = defSortCol > 0 ? defSortCol : 2;
    if (pages) {
        // The pages in the byte order of their texts, as their map holds them.
        std::int32_t number = 1;
        for (const auto& page : *pages) {
            const auto* entry = &page;
            unsigned char* row = report.NewRow(number++);
            PutTextCell(row + table.columns[0].offset, table.keyWidth, entry->first);
            std::int64_t sum = 0, shown = 0;
            for (const auto& [engine, visits] : entry->second.engineVisits)
                sum += visits;
            for (int i = 0; i < top && static_cast<std::size_t>(i + 1) < table.columns.size(); ++i) {
                const auto it = entry->second.engineVisits.find(names[static_cast<std::size_t>(i)]);
                const std::int32_t visits = it == entry->second.engineVisits.end() ? 0 : it->second;
                le::PutI32(row + table.columns[static_cast<std::size_t>(i + 1)].offset, visits);
                shown += visits;
            }
            if (others >= 0) le::PutI32(row + others, static_cast<std::int32_t>(sum - shown));
            if (total >= 0) le::PutI32(row + total, static_cast<std::int32_t>(sum));
        }
    }
    return output;
}

} // namespace quarn
