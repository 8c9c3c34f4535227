// What the conversion-goals dialog needs besides its controls: the goal types it offers with
// their names and target inputs, the checks of an edited goal and the record they build.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "goals/ActionDef.h"
#include "goals/GoalScope.h"

namespace quarn {

// How a goal type takes its target.
enum class GoalTargetKind {
    kNone,      // no target (6, 8, 18)
    kText,      // an address typed in (1, 10, 13, 15)
    kZone,      // a zone name (9)
    kEngine,    // a search engine's name (14)
    kSystem,    // one of the 16 operating systems (19)
    kDays,      // a number of days (17)
    kCompare,   // "=", "<" or ">" and a number (11, 12)
    kMembers,   // other goals joined by "AND", "OR" or "AND_NOT" (50)
};

struct GoalTypeInfo {
    std::int32_t type;
    std::string_view name;
    GoalTargetKind target;
};

// The offered goal types in the order of the type list.
const std::vector<GoalTypeInfo>& GoalTypes();
// The entry of a type; null for a type the dialog does not offer.
const GoalTypeInfo* GoalTypeOf(std::int32_t type);
// The operators of a type: "=", "<", ">" for 11 and 12; "AND", "OR", "AND_NOT" for 50.
std::vector<std::string> GoalOperators(std::int32_t type);

// The goal as the editor holds it (8-bit texts already converted; targetText is the typed
// text or the chosen name; members the ids chosen for a combined goal).
struct GoalInputs {
    std::int32_t type = 0;
    std::string targetText;
    std::string op;
    std::vector<std::int32_t> members;
    std::string shortDescription;
    std::string longDescription;
    std::int16_t targetReport = -1;
    bool percent = true;
};

// The editor's checks: empty when the goal can be kept, else the message.
std::string GoalInputsMessage(const GoalInputs& inputs, std::int32_t editedId);
// The target text a goal stores: the members as comma-separated ids for type 50, else the text.
std::string GoalTargetText(const GoalInputs& inputs);
// Writes the inputs into the goal record (the scope and money values stay).
void ApplyGoalInputs(const GoalInputs& inputs, ActionDef& goal);

// The scope and money values of a goal, and back (the target report is the editor's).
ScopeValues ScopeOfGoal(const ActionDef& goal);
void ApplyScopeToGoal(const ScopeValues& scope, ActionDef& goal);

// The id of a new goal: the highest id of the list plus one (1 for an empty list).
std::int32_t NextGoalId(const std::vector<ActionDef>& goals);
// The goals the dialog's preset selects: the goal with that id, else every goal whose target
// report is the preset; empty for 0 or when none matches. Positions in the list.
std::vector<std::size_t> PresetGoalRows(const std::vector<ActionDef>& goals, std::int32_t preset);

// The list's texts of a goal: its type name and its target ("AND: 1,2" for a combined goal).
std::string GoalTypeName(std::int32_t type);
std::string GoalListTarget(const ActionDef& goal);

} // namespace quarn
