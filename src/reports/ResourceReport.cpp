#include "reports/ResourceReport.h"

#include <algorithm>
#include <cstring>

#include "platform/Bytes.h"

namespace quarn {

namespace {

// A text that fills its column is stored without a closing zero.
void PutFullTextCell(unsigned char* cell, int width, std::string_view text) {
    if (width > 0)
        std::memcpy(cell, text.data(), std::min<std::size_t>(text.size(), static_cast<std::size_t>(width)));
}

} // namespace

ReportOutput BuildResourceReport(const ResultTable& table, const ItemReportInputs& in) {
    std::map<std::string, ResourceReferralStats> resources;
    for (const ItemReportSession& s : in.sessions) {
        // Only the global filters apply: the definition's exclusions are not consulted.
        if (!s.common || s.common->filteredOut || !s.resources) continue;
        for (const auto& [url, entry] : *s.resources) {
            ResourceReferralStats& into = resources[url];
            for (const auto& [referrer, figures] : entry.referrers) {
                auto& r = into.referrers[referrer];
                r.first += figures.first;
                r.second += figures.second;
            }
            into.totalCount += entry.totalCount;
            into.totalKiloBytes += entry.totalKiloBytes;
        }
    }
    std::vector<std::pair<const std::string*, const ResourceReferralStats*>> order;
    for (const auto& [url, r] : resources)
        order.emplace_back(&url, &r);
    std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) {
        return a.second->totalCount != b.second->totalCount ? a.second->totalCount > b.second->totalCount
                                                            : *a.first > *b.first;
    });

    ReportOutput out;
    if (table.columns.size() < 5) {
        if (!order.empty()) out.failure = "The report " + table.name + " needs five columns.";
        return out;
    }
    const ResultTable::Column &urlCol = table.columns[0], &refCol = table.columns[1],
                              &hitCol = table.columns[2], &kbCol = table.columns[3],
                              &ownerCol = table.columns[4];
    std::int32_t row = 1;
    for (const auto& [url, r] : order) {
        const std::int32_t parent = row++;
        for (const auto& [referrer, figures] : r->referrers) {
            std::vector<unsigned char> child = table.NewRow(row++);
            PutFullTextCell(child.data() + urlCol.offset, urlCol.width, *url);
            PutFullTextCell(child.data() + refCol.offset, refCol.width, referrer);
            le::PutI32(child.data() + hitCol.offset, figures.first);
            le::PutF64(child.data() + kbCol.offset, static_cast<double>(figures.second));
            le::PutI32(child.data() + ownerCol.offset, parent);
            out.rows.push_back(std::move(child));
        }
        std::vector<unsigned char> head = table.NewRow(parent);
        PutFullTextCell(head.data() + urlCol.offset, urlCol.width, *url);
        le::PutI32(head.data() + hitCol.offset, r->totalCount);
        le::PutF64(head.data() + kbCol.offset, static_cast<double>(r->totalKiloBytes));
        out.rows.push_back(std::move(head));
    }
    return out;
}

} // namespace quarn
