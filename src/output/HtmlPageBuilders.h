// The page builders of the HTML export: the result table of one report turned into the rows,
// headers and per-row charts of its flat or grouped table, written by the page writer.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "config/GlobalReportsDefinition.h"
#include "goals/ActionDef.h"
#include "goals/PricePersistence.h"
#include "output/HtmlPageWriter.h"
#include "platform/Error.h"
#include "util/PageAliases.h"

namespace quarn {

class ResultReader;
class ResultRows;
class RowDistributions;

// A page builder that cannot go on (a folder or a page that cannot be written). The export ends
// with its message.
class HtmlExportError : public QuarnError {
  public:
    using QuarnError::QuarnError;
};

// What the builders read of the document and the project.
struct HtmlExportContext {
    std::string siteDomain;
    bool arabic = false;        // the program-wide Arabic (windows-1256) setting
    bool projectArabic = false; // the project's is_arabic setting
    bool aliasMode = false;
    const PageAliasMap* aliases = nullptr;
    const GoalState* goals = nullptr;
    int moneyMode = 1;                              // 1 net revenue, 2 ROI, 3 cost
    std::map<std::int32_t, PriceMap> userRecording; // reports 18, 19, 21 and 39: row key -> price per click
    std::filesystem::path customReportStore;        // "cust_rep.db", where the report list reads it
};

// Grouped for a report with a sub group whose detail limit is above 0 or -1 (every detail row).
bool UsesGroupedLayout(const GlobalReportsDefinition& definition);

// The page-writing state of one export.
class HtmlReportPages {
  public:
    explicit HtmlReportPages(const HtmlExportContext& context);
    ~HtmlReportPages();

    void SetOutputFolder(std::filesystem::path folder) { outputFolder_ = std::move(folder); }
    void SetStorePath(std::filesystem::path path) { storePath_ = std::move(path); }
    void SetDateRange(std::string from, std::string to) {
        dateFrom_ = std::move(from);
        dateTo_ = std::move(to);
    }
    void SetPageHeading(std::string heading) { pageHeading_ = std::move(heading); }

    // Build and write the report's table into page; false when the report has no table to show
    // (missing or empty; report 42 without its store): the page is not touched. Throws
    // HtmlExportError when a file cannot be written.
    bool WriteReportPage(const std::filesystem::path& page, const GlobalReportsDefinition& definition,
                         bool newPage, bool closePage, bool noRowCharts);
    bool WriteGroupedReportPage(const std::filesystem::path& page, const GlobalReportsDefinition& definition,
                                bool newPage, bool closePage, bool noRowCharts);

    // The tables as the writer gets them (nullopt: no table), for the two builders above.
    std::optional<HtmlTable> BuildFlatTable(const GlobalReportsDefinition& definition, bool noRowCharts);
    std::optional<HtmlTable> BuildGroupedTable(const GlobalReportsDefinition& definition, bool noRowCharts);

    int ChartsWritten() const { return chartsWritten_; }

  private:
    std::filesystem::path ReportStore(const GlobalReportsDefinition& definition) const;
    // The per-row picture of a row's pages-per-visit distribution; empty when none was drawn.
    std::string RowChart(std::int32_t reportId, std::int32_t rowKey, std::size_t rowIndex,
                         const std::string& table);
    // The same for row r of a report that has a pages-per-visit column (empty otherwise).
    std::string RowChartOf(const GlobalReportsDefinition& d, const ResultReader& reader,
                           const ResultRows& rows, std::size_t r, std::size_t index, bool noRowCharts);
    HtmlPageHead Head() const;
    bool Write(const std::filesystem::path& page, const HtmlTable& table, bool newPage, bool closePage);

    const HtmlExportContext& context_;
    std::filesystem::path outputFolder_;
    std::filesystem::path storePath_;
    std::string dateFrom_, dateTo_, pageHeading_;
    std::unique_ptr<RowDistributions> distributions_;
    int chartsWritten_ = 0;
};

// The percentage cells: after a cell whose next header is "%", its share of the column total;
// after one whose next header is "%%", its share of the row's total over the "%%" columns.
void AddPercentagesAndTotal(std::vector<ReportRow>& rows, const std::vector<std::string>& headers);

} // namespace quarn
