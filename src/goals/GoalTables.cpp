#include "goals/GoalTables.h"

#include "platform/SettingsDatabase.h"

namespace quarn {

void EnsureGoalTables(SettingsDatabase& db) {
    if (!db.CanUpdate()) return;
    if (!db.TableExists("Actions")) db.Execute(kCreateActions);
    if (!db.TableExists("GlobalFilters")) db.Execute(kCreateGlobalFilters);
    if (!db.TableExists("Filters")) db.Execute(kCreateFilters);
}

} // namespace quarn
