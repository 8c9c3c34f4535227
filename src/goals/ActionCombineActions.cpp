#include "goals/ActionCombineActions.h"

#include "goals/ActionClasses.h"

namespace quarn {

ActionCombineActions::ActionCombineActions(std::int32_t id) : Action(kActionCombineActions, id) {
    SetOperator(std::string(kCombineAnd));
}

ActionCombineActions::~ActionCombineActions() = default;

// Only Clone copies, and it resets the counts: the copy takes the definition and the members,
// not the presets, key and start of the original.
ActionCombineActions::ActionCombineActions(const ActionCombineActions& other) : Action(other) {
    children_.reserve(other.children_.size());
    for (const auto& child : other.children_)
        children_.push_back(child->Clone());
}

std::unique_ptr<Action> ActionCombineActions::Clone() const {
    std::unique_ptr<ActionCombineActions> copy(new ActionCombineActions(*this));
    copy->ResetCounts();
    return copy;
}

void ActionCombineActions::ResetCounts() {
    Action::ResetCounts();
    preset_.clear();
    visitorNumber_ = 0;
    visitorKey_.Clear();
    start_ = -1;
    for (auto& child : children_)
        if (child->Type() == kActionCombineActions) static_cast<ActionCombineActions&>(*child).ResetCounts();
    // the other members were cloned fresh or reset by their own Clone
}

void ActionCombineActions::AddChild(const Action& member) {
    auto clone = member.Clone();
    clone->SetContext(Context());
    children_.push_back(std::move(clone));
    if (!preset_.empty()) preset_.push_back(-1);
}

void ActionCombineActions::SetContext(DataLog* const* current) {
    Action::SetContext(current);
    for (auto& child : children_)
        child->SetContext(current);
}

bool ActionCombineActions::ChildReached(size_t index,
                                        const std::function<bool(const ActionComingBack&)>* cameBack) const {
    if (const std::int8_t preset = Preset(index); preset >= 0) return preset != 0;
    const Action& child = *children_[index];
    if (cameBack != nullptr && *cameBack) {
        if (child.Type() == kActionCombineActions)
            return static_cast<const ActionCombineActions&>(child).GetResultWith(*cameBack) >= 1;
        if (child.Type() == kActionComingBack && child.GetResult() < 1)
            return (*cameBack)(static_cast<const ActionComingBack&>(child));
    }
    return child.GetResult() >= 1;
}

std::int32_t ActionCombineActions::GetResult() const { return GetResultWith(nullptr); }

std::int32_t
ActionCombineActions::GetResultWith(const std::function<bool(const ActionComingBack&)>& cameBack) const {
    if (children_.empty()) return 0;
    const auto* back = &cameBack;
    const std::string& op = Operator();
    if (op == kCombineOr) {
        for (size_t i = 0; i < children_.size(); ++i)
            if (ChildReached(i, back)) return 1;
        return 0;
    }
    if (op == kCombineAndNot) {
        if (!ChildReached(0, back)) return 0;
        for (size_t i = 1; i < children_.size(); ++i)
            if (ChildReached(i, back)) return 0;
        return 1;
    }
    for (size_t i = 0; i < children_.size(); ++i)
        if (!ChildReached(i, back)) return 0;
    return 1;
}

void ActionCombineActions::Evaluate(const char* text) {
    for (size_t i = 0; i < children_.size(); ++i) {
        if (Preset(i) >= 0) continue;
        Action& child = *children_[i];
        if (text != nullptr && child.Type() != kActionCombineActions)
            child.SetReplayHit(visitorNumber_ != 0, visitorKey_.View());
        child.Evaluate(text);
        if (text != nullptr && child.Type() != kActionCombineActions) child.ClearReplayHit();
    }
    visitorNumber_ = 0;
    visitorKey_.Clear();
}

void ActionCombineActions::SetVisitorNumber(std::int32_t number) {
    visitorNumber_ = number;
    for (auto& child : children_)
        if (child->Type() == kActionCombineActions)
            static_cast<ActionCombineActions&>(*child).SetVisitorNumber(number);
}

void ActionCombineActions::SetVisitorKey(std::string_view key) {
    visitorKey_.Assign(key);
    for (auto& child : children_)
        if (child->Type() == kActionCombineActions)
            static_cast<ActionCombineActions&>(*child).SetVisitorKey(key);
}

void ActionCombineActions::PropagateStart(std::int32_t start) {
    if (start == -1) return;
    if (start_ == -1 || start < start_) start_ = start;
    for (auto& child : children_) {
        if (child->Type() == kActionComingBack)
            static_cast<ActionComingBack&>(*child).PropagateStart(start_);
        else if (child->Type() == kActionCombineActions)
            static_cast<ActionCombineActions&>(*child).PropagateStart(start_);
    }
}

void ActionCombineActions::SetChildResult(size_t index, bool reached) {
    if (index >= children_.size()) return;
    if (preset_.empty()) preset_.assign(children_.size(), -1);
    preset_[index] = reached ? 1 : 0;
}

bool ActionCombineActions::HasComingBackChild() const {
    for (const auto& child : children_) {
        if (child->Type() == kActionComingBack) return true;
        if (child->Type() == kActionCombineActions &&
            static_cast<const ActionCombineActions&>(*child).HasComingBackChild())
            return true;
    }
    return false;
}

} // namespace quarn
