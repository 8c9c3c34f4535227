#include "visitors/RunDictionaryLoads.h"

#include "store/LookupCaches.h"

namespace quarn {

namespace {

int LoadDictionary(const StorePath& path, const LookupTableLayout& layout, TextDictionary& dictionary) {
    dictionary.Clear();
    return ReadNumberedTexts(
        path, layout, [&](std::int32_t number, std::string_view text) { dictionary.Insert(text, number); });
}

} // namespace

// The text width of the layout only matters when a table is created; reading follows the
// table's own field list.
int LoadSearchPhrases(const StorePath& path, CookieManager& cookies) {
    return LoadDictionary(path, SearchPhrasesTable(false), cookies.SearchPhrases());
}

int LoadWordSets(const StorePath& path, CookieManager& cookies) {
    return LoadDictionary(path, WordSetsTable(false), cookies.WordSets());
}

int LoadShortReferers(const StorePath& path, CookieManager& cookies) {
    return LoadDictionary(path, kShortReferersTable, cookies.ShortReferers());
}

int LoadRegisteredUsers(const StorePath& path, DBInterface& store, TextDictionary& users) {
    if (store.selectDatabase(path) != 0) return -1;
    return ReadNumberedTexts(store, kRegUsersTable,
                             [&](std::int32_t number, std::string_view text) { users.Insert(text, number); });
}

} // namespace quarn
