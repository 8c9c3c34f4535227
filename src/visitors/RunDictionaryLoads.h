// The loads of the run's dictionaries from a store: the cookie manager's search phrases, word
// sets and short referrers, and the registered-user numbers.
#pragma once

#include <cstdint>
#include <vector>

#include "store/DBInterface.h"
#include "store/TextDictionary.h"
#include "visitors/CookieManager.h"

namespace quarn {

// Each empties its dictionary of the manager and fills it from the store at path (a handle of
// its own): every row keeps its stored number, so a text repeated in the table never shifts the
// numbers of the rows after it, and new texts go on from the last number read plus one. The
// number of the last row read; -1 when the store, the table or its rows are missing.
int LoadSearchPhrases(const StorePath& path, CookieManager& cookies);
int LoadWordSets(const StorePath& path, CookieManager& cookies);
int LoadShortReferers(const StorePath& path, CookieManager& cookies);

// Enters user name -> number of every TABLE_REG_USERS row of the store file at path, which the
// handle has open (the first row of a name keeps it; the dictionary is not emptied). The
// number of the last row read; -1 when the table is missing or empty.
int LoadRegisteredUsers(const StorePath& path, DBInterface& store, TextDictionary& users);

} // namespace quarn
