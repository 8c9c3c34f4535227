#include "goals/GoalTables.h"

#include "platform/SettingsDatabase.h"

namespace quarn {

void EnsureGoalTables(SettingsDatabase& db) {
    if (!db.CanUpdate()) return;
    if (!db.TableExists("Actions")) db.Execute(kCreateActions);
    if (!db.TableExists("GlobalFilters")) db.Execute(kCreateGlobalFilters);
    if (!db.TableExists("Filters")) db.Execute(kCreateFilters);
}

std::string RowText(const DbRecordset& rs, int col) {
    constexpr size_t kMaxRowText = 511;
    std::string text = rs.Ansi(col);
    if (text.size() > kMaxRowText) text.resize(kMaxRowText);
    return text;
}

} // namespace quarn
