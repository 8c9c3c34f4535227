// The column set of the current report while the per-report configuration pages edit it: the
// report's columns, the columns that may be offered for it and the offered ones it lacks.
#pragma once

#include <cstdint>
#include <list>
#include <optional>
#include <vector>

#include "config/GlobalReportsDefinition.h"
#include "goals/ActionDef.h"

namespace quarn {

class CDaoViewDoc;

class ColumnManager {
  public:
    // The manager of the document's current report; empty when the report has no definition.
    static std::optional<ColumnManager> ForCurrentReport(const CDaoViewDoc& document);
    // The same from the parts of the document it reads (the goals are not owned and must
    // outlive the manager).
    static std::optional<ColumnManager> Make(const ReportDefinitionMap& definitions, std::int32_t reportId,
                                             const std::vector<ActionDef>& goals);
    virtual ~ColumnManager() = default;

    // Reloads the definition and the current and offered columns (the missing columns stay);
    // false, with nothing changed, when the report has no definition any more.
    bool ResetColumns(const ReportDefinitionMap& definitions);
    bool ResetColumns(const CDaoViewDoc& document);

    // The pages edit the current columns in place.
    std::list<FieldReportsDefinition>& GetColumns() { return currentColumns_; }
    const std::list<FieldReportsDefinition>& AvailableColumns() const { return availableColumns_; }
    // The offered columns missing from the current ones, with the "%" column always among them.
    std::list<FieldReportsDefinition>& ComputeUnusedColumns();
    const GlobalReportsDefinition& Definition() const { return definition_; }
    // Appends the columns offered for key column code key.
    void AddComputedColumns(int key);

    std::int32_t selection = -1; // selected entry; -1 none
    std::int32_t sortKind = 0;   // set by the screen-configuration page

  private:
    ColumnManager(std::int32_t reportId, const std::vector<ActionDef>& goals)
        : reportId_(reportId), goals_(&goals) {}
    bool Load(const ReportDefinitionMap& definitions);
    void Add(int code, const char* caption) { availableColumns_.emplace_back(code, caption); }
    void AddGoalColumns(int key, bool referrerForm);

    std::int32_t reportId_;
    const std::vector<ActionDef>* goals_;
    GlobalReportsDefinition definition_;
    std::list<FieldReportsDefinition> currentColumns_;
    std::list<FieldReportsDefinition> availableColumns_;
    std::list<FieldReportsDefinition> missingColumns_;
};

} // namespace quarn
