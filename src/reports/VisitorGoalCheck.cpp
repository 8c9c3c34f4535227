#include "reports/VisitorGoalCheck.h"

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "goals/ActionClasses.h"
#include "goals/ActionComeFromZone.h"
#include "goals/ActionType.h"
#include "util/ClientAddress.h"
#include "visitors/AuthUsersManager.h"
#include "visitors/CookieManager.h"
#include "visitors/IdentityQueries.h"

namespace quarn {

namespace {

constexpr std::int64_t kReturnAfterSeconds = 1740;
constexpr std::int64_t kSecondsPerDay = 86400;

bool InZone(const GoalCheckContext& context, const ActionDef& goal, const GoalCheckSession& session) {
    std::string address;
    FormatIpAddress(address, session.address, session.addressFlags, context.ipv6);
    const bool ipv6 = (session.addressFlags & kIpv6AddressFlag) != 0;
    if (const auto* zone = dynamic_cast<const ActionComeFromZone*>(goal.evaluator.get()))
        return zone->AddressInZone(address, ipv6);
    if (context.zones == nullptr) return false;
    const auto built = MakeComeFromZone(goal.target_text, goal.id, *context.zones);
    return built && built->AddressInZone(address, ipv6);
}

bool ComesBack(const GoalCheckContext& context, const ActionDef& goal, const GoalCheckSession& session,
               std::set<std::string>& counted, int column) {
    const std::string& target = goal.evaluator ? goal.evaluator->Target() : goal.target_text;
    const std::int64_t days = std::atol(target.c_str());
    const std::int64_t from = session.start + kReturnAfterSeconds;
    const std::int64_t to = session.start + days * kSecondsPerDay;

    std::optional<std::string_view> cookie;
    bool cookieBack = false;
    if (session.cookieNumber != 0 && context.cookies != nullptr) {
        cookie = context.cookies->NumberedCookies().Text(session.cookieNumber);
        cookieBack = cookie && CookieHasVisitorInRange(*context.cookies, *cookie, from, to);
    }
    const bool byAddress = (session.addressFlags & kReturnByAddressFlag) != 0;
    enum { kNone, kCookie, kUser, kAddress } kind = kNone;
    if (session.userNumber != 0 && context.users != nullptr) {
        if (UserHasVisitorInRange(*context.users, session.userNumber, from, to))
            kind = kUser;
        else if (byAddress)
            kind = kAddress;
        else
            return false;
    } else if (byAddress) {
        kind = kAddress;
    } else if (cookieBack) {
        kind = kCookie;
    } else {
        return false; // no return of any kind
    }

    const std::string col = "_column_" + std::to_string(column);
    std::string first, second;
    switch (kind) {
    case kCookie:
        first = std::string(*cookie) + col;
        if (session.userNumber != 0) second = "reg_" + std::to_string(session.userNumber) + col;
        break;
    case kUser:
        first = "reg_" + std::to_string(session.userNumber) + col;
        if (cookie) second = "reg_" + std::string(*cookie) + col;
        break;
    default:
        first = "ip_" + std::to_string(session.address) + col;
        break;
    }
    const bool firstNew = counted.insert(first).second;
    if (second.empty()) return firstNew;
    return counted.insert(second).second;
}

} // namespace

bool VisitorMeetsGoal(const GoalCheckContext& context, const ActionDef& goal, const GoalCheckSession& session,
                      std::set<std::string>& counted, int column) {
    if (!goal.evaluator) return false;
    switch (goal.evaluator->Type()) {
    case kActionComeFromZone:
        return InZone(context, goal, session);
    case kActionAcceptCookies:
        return session.cookieNumber != 0;
    case kActionMatchOS: {
        const auto* os = dynamic_cast<const ActionMatchOS*>(goal.evaluator.get());
        const std::int32_t code = os ? os->GetOSCode() : OperatingSystemCode(goal.target_text);
        return code == session.osCode;
    }
    case kActionVisitXNbPages: {
        const auto* pages = dynamic_cast<const ActionVisitXNbPages*>(goal.evaluator.get());
        return pages != nullptr && pages->CompareCount(session.pageCount);
    }
    case kActionRegisterUser:
        return session.userNumber != 0;
    case kActionComingBack:
        return ComesBack(context, goal, session, counted, column);
    default:
        return false;
    }
}

} // namespace quarn
