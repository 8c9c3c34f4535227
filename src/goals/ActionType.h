// The type codes of conversion goals as [Actions].type stores them.
#pragma once

#include <cstdint>

namespace quarn {

enum ActionType : std::int32_t {
    kActionNone = 0,
    kActionVisitPage = 1, // "Match a Page/File"
    kActionType3 = 3,     // listed by some readers; no goal class builds it
    kActionBookmark = 6,
    kActionRegisterUser = 8,
    kActionComeFromZone = 9,
    kActionVisitDirectory = 10,  // "Visit a Directory"
    kActionVisitXNbPages = 11,   // page count
    kActionVisitXKilobytes = 12, // kilobytes, same class as 11
    kActionPostPage = 13,        // "Post From a Page"
    kActionMatchEngine = 14,
    kActionPostToPage = 15, // "Post To a Page"
    kActionComingBack = 17, // "Coming back within 'X' days"
    kActionAcceptCookies = 18,
    kActionMatchOS = 19,
    kActionCombineActions = 50, // "Combined Action"
};

// True for the codes that have a goal class (1, 6, 8 to 15, 17, 18, 19, 50).
constexpr bool HasActionClass(std::int32_t type) {
    return type == 1 || type == 6 || (type >= 8 && type <= 15) || type == 17 || type == 18 || type == 19 ||
           type == 50;
}

} // namespace quarn
