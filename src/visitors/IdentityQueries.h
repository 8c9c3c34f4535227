// The identity tables of the click-path store as the cookie and user managers read them back
// (TABLE_COOKIES, TABLE_REG_USERS), and the range queries of the "coming back" goal: did a
// visitor of this cookie or user come in a window of time.
#pragma once

#include <cstdint>
#include <string_view>

#include "store/DBInterface.h"

namespace quarn {

class AuthUsersManager;
class CookieManager;

inline constexpr const char* kCookiesTable = "TABLE_COOKIES";
inline constexpr int kIdentityTextWidth = 60;

// The stored form of an identity text: cut to the 59 bytes a 60-byte field keeps, so that a
// value numbered in one run finds its number in the next.
std::string_view StoredIdentityText(std::string_view text);

// Fills the manager's numbered cookie values from TABLE_COOKIES of the store file at path,
// which the handle has open; the next number becomes the largest stored one + 1 (at least 1:
// 0 stands for "no cookie"). Returns that next number. The last stored key is kept in the
// manager (-1 when the table is missing or empty).
std::int32_t LoadCookieTable(CookieManager& cookies, const StorePath& path, DBInterface& store);
// The same through a handle of its own (the read-back after the click-path step); 1 when the
// store cannot be opened.
std::int32_t LoadClickPathCookies(CookieManager& cookies, const StorePath& clickPathStore);

// Fills the manager's user numbers from TABLE_REG_USERS (next number at least 1).
std::int32_t LoadRegisteredUsers(AuthUsersManager& users, const StorePath& path, DBInterface& store);

// True when a visit number (hit time) of the cookie value lies in [from, to]; to = -1 means no
// upper bound. Values are compared in their stored form.
bool CookieHasVisitorInRange(const CookieManager& cookies, std::string_view value, std::int64_t from,
                             std::int64_t to);
// The same for the user of a TABLE_REG_USERS number.
bool UserHasVisitorInRange(const AuthUsersManager& users, std::int32_t userNumber, std::int64_t from,
                           std::int64_t to);

} // namespace quarn
