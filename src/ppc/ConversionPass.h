// Which paid visitors converted: the sessions of the click-path store are replayed once
// against the conversion goal the user chose, and each paid visitor is marked when its own
// session, or a later session of the same cookie, reached it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "ppc/PaidVisitors.h"

namespace quarn {

class Action;

struct ConversionGoal {
    std::int32_t type = -1;          // goal type; -1 none
    std::string target;              // the goal's target text
    const Action* goal = nullptr;    // the goal itself, needed for combined (50) and page-count (11) goals
    std::string siteDomain;          // the project's site, for referring-page targets (13)
};

// Replays the store at clickPathStore for goal and sets converted, cookieNum, nbPages,
// regUserNum and the file positions of every paid visitor. 0 after a complete pass; -1 when
// it stopped early (unknown target page, store missing or unreadable, failed look-up), every
// converted flag then false. Goal types it cannot evaluate mark nothing. status gets progress
// lines (may be empty).
int FindConversions(const std::filesystem::path& clickPathStore, const ConversionGoal& goal,
                    std::map<std::int32_t, PpcUserSession>& paidSessions,
                    const std::function<void(const std::string&)>& status = {});

} // namespace quarn
