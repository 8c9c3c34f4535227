#include "app/DocumentReferrers.h"

#include "app/CDaoViewDoc.h"

namespace quarn {

std::int32_t DocumentReferrers::WordSetMinimum() const { return doc_.Settings().nbCommonWords; }

std::unique_ptr<ReferrerReportEngine>
DocumentReferrers::MakeReferrerReportEngine(std::string_view /*caption*/,
                                            const std::filesystem::path& /*storePath*/) {
    return nullptr;
}

std::unique_ptr<ScanReferrerHost> MakeScanReferrerHost(CDaoViewDoc& doc, RefererDocument& document) {
    ScanReferrerSettings settings;
    settings.projectFolder = doc.GetProjectFolder();
    settings.dataFolder = doc.GetDataFolder();
    settings.definitions = &doc.project.reportDefinitions;
    settings.engines = &doc.SearchEngines();
    return std::make_unique<ScanReferrerHost>(document, std::move(settings));
}

} // namespace quarn
