// What the referrer analysis of a pass reads of the document (RefererDocument), and the
// referrer host of a pass built on it.
#pragma once

#include <memory>

#include "app/RunState.h"
#include "scan/ScanReferrerHost.h"
#include "visitors/RefererManager.h"

namespace quarn {

class DocumentReferrers final : public RefererDocument {
  public:
    DocumentReferrers(CDaoViewDoc& doc, const ScanPassPlan& plan) : doc_(doc), plan_(plan) {}

    std::int32_t WordSetMinimum() const override;
    std::filesystem::path RunStorePath() const override { return plan_.runStore; }
    // The run's report engine for the referrer reports.
    std::unique_ptr<ReferrerReportEngine>
    MakeReferrerReportEngine(std::string_view caption, const std::filesystem::path& storePath) override;

  private:
    CDaoViewDoc& doc_;
    ScanPassPlan plan_;
};

// The referrer host of one pass: the project's definitions and folders, the program's engine list.
std::unique_ptr<ScanReferrerHost> MakeScanReferrerHost(CDaoViewDoc& doc, RefererDocument& document);

} // namespace quarn
