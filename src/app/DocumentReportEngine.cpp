#include "app/DocumentReportEngine.h"

#include "app/CDaoViewDoc.h"
#include "reports/AheadTasks.h"
#include "store/LookupCaches.h"
#include "util/SiteContext.h"

namespace quarn {

const GlobalReportsDefinition* DocumentReportEngine::ReportDefinition(std::int32_t reportId) const {
    const auto& definitions = doc_.project.reportDefinitions;
    const auto it = definitions.find(reportId);
    return it == definitions.end() ? nullptr : &it->second;
}

const ActionDef* DocumentReportEngine::Goal(std::int32_t goalId) const { return doc_.run.goals.Find(goalId); }

const RunPriceMap* DocumentReportEngine::KeywordPrices() const { return &doc_.run.prices.phrasePrices; }

CookieManager* DocumentReportEngine::Cookies() { return doc_.run.cookies.get(); }

std::filesystem::path DocumentReportEngine::ResultFolder() const { return doc_.ResultOrProjectFolder(); }

int DocumentReportEngine::ProjectType() const { return doc_.GetCumulativeMode(); }

bool DocumentReportEngine::WideText() const { return CurrentSite().unicodeCharset; }

std::int32_t DocumentReportEngine::SessionNumberBase(const std::filesystem::path& clickPathStore) const {
    // Read before the pass writes its sessions: the number the click-path store goes on from.
    return GetLastSessionNo(clickPathStore);
}

const RunPriceMap* DocumentReportEngine::NetworkPrices() const { return &doc_.run.prices.networkPrices; }

const GlobalFilterList* DocumentReportEngine::GlobalFilters() const {
    return &doc_.run.filters.globalFilters;
}

const ZoneManager* DocumentReportEngine::FilterZones() const { return &doc_.run.countries; }

// With the other pay-per-click files, where their readers look.
std::filesystem::path DocumentReportEngine::PaidVisitorFolder() const { return doc_.WorkFileFolder(); }

int DocumentReportEngine::ReportThreads() const { return ReportThreadsFor(doc_.run.reportThreads); }

} // namespace quarn
