#include "app/DocumentReferrers.h"

#include "app/CDaoViewDoc.h"
#include "app/DocumentReportEngine.h"
#include "output/ReportEngine.h"

namespace quarn {

std::int32_t DocumentReferrers::WordSetMinimum() const { return doc_.Settings().nbCommonWords; }

std::unique_ptr<ReferrerReportEngine>
DocumentReferrers::MakeReferrerReportEngine(std::string_view caption,
                                            const std::filesystem::path& storePath) {
    return MakeReportEngine(std::make_unique<DocumentReportEngine>(doc_), caption, storePath);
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
