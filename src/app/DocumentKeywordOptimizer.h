// The document's keyword optimiser as the search-phrase report feeds it.
#pragma once

#include "output/ReportEngineDocument.h"

namespace quarn {

class CDaoViewDoc;

class DocumentKeywordOptimizer final : public ReportKeywordOptimizer {
  public:
    explicit DocumentKeywordOptimizer(CDaoViewDoc& doc) : doc_(doc) {}
    void SetupConversionTarget(const GlobalReportsDefinition& definition) override;
    // With the pass's paid-click flag: a paid click met, or the stored paid-click visitors.
    void SetSessionTable(EntryPage* root) override;
    void AccumulateSession(const std::string& phrase, const SessionSet& sessions) override;
    void AccumulateRows(std::span<const RefererStatMap::value_type> rows, int threads) override;
    bool SaveDb() override;
    std::filesystem::path FilePath() const override;

  private:
    CDaoViewDoc& doc_;
};

} // namespace quarn
