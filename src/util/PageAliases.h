// The page-aliases file ("aliases", UTF-16 lines of page TAB alias) and the page-alias map that
// the report list view consults.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace quarn {

struct PageAlias {
    std::string page;     // whole page, ANSI code page
    std::u16string alias; // as read, further TABs removed
};
// Key: the first 100 code units of the page in the ANSI code page; equal keys in file order.
using PageAliasMap = std::multimap<std::string, PageAlias, std::less<>>;

inline constexpr std::size_t kPageAliasKeyLength = 100;
inline constexpr std::size_t kPageAliasMaxUnits = 299;

// The folder of the file: the result folder, or the project folder when the result folder is empty.
std::filesystem::path PageAliasesFolder(const std::filesystem::path& resultFolder,
                                        const std::filesystem::path& projectFolder);

// Empties the map and adds one entry per usable line of folder/"aliases"; nothing is reported.
void LoadPageAliases(PageAliasMap& map, const std::filesystem::path& folder);

// The report list's load on demand: reads the file only while the page-alias switch is on and
// the map is empty. True when the map holds aliases afterwards.
bool LoadPageAliasesOnDemand(PageAliasMap& map, bool aliasMode, const std::filesystem::path& folder);

// The alias of a page (key: its first 100 bytes; the whole page must match), or null.
const std::u16string* FindPageAlias(const PageAliasMap& map, std::string_view page);

// Writes folder/"aliases" from (page, alias) pairs with a non-empty alias, page and alias cut to
// 299 code units; deletes the file when none is left. False when the file cannot be written.
bool SavePageAliases(const PageAliasMap& map, const std::filesystem::path& folder);

} // namespace quarn
