#include "app/ReportCatalogue.h"

#include "app/CDaoViewDoc.h"

namespace quarn {

std::vector<CatalogueEntry> ReportCatalogue::Categories() const {
    std::vector<CatalogueEntry> out;
    for (CatalogueEntry& e : Entries())
        if (e.IsCategory()) out.push_back(std::move(e));
    return out;
}

ReadResult<std::set<std::int32_t>> ReportCatalogue::StoredReports() const {
    return ReadStoredReports(ResultStore());
}

bool ReportCatalogue::HasResults(std::int32_t id) const {
    const auto ids = StoredReports();
    return ids && ids->count(id) != 0;
}

ReadResult<ResultReader> ReportCatalogue::OpenReport(std::int32_t id) const {
    return ResultReader::Open(ResultStore(), id, Definition(id));
}

ReadResult<DateSpan> ReportCatalogue::StoredPeriod() const { return ReadStoreDateRange(ResultStore()); }

std::vector<CatalogueEntry> DocumentReportCatalogue::Entries() const {
    std::vector<CatalogueEntry> out;
    out.reserve(doc_.project.reportDefinitions.size());
    for (const auto& [id, d] : doc_.project.reportDefinitions)
        out.push_back({id, d.name, d.int_col2, d.owner, d.IsOff(), d.RefererSection});
    return out;
}

const GlobalReportsDefinition* DocumentReportCatalogue::Definition(std::int32_t id) const {
    const auto it = doc_.project.reportDefinitions.find(id);
    return it == doc_.project.reportDefinitions.end() ? nullptr : &it->second;
}

std::filesystem::path DocumentReportCatalogue::ResultStore() const { return doc_.resultStorePath; }
std::int32_t DocumentReportCatalogue::CurrentReport() const { return doc_.currentReportId; }
void DocumentReportCatalogue::SetCurrentReport(std::int32_t id) { doc_.currentReportId = id; }

} // namespace quarn
