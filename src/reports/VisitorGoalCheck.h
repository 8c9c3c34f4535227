// Whether one visitor session counts for a goal column of a report row, outside the scan: the
// historical chart and the click-abuse report ask it of sessions read back from the store.
#pragma once

#include <cstdint>
#include <set>
#include <string>

#include "goals/ActionDef.h"

namespace quarn {

class AuthUsersManager;
class CookieManager;
class GoalZoneSource;
class Ipv6RecordFile;

// The session as the click-path store keeps it.
struct GoalCheckSession {
    std::int32_t cookieNumber = 0; // 0: none
    std::int32_t userNumber = 0;   // registered-user number, 0: none
    std::uint32_t address = 0;     // address number (an "ipv6" record number with flag 0x200)
    std::int32_t start = 0;        // first hit, calendar seconds
    std::int16_t pageCount = 0;
    std::uint16_t addressFlags = 0;
    std::int16_t osCode = 0;
};

// Sessions with this address flag count for a return by their address.
inline constexpr std::uint16_t kReturnByAddressFlag = 0x2000;

// What the checks read besides the session; any member may be null (that check then fails).
struct GoalCheckContext {
    const CookieManager* cookies = nullptr;
    const AuthUsersManager* users = nullptr;
    const Ipv6RecordFile* ipv6 = nullptr;
    const GoalZoneSource* zones = nullptr; // for a zone goal without its built evaluator
};

// True when the session counts for the goal in that column. Type 17 counts each returning
// identity once per column through counted; a session without any return does not count.
bool VisitorMeetsGoal(const GoalCheckContext& context, const ActionDef& goal, const GoalCheckSession& session,
                      std::set<std::string>& counted, int column);

} // namespace quarn
