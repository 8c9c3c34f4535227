// The item texts of a visit's click trail as the one-visitor window's tree shows them, and the
// trail laid out as a flat list of items (each naming its parent) for the tree to insert.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "clickpath/VisitLoader.h"
#include "util/PageAliases.h"

namespace quarn {

struct TrailTextContext {
    const VisitTables* tables = nullptr;
    bool sameDay = false;
    bool unicode = false;   // the program's Unicode character-set choice
    bool aliasMode = false; // page aliases shown instead of pages
    const PageAliasMap* aliases = nullptr;
};

// The text of one node; nullopt when its page is not in its table.
std::optional<std::u16string> TrailItemText(const PAGE_TREE& node, bool root,
                                            const TrailTextContext& context);

struct TrailItem {
    std::int32_t parent = -1; // index of the parent item, -1 for a root
    std::u16string text;
};

// Every node in tree order (parents before their children, children in list order). A node
// whose page is missing is left out with its subtree.
std::vector<TrailItem> LayOutTrail(const std::vector<std::unique_ptr<PAGE_TREE>>& roots,
                                   const TrailTextContext& context);

} // namespace quarn
