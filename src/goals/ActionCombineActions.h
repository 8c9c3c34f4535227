// Type 50: a goal made of member goals linked by "AND", "OR" or "AND_NOT".
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "goals/Action.h"

namespace quarn {

class ActionComingBack;

inline constexpr std::string_view kCombineAnd = "AND";
inline constexpr std::string_view kCombineOr = "OR";
inline constexpr std::string_view kCombineAndNot = "AND_NOT";

class ActionCombineActions : public Action {
  public:
    explicit ActionCombineActions(std::int32_t id);
    ~ActionCombineActions() override;
    std::unique_ptr<Action> Clone() const override;
    // "AND": every member reached; "OR": some member reached; "AND_NOT": the first member
    // reached and none of the others. Any other operator reads as "AND". 1 or 0; 0 without
    // members.
    std::int32_t GetResult() const override;
    // The same result where type-17 members (nested ones too) also count as reached when
    // cameBack says so; members with a preset result keep it.
    std::int32_t GetResultWith(const std::function<bool(const ActionComingBack&)>& cameBack) const;
    void SetContext(DataLog* const* current) override;
    // Hands the hit to every member without a preset result. With text, each member first
    // receives the POST flag and key set since the last hit; both are then consumed (0 and
    // empty), so callers that set them before every hit and callers that set them only for
    // POST hits get the same result.
    void Evaluate(const char* text = nullptr) override;

    // Appends a clone of member (the combined goal owns it).
    void AddChild(const Action& member);
    // The hit's POST flag (1/0), here and in nested combined goals.
    void SetVisitorNumber(std::int32_t number);
    // The hit's key text (referring page or query), here and in nested combined goals.
    void SetVisitorKey(std::string_view key);
    // Keeps the smallest start value (-1 none) and hands it to the type-17 members and the
    // nested combined goals.
    void PropagateStart(std::int32_t start);
    // A result computed beforehand for member index; that member is no longer evaluated.
    void SetChildResult(size_t index, bool reached);

    size_t ChildCount() const { return children_.size(); }
    const Action& Child(size_t index) const { return *children_[index]; }
    Action& Child(size_t index) { return *children_[index]; }
    // True when a member, or a member of a nested combined member, has type 17.
    bool HasComingBackChild() const;
    std::int32_t VisitorNumber() const { return visitorNumber_; }
    std::string_view VisitorKey() const { return visitorKey_.View(); }
    std::int32_t Start() const { return start_; }

  protected:
    void ResetCounts() override;

  private:
    ActionCombineActions(const ActionCombineActions& other);
    bool ChildReached(size_t index, const std::function<bool(const ActionComingBack&)>* cameBack) const;

    // -1 none, else 0/1 per member; empty (no allocation) until a result is preset.
    std::int8_t Preset(size_t index) const {
        return index < preset_.size() ? preset_[index] : std::int8_t(-1);
    }

    std::vector<std::unique_ptr<Action>> children_;
    std::vector<std::int8_t> preset_;
    LazyText visitorKey_;
    std::int32_t visitorNumber_ = 0;
    std::int32_t start_ = -1;
};

} // namespace quarn
