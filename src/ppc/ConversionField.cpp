#include "ppc/ConversionField.h"

#include "goals/Action.h"
#include "goals/ActionCombineActions.h"

namespace quarn {

namespace {

bool SimpleTypeAllowed(std::int32_t type)
{
    switch (type) {
    case kActionVisitPage:
    case kActionVisitDirectory:
    case kActionVisitXNbPages:
    case kActionPostPage:
    case kActionPostToPage:
    case kActionComingBack:
        return true;
    default:
        return false;
    }
}

} // namespace

bool IsConversionGoalAllowed(const Action& goal)
{
    if (goal.Type() != kActionCombineActions) return SimpleTypeAllowed(goal.Type());
    const auto* combined = dynamic_cast<const ActionCombineActions*>(&goal);
    if (!combined) return false;
    for (std::size_t i = 0; i < combined->ChildCount(); ++i)
        if (!SimpleTypeAllowed(combined->Child(i).Type())) return false;
    return true;
}

std::vector<std::string> ConversionFieldChoices(const std::vector<FieldReportsDefinition>& columns)
{
    std::vector<std::string> choices{"none"};
    for (const FieldReportsDefinition& column : columns) {
        if (column.fieldCode == -1) continue;
        std::string caption = column.caption;
        const std::size_t at = caption.find("\\n");
        if (at != std::string::npos) caption.erase(at, 2);
        choices.push_back(std::move(caption));
    }
    return choices;
}

std::string SelectConversionField(const std::vector<FieldReportsDefinition>& columns, const GoalState& goals,
                                  int index, ConversionFieldChoice& choice)
{
    choice.selectedIndex = index;
    if (index <= 0) {
        choice.selectedIndex = 0;
        return {};
    }
    const FieldReportsDefinition* column = nullptr;
    int shown = 0;
    for (const FieldReportsDefinition& c : columns)
        if (c.fieldCode != -1 && ++shown == index) {
            column = &c;
            break;
        }
    if (!column) {
        choice.selectedIndex = 0;
        return {};
    }
    if ((column->fieldCode & (kGoalColumnBase | 0x4000)) == 0) {
        choice.selectedIndex = 0;
        return kNotAGoalColumnText;
    }
    choice.goalId = column->fieldCode & ~(kGoalColumnBase | 0x4000);
    const ActionDef* goal = goals.Find(choice.goalId);
    if (!goal) return {};
    if (!goal->evaluator || !IsConversionGoalAllowed(*goal->evaluator)) {
        choice.goalType = -1;
        return kUnsupportedGoalText;
    }
    choice.goalType = goal->evaluator->Type();
    choice.goalTarget = goal->target_text.empty() ? goal->evaluator->Target() : goal->target_text;
    return {};
}

} // namespace quarn
