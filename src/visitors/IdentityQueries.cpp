#include "visitors/IdentityQueries.h"

#include <algorithm>

#include "platform/Bytes.h"
#include "store/LookupCaches.h"
#include "visitors/AuthUsersManager.h"
#include "visitors/CookieManager.h"
#include "visitors/RunDictionaryLoads.h"

namespace quarn {

namespace {

constexpr LookupTableLayout kCookiesLayout{kCookiesTable, "NUM", "COOKIE_NAME", kIdentityTextWidth};

bool InRange(const VisitNumbers& numbers, std::int64_t from, std::int64_t to) {
    if (from > INT32_MAX) return false;
    auto it = numbers.lower_bound(static_cast<std::int32_t>(std::max<std::int64_t>(from, INT32_MIN)));
    return it != numbers.end() && (to == -1 || *it <= to);
}

} // namespace

std::string_view StoredIdentityText(std::string_view text) {
    return text.substr(0, std::min<std::size_t>(text.size(), kIdentityTextWidth - 1));
}

std::int32_t LoadCookieTable(CookieManager& cookies, const StorePath& path, DBInterface& store) {
    TextDictionary& numbers = cookies.NumberedCookies();
    numbers.Clear();
    std::int32_t lastKey = -1;
    if (store.getTableStatus(path, kCookiesTable) == 0) {
        store.selectDatabase(path);
        ReadNumberedTexts(store, kCookiesLayout, [&](std::int32_t number, std::string_view text) {
            numbers.Insert(StoredIdentityText(text), number);
        });
        DBResultSet last(4);
        if (store.getLastRecord(path, kCookiesTable, last) == 1 && last.moveFirst())
            lastKey = le::GetI32(last.getCurrentRecord());
    }
    cookies.SetLastStoredCookieKey(lastKey);
    if (numbers.NextNumber() < 1) numbers.SetNextNumber(1);
    return numbers.NextNumber();
}

std::int32_t LoadClickPathCookies(CookieManager& cookies, const StorePath& clickPathStore) {
    DBInterface store;
    if (store.openDatabase(clickPathStore) < 0) {
        cookies.NumberedCookies().Clear();
        cookies.NumberedCookies().SetNextNumber(1);
        return 1;
    }
    const std::int32_t next = LoadCookieTable(cookies, clickPathStore, store);
    store.closeDatabase(clickPathStore);
    return next;
}

std::int32_t LoadRegisteredUsers(AuthUsersManager& users, const StorePath& path, DBInterface& store) {
    TextDictionary& numbers = users.UserNumbers();
    numbers.Clear();
    if (store.getTableStatus(path, kRegUsersTable.table) == 0) LoadRegisteredUsers(path, store, numbers);
    if (numbers.NextNumber() < 1) numbers.SetNextNumber(1);
    return numbers.NextNumber();
}

bool CookieHasVisitorInRange(const CookieManager& cookies, std::string_view value, std::int64_t from,
                             std::int64_t to) {
    if (value.empty() || value == "-") return false;
    const KnownCookie* known = cookies.FindKnownCookie(value);
    if (known == nullptr) known = cookies.FindKnownCookie(StoredIdentityText(value));
    return known != nullptr && InRange(known->numbers, from, to);
}

bool UserHasVisitorInRange(const AuthUsersManager& users, std::int32_t userNumber, std::int64_t from,
                           std::int64_t to) {
    const std::optional<std::string_view> name = users.UserNumbers().Text(userNumber);
    if (!name) return false;
    const VisitNumbers* numbers = users.FindKnownUser(*name);
    return numbers != nullptr && InRange(*numbers, from, to);
}

} // namespace quarn
