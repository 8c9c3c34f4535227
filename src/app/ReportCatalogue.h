// The face of the document that the report tree, the report list, the charts and the exports
// read: the open project's report definitions and categories, and what the current result
// store holds of them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "config/GlobalReportsDefinition.h"
#include "reports/ResultReader.h"

namespace quarn {

class CDaoViewDoc;

// One definition as the tree places it.
struct CatalogueEntry {
    std::int32_t id = 0;
    std::string name;
    int level = 0;          // 0 category, 1 report, 2 sub-report; other levels are not shown
    std::int32_t owner = 0; // the entry above; GlobalReportsDefinition::kRemovedOwner when removed
    bool off = false;       // deactivated or removed from the tree
    bool referrerSection = false;

    bool IsCategory() const { return level == 0; }
};

class ReportCatalogue {
  public:
    virtual ~ReportCatalogue() = default;
    // Every definition of the open project, in ascending id order.
    virtual std::vector<CatalogueEntry> Entries() const = 0;
    // The definitions of level 0, in ascending id order.
    virtual std::vector<CatalogueEntry> Categories() const;
    // The definition of a report; null when the project has none of that id.
    virtual const GlobalReportsDefinition* Definition(std::int32_t id) const = 0;
    // The store whose "r_<id>" tables the views show.
    virtual std::filesystem::path ResultStore() const = 0;
    // The report ids whose tables the result store holds, read anew on each call.
    virtual ReadResult<std::set<std::int32_t>> StoredReports() const;
    // Whether the result store holds the report's table (false also when it cannot be read).
    virtual bool HasResults(std::int32_t id) const;
    // A reader of the report's table, laid out by its current definition.
    virtual ReadResult<ResultReader> OpenReport(std::int32_t id) const;
    // The processed span of the result store.
    virtual ReadResult<DateSpan> StoredPeriod() const;
    // The report the views show; -1 when none.
    virtual std::int32_t CurrentReport() const = 0;
    virtual void SetCurrentReport(std::int32_t id) = 0;
};

// The catalogue of a document (which must outlive it).
class DocumentReportCatalogue final : public ReportCatalogue {
  public:
    explicit DocumentReportCatalogue(CDaoViewDoc& doc) : doc_(doc) {}
    std::vector<CatalogueEntry> Entries() const override;
    const GlobalReportsDefinition* Definition(std::int32_t id) const override;
    std::filesystem::path ResultStore() const override;
    std::int32_t CurrentReport() const override;
    void SetCurrentReport(std::int32_t id) override;

  private:
    CDaoViewDoc& doc_;
};

} // namespace quarn
