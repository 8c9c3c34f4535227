#include "output/GoalCounting.h"

#include "reports/ResultTables.h"

namespace quarn {

void AttachAllMatchingActions(ActionResult& row, const EntryPage& visitor,
                              const std::vector<std::int32_t>& ids) {
    AttachSessionGoals(row, visitor, ids, true);
}

void AttachFirstMatchingAction(ActionResult& row, const EntryPage& visitor,
                               const std::vector<std::int32_t>& ids) {
    AttachSessionGoals(row, visitor, ids, false);
}

} // namespace quarn
