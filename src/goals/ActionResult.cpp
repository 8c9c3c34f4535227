#include "goals/ActionResult.h"

#include <algorithm>

#include "goals/ActionClasses.h"
#include "goals/ActionCombineActions.h"
#include "visitors/AuthUsersManager.h"
#include "visitors/CookieManager.h"
#include "visitors/IdentityQueries.h"

namespace quarn {

namespace {

bool HasIdentity(std::string_view text) { return !text.empty() && text != "-"; }

bool HasNumberIn(const VisitNumbers& numbers, std::int64_t from, std::int64_t to) {
    if (from > INT32_MAX) return false;
    auto it = numbers.lower_bound(static_cast<std::int32_t>(std::max<std::int64_t>(from, INT32_MIN)));
    return it != numbers.end() && *it <= to;
}

} // namespace

ActionResult::ActionResult(int columns) : columns_(static_cast<size_t>(std::max(columns, 0))) {}

ActionResult::~ActionResult() = default;

void ActionResult::SetManagers(const CookieManager* cookies, const AuthUsersManager* users) {
    cookies_ = cookies;
    users_ = users;
}

bool ActionResult::CameBackWithin(const GoalSessionInfo& session, std::int32_t days) const {
    if (session.firstHitTime < 0 || days < 0) return false;
    const std::int64_t from = static_cast<std::int64_t>(session.firstHitTime) + kComingBackMinimumGap;
    const std::int64_t to =
        static_cast<std::int64_t>(session.firstHitTime) + static_cast<std::int64_t>(days) * 86400;
    if (HasIdentity(session.identityCookie)) {
        return cookies_ != nullptr && CookieHasVisitorInRange(*cookies_, session.identityCookie, from, to);
    }
    if (HasIdentity(session.userName)) {
        if (users_ == nullptr) return false;
        const VisitNumbers* numbers = users_->FindKnownUser(session.userName);
        return numbers != nullptr && HasNumberIn(*numbers, from, to);
    }
    return false;
}

bool ActionResult::IsSatisfied(const Action& clone, const GoalSessionInfo* session) const {
    if (clone.GetResult() >= 1) return true;
    if (session == nullptr) return false;
    if (clone.Type() == kActionComingBack)
        return CameBackWithin(*session, static_cast<const ActionComingBack&>(clone).Days());
    if (clone.Type() == kActionCombineActions) {
        const auto& combined = static_cast<const ActionCombineActions&>(clone);
        if (!combined.HasComingBackChild()) return false;
        // Decided without touching the clone: its members keep their own results.
        return combined.GetResultWith(
                   [&](const ActionComingBack& back) { return CameBackWithin(*session, back.Days()); }) >= 1;
    }
    return false;
}

void ActionResult::AddAction(int i, const Action& clone, const GoalSessionInfo* session) {
    if (i < 0 || i >= ColumnCount()) return;
    if (IsSatisfied(clone, session)) ++columns_[static_cast<size_t>(i)].conversions;
}

void ActionResult::SetDenominator(int i, std::int32_t count) {
    if (i < 0 || i >= ColumnCount()) return;
    Column& c = columns_[static_cast<size_t>(i)];
    c.denominator = count;
    c.rate = count != 0 ? static_cast<double>(c.conversions) / count * 100.0 : -1.0;
}

double ActionResult::GetRate(int i) const {
    if (i < 0 || i >= ColumnCount()) return -1.0;
    return columns_[static_cast<size_t>(i)].rate;
}

std::int32_t ActionResult::GetConversions(int i) const {
    if (i < 0 || i >= ColumnCount()) return 0;
    return columns_[static_cast<size_t>(i)].conversions;
}

std::int32_t ActionResult::GetDenominator(int i) const {
    if (i < 0 || i >= ColumnCount()) return 0;
    return columns_[static_cast<size_t>(i)].denominator;
}

} // namespace quarn
