// What the report engine of a pass reads of the document (ReportEngineDocument).
#pragma once

#include <memory>

#include "app/DocumentKeywordOptimizer.h"
#include "app/RunState.h"
#include "output/ReportEngineDocument.h"

namespace quarn {

class DocumentReportEngine final : public ReportEngineDocument {
  public:
    explicit DocumentReportEngine(CDaoViewDoc& doc) : doc_(doc) {}

    const GlobalReportsDefinition* ReportDefinition(std::int32_t reportId) const override;
    const ActionDef* Goal(std::int32_t goalId) const override;
    const RunPriceMap* KeywordPrices() const override;
    CookieManager* Cookies() override;
    std::filesystem::path ResultFolder() const override;
    int ProjectType() const override;
    bool WideText() const override;
    std::int32_t SessionNumberBase(const std::filesystem::path& clickPathStore) const override;
    const RunPriceMap* NetworkPrices() const override;
    const GlobalFilterList* GlobalFilters() const override;
    const ZoneManager* FilterZones() const override;
    std::filesystem::path PaidVisitorFolder() const override;
    int ReportThreads() const override;
    ReportKeywordOptimizer* KeywordOptimizer() override { return &keywords_; }

  private:
    CDaoViewDoc& doc_;
    DocumentKeywordOptimizer keywords_{doc_};
};

} // namespace quarn
