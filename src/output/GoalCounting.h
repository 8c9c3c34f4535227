// How the goals of one visitor reach the goal counts of a report row: every goal clone of the
// visitor that matches a goal column, or only the first per column.
#pragma once

#include <cstdint>
#include <vector>

namespace quarn {

class ActionResult;
class EntryPage;

// For each goal column i, every clone of the visitor with goal id ids[i] counts into column i,
// as often as it matches.
void AttachAllMatchingActions(ActionResult& row, const EntryPage& visitor,
                              const std::vector<std::int32_t>& ids);
// For each goal column i, only the first such clone counts.
void AttachFirstMatchingAction(ActionResult& row, const EntryPage& visitor,
                               const std::vector<std::int32_t>& ids);

} // namespace quarn
