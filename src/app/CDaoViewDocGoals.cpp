// The document's filters and goals commands over the project database.
#include "app/CDaoViewDoc.h"
#include "goals/FilterPersistence.h"
#include "goals/GoalPersistence.h"

namespace quarn {

int CDaoViewDoc::SaveGlobalFilter(const GlobalFilterList& list, std::string_view name, int scope,
                                  bool deleteFiltersIn) {
    PointDatabaseAtProject();
    if (!db_) db_ = std::make_unique<SettingsDatabase>();
    FilterProject fp{&db_, projectDatabasePath, ResultOrProjectFolder(), &project.general, currentReportId, {}};
    const int saved = quarn::SaveGlobalFilter(fp, list, name, scope, deleteFiltersIn);
    if (db_) db_->Close();
    return saved;
}

void CDaoViewDoc::OnGlobalFilters(GlobalFiltersDialog& dialog) {
    PointDatabaseAtProject();
    if (!db_) db_ = std::make_unique<SettingsDatabase>();
    FilterProject fp{&db_, projectDatabasePath, ResultOrProjectFolder(), &project.general, currentReportId,
                     [this] { UpdateKeyHelpLine(); }};
    quarn::OnGlobalFilters(fp, run.filters, dialog);
    if (db_) db_->Close();
}

void CDaoViewDoc::OnGlobalActions(GoalsDialog& dialog, std::int32_t preset) {
    PointDatabaseAtProject();
    if (!db_) db_ = std::make_unique<SettingsDatabase>();
    const DocumentGoalZones zones(*this);
    GoalProject gp{&db_, projectDatabasePath, &project.reportDefinitions, GetCumulativeMode() == 1,
                   &Config().searchEngines, &zones};
    quarn::OnGlobalActions(gp, run.goals, dialog, preset);
    if (db_) db_->Close();
}

} // namespace quarn
