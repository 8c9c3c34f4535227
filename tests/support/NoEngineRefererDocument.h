// A referrer document without a report engine: the referrer analysis gathers its statistics and
// computes no report.
#pragma once

#include <filesystem>
#include <memory>
#include <string_view>

#include "visitors/RefererManager.h"

namespace quarn::test {

class NoEngineRefererDocument final : public RefererDocument {
  public:
    std::int32_t WordSetMinimum() const override { return 0; }
    std::filesystem::path RunStorePath() const override { return {}; }
    std::unique_ptr<ReferrerReportEngine> MakeReferrerReportEngine(std::string_view,
                                                                   const std::filesystem::path&) override {
        return nullptr;
    }
};

} // namespace quarn::test
