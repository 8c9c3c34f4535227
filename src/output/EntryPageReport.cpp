// The entry-page report: one row per page a visit entered by, with the entries from each
// referrer source (search engines, external sites, internal referrers, none) and their total,
// the largest total first.
#include <map>

#include "config/GlobalReportsDefinition.h"
#include "output/ReportEngine.h"
#include "platform/Bytes.h"
#include "platform/Error.h"
#include "reports/ReportSessionView.h"

namespace quarn {

namespace {

// The report's own block id: the list view reads the entry pages' references under it.
constexpr std::int32_t kEntryPageReferencesId = 24;

struct PageEntries {
    std::int64_t total = 0;
    std::int64_t sources[4] = {0, 0, 0, 0}; // search engines, external sites, internal, none
    SessionSet sessions;
};

} // namespace

std::unique_ptr<EngineTaskOutput>
ReportEngine::doReport4(const EngineTaskContext& task, const RefererStatMap* pages,
                        const RefererStatMap* externalReferrers, const EntryPageMap* noReferrer,
                        const EntryPageMap* internal, std::int32_t reportId, std::int32_t defSortCol) const {
    auto output = std::make_unique<EngineReportOutput>();
    EngineReport& report = output->report;
    BeginReport(task, reportId, report);
    const ResultTable& table = report.table;

    std::map<std::string, PageEntries, std::less<>> byPage;
    const auto add = [&](std::string_view page, int source, std::int64_t count, const SessionSet& sessions) {
        auto at = byPage.find(page);
        if (at == byPage.end()) at = byPage.emplace(std::string(page), PageEntries{}).first;
        PageEntries& p = at->second;
        p.total += count;
        p.sources[source] += count;
        p.sessions.AppendUnordered(sessions);
    };
    if (pages)
        for (const auto& [page, st] : *pages)
            if (st.entryCounter != 0) add(page, 0, st.entryCounter, st.sessions);
    if (externalReferrers)
        for (const auto& [referrer, st] : *externalReferrers)
            for (const auto& [page, sub] : st.pages)
                add(page, 1, sub.count, sub.sessions);
    if (noReferrer)
        for (const auto& [page, sub] : *noReferrer)
            add(page, 3, sub.count, sub.sessions);
    if (internal)
        for (const auto& [page, sub] : *internal)
            add(page, 2, sub.count, sub.sessions);

    // Equal totals: the page whose text sorts later comes first.
    std::multimap<std::int64_t, PageEntries*> order;
    for (auto& [page, p] : byPage)
        order.emplace(p.total, &p);
    std::map<const PageEntries*, const std::string*> keyOf;
    for (auto& [page, p] : byPage)
        keyOf[&p] = &page;

    report.writeReferences = true;
    report.referencesId = kEntryPageReferencesId;
    report.indexField = defSortCol > 0 ? defSortCol : 2;
    std::int64_t totals[5] = {0, 0, 0, 0, 0};
    std::int32_t number = 1;
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        PageEntries& p = *it->second;
        p.sessions.Normalize();
        unsigned char* row = report.NewRow(number);
        PutTextCell(row + table.columns[0].offset, table.keyWidth, *keyOf[&p]);
        const std::int64_t cells[5] = {p.sources[0], p.sources[1], p.sources[2], p.sources[3], p.total};
        for (std::size_t c = 1; c < table.columns.size() && c <= 5; ++c) {
            le::PutI32(row + table.columns[c].offset, static_cast<std::int32_t>(cells[c - 1]));
            totals[c - 1] += cells[c - 1];
        }
        AddReferences(report, number, p.sessions);
        ++number;
    }
    if (report.rowCount > 0) {
        report.writeTotals = true;
        for (std::size_t c = 1; c < table.columns.size() && c <= 5; ++c)
            report.totals.push_back({table.columns[c].field, false, totals[c - 1], 0.0});
    }
    return output;
}

} // namespace quarn
