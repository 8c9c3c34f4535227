// A keyed report recomputed over a window of dates and hours from its per-visitor records,
// handed to the report list while the quick date filter is on.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "output/RecPerTimeConverter.h"
#include "reports/ReportListRows.h"
#include "store/FieldReportsDefinition.h"

namespace quarn {

// The reports whose rows can be recomputed from their per-visitor records.
bool QuickDateFilterReport(std::int32_t reportId);

class QuickDateWindow final : public DateWindowReport {
  public:
    // folder and projectType as the report engine wrote the records with.
    QuickDateWindow(std::filesystem::path folder, int projectType, std::int32_t reportId,
                    const std::vector<FieldReportsDefinition>& columns);

    bool HasRecordFile() const { return converter_.HasRecordFile(reportId_); }
    // Reads the records of [first, last]; false when there are none to read or they do not fit
    // the report's columns (the converter has said why).
    bool Recompute(std::int32_t first, std::int32_t last);

    std::int32_t ReportId() const override { return reportId_; }
    std::unique_ptr<ListRecords> Rows(const std::vector<ResultColumn>& columns) override;
    void GetVisitorsForKey(std::string_view rowKeyText, std::vector<std::int32_t>& ids) const override {
        converter_.GetVisitorsForKey(rowKeyText, ids);
    }
    const RecPerTimeConverter& Converter() const { return converter_; }
    // The window's statistics of one row key (its pages ranges built); null when it is absent.
    const KeyVisitorStats* KeyStatistics(std::string_view rowKeyText) {
        return converter_.GetKeyStatistics(rowKeyText);
    }

  private:
    RecPerTimeConverter converter_;
    std::int32_t reportId_;
    std::vector<FieldReportsDefinition> columns_;
};

} // namespace quarn
