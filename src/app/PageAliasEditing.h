// What the page-aliases dialog decides without a window: which pages a filter lists, how the
// edited rows merge into the alias table, and the text an alias takes from a fetched title.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "util/PageAliases.h"

namespace quarn {

// An alias is at most this many characters.
inline constexpr std::size_t kPageAliasEditLimit = 254;

// "*.*" lists every page; otherwise each comma-separated part's text from its first "." on is a
// suffix that the page, cut at its first "?", must end with (case-sensitive). A part without a
// "." lists nothing.
bool PageShownByFilter(std::string_view page, std::string_view filter);

struct PageAliasRow {
    std::string page; // ANSI code page
    std::u16string alias;
};

// Every row's alias (cut to 254 characters) replaces the alias of the entry of its whole page,
// also when empty; a row without an entry adds one when its alias is not empty. Entries of pages
// that no row shows stay.
void MergePageAliasRows(PageAliasMap& map, const std::vector<PageAliasRow>& rows);

// A fetched title as an alias: percent escapes decoded as UTF-8 (bytes that are no UTF-8 as the
// ANSI code page), then the numeric character
// references "&#NNN;" and "&#xHH;" replaced (an unfinished or out-of-range one stays as it is).
std::u16string DecodeFetchedTitle(std::string_view fetched);

} // namespace quarn
