// Which report column counts as the conversion in the click-abuse report: only a goal column
// whose goal the conversion pass can replay is accepted. The dialog that asks is a thin face
// over these rules.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "goals/ActionDef.h"
#include "store/FieldReportsDefinition.h"

namespace quarn {

class Action;

inline constexpr const char* kNotAGoalColumnText =
    "You can only use a column defined by an action to get a conversion rate";
inline constexpr const char* kUnsupportedGoalText =
    "For this option this type of action is not supported. Try a conversion rate based on a get for a page/file "
    "or a post to a page";

// True for the goal types the conversion pass evaluates; a combined goal only when every part
// has such a type other than combined.
bool IsConversionGoalAllowed(const Action& goal);

// The choices of the column box: "none", then the caption of every shown column (code not -1)
// with its first "\n" sequence (backslash, n) removed.
std::vector<std::string> ConversionFieldChoices(const std::vector<FieldReportsDefinition>& columns);

struct ConversionFieldChoice {
    int selectedIndex = 0;        // 0: none
    std::int32_t goalType = -1;   // -1: none or refused
    std::int32_t goalId = -1;
    std::string goalTarget;
};

// Applies choosing index (of ConversionFieldChoices) to choice and returns the message to
// show, empty for none. A column that is no goal column puts the choice back to "none"; an
// unsupported goal leaves the index and sets the type to -1. "none" keeps the previous goal
// type and target.
std::string SelectConversionField(const std::vector<FieldReportsDefinition>& columns, const GoalState& goals,
                                  int index, ConversionFieldChoice& choice);

} // namespace quarn
