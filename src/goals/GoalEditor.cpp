#include "goals/GoalEditor.h"

#include <algorithm>

#include "goals/ActionType.h"

namespace quarn {

const std::vector<GoalTypeInfo>& GoalTypes() {
    static const std::vector<GoalTypeInfo> kTypes = {
        {kActionVisitPage, "Match a Page/File", GoalTargetKind::kText},
        {kActionVisitDirectory, "Visit a Directory", GoalTargetKind::kText},
        {kActionPostPage, "Post From a Page", GoalTargetKind::kText},
        {kActionPostToPage, "Post To a Page", GoalTargetKind::kText},
        {kActionComingBack, "Coming back within 'X' days", GoalTargetKind::kDays},
        {kActionBookmark, "Enter without a Referrer", GoalTargetKind::kNone},
        {kActionRegisterUser, "Give an Authentication", GoalTargetKind::kNone},
        {kActionAcceptCookies, "Accept Cookies", GoalTargetKind::kNone},
        {kActionComeFromZone, "Come From a Zone", GoalTargetKind::kZone},
        {kActionMatchEngine, "Come From a Search Engine", GoalTargetKind::kEngine},
        {kActionMatchOS, "Use an Operating System", GoalTargetKind::kSystem},
        {kActionVisitXNbPages, "Number of Pages in the Visit", GoalTargetKind::kCompare},
        {kActionVisitXKilobytes, "Kilobytes in the Visit", GoalTargetKind::kCompare},
        {kActionCombineActions, "Combined Action", GoalTargetKind::kMembers},
    };
    return kTypes;
}

const GoalTypeInfo* GoalTypeOf(std::int32_t type) {
    for (const auto& t : GoalTypes())
        if (t.type == type) return &t;
    return nullptr;
}

std::vector<std::string> GoalOperators(std::int32_t type) {
    if (type == kActionVisitXNbPages || type == kActionVisitXKilobytes) return {"=", "<", ">"};
    if (type == kActionCombineActions) return {"AND", "OR", "AND_NOT"};
    return {};
}

namespace {

bool IsNumber(std::string_view text, bool decimals) {
    if (text.empty()) return false;
    bool point = false;
    for (char c : text) {
        if (c == '.' && decimals && !point) {
            point = true;
        } else if (c < '0' || c > '9') {
            return false;
        }
    }
    return text != ".";
}

} // namespace

std::string GoalInputsMessage(const GoalInputs& in, std::int32_t editedId) {
    const GoalTypeInfo* info = GoalTypeOf(in.type);
    if (info == nullptr) return "You must choose the type of the action";
    const std::vector<std::string> ops = GoalOperators(in.type);
    const bool opOk = std::find(ops.begin(), ops.end(), in.op) != ops.end();
    switch (info->target) {
    case GoalTargetKind::kNone:
        break;
    case GoalTargetKind::kText:
        if (in.targetText.empty()) return "You must type in the page or directory of the action";
        break;
    case GoalTargetKind::kZone:
    case GoalTargetKind::kEngine:
    case GoalTargetKind::kSystem:
        if (in.targetText.empty()) return "You must choose the target of the action";
        break;
    case GoalTargetKind::kDays:
        if (!IsNumber(in.targetText, false) || in.targetText.size() > 5 ||
            in.targetText.find_first_not_of('0') == std::string::npos)
            return "The number of days must be a whole number above 0";
        break;
    case GoalTargetKind::kCompare:
        if (!opOk) return "You must choose the comparison of the action";
        if (!IsNumber(in.targetText, in.type == kActionVisitXKilobytes) || in.targetText.size() > 9)
            return "You must enter a number";
        break;
    case GoalTargetKind::kMembers:
        if (!opOk) return "You must choose how the actions are combined";
        if (in.members.empty()) return "You must choose the actions that the combined action joins";
        if (std::find(in.members.begin(), in.members.end(), editedId) != in.members.end())
            return "A combined action cannot join itself";
        break;
    }
    if (in.shortDescription.empty()) return "You must type in a short description";
    return {};
}

std::string GoalTargetText(const GoalInputs& in) {
    if (in.type != kActionCombineActions)
        return GoalTypeOf(in.type) && GoalTypeOf(in.type)->target == GoalTargetKind::kNone ? std::string()
                                                                                           : in.targetText;
    std::string text;
    for (std::int32_t id : in.members) {
        if (!text.empty()) text += ',';
        text += std::to_string(id);
    }
    return text;
}

void ApplyGoalInputs(const GoalInputs& in, ActionDef& goal) {
    goal.target_text = GoalTargetText(in);
    goal.shortDescription = in.shortDescription;
    goal.longDescription = in.longDescription;
    goal.typicalReport = in.targetReport;
    goal.b_percent = in.percent;
}

ScopeValues ScopeOfGoal(const ActionDef& goal) {
    ScopeValues v;
    v.firstVisitStart = goal.date1;
    v.firstVisitEnd = goal.date2;
    v.matchCount = goal.nb_times;
    v.delay = goal.delay;
    v.targetReport = goal.typicalReport;
    v.costBasis = goal.cost_type1;
    v.costValueType = goal.cost_type2;
    v.costVariable = goal.value_variable_cost;
    v.costValue = goal.value_cost;
    v.referrerCosts = goal.referrerCosts;
    v.revenueType = goal.revenue_type;
    v.revenueVariable = goal.value_variable_revenue;
    v.revenueValue = goal.value_revenue;
    return v;
}

void ApplyScopeToGoal(const ScopeValues& v, ActionDef& goal) {
    goal.date1 = v.firstVisitStart;
    goal.date2 = v.firstVisitEnd;
    goal.nb_times = v.matchCount;
    goal.delay = v.delay;
    goal.cost_type1 = v.costBasis;
    goal.cost_type2 = v.costValueType;
    goal.value_variable_cost = v.costVariable;
    goal.value_cost = v.costValue;
    goal.referrerCosts = v.referrerCosts;
    goal.revenue_type = v.revenueType;
    goal.value_variable_revenue = v.revenueVariable;
    goal.value_revenue = v.revenueValue;
    // The goals are not loaded again after the dialog: the prototype counts as it now says.
    if (goal.evaluator) goal.evaluator->SetRequiredMatches(RequiredMatches(goal));
}

std::int32_t NextGoalId(const std::vector<ActionDef>& goals) {
    std::int32_t highest = 0;
    for (const auto& g : goals)
        highest = std::max(highest, g.id);
    return highest + 1;
}

std::vector<std::size_t> PresetGoalRows(const std::vector<ActionDef>& goals, std::int32_t preset) {
    std::vector<std::size_t> rows;
    if (preset == 0) return rows;
    for (std::size_t i = 0; i < goals.size(); ++i)
        if (goals[i].id == preset && !goals[i].deleted) return {i};
    for (std::size_t i = 0; i < goals.size(); ++i)
        if (goals[i].typicalReport == preset && !goals[i].deleted) rows.push_back(i);
    return rows;
}

std::string GoalTypeName(std::int32_t type) {
    const GoalTypeInfo* info = GoalTypeOf(type);
    return info ? std::string(info->name) : std::string();
}

std::string GoalListTarget(const ActionDef& goal) {
    const std::int32_t type = goal.evaluator ? goal.evaluator->Type() : 0;
    const std::string op = goal.evaluator ? goal.evaluator->Operator() : std::string();
    if (!GoalOperators(type).empty()) return op + " " + goal.target_text;
    return goal.target_text;
}

} // namespace quarn
