// The average click trail of the visits of a visitor list: each visit's trail rebuilt from the
// click-path store, cut down to its entry nodes for the list's report row, and the entry nodes
// of all visits merged page by page (visits, summed and timed seconds).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "clickpath/VisitLoader.h"
#include "scan/PageTree.h"
#include "store/TextDictionary.h"

namespace quarn {

inline constexpr const char* kAverageTrailTitle = "Relevant entry pages (nb times, aver. time)";
// Trails deeper than the scan ever writes come only from a damaged store; their deeper rows
// are left out of the average.
inline constexpr int kMaxAverageTrailDepth = 500;

struct EntryNodeRules {
    std::int32_t report = -1;                // the document's current report
    std::string rowKey;                      // the key of the list's report row
    std::vector<std::string> enginePatterns; // the search engines' host patterns, in table order
};

// The entry nodes of one visit's roots (pointers into the trail); their pageText is set.
std::vector<PAGE_TREE2*> SelectEntryNodes(const std::vector<PAGE_TREE2*>& roots, const EntryNodeRules& rules,
                                          const VisitTables& tables);

class AverageClickTrail {
  public:
    AverageClickTrail() = default;
    ~AverageClickTrail();
    AverageClickTrail(const AverageClickTrail&) = delete;
    AverageClickTrail& operator=(const AverageClickTrail&) = delete;

    // False (nothing built) when the store cannot be opened, TABLE_PAGES is missing or empty,
    // TABLE_REFERER_PAGES is missing, or cancelled answered true.
    bool Build(const std::filesystem::path& store, const std::vector<std::int32_t>& visits,
               const EntryNodeRules& rules, const std::function<bool()>& cancelled = {});

    // The merged roots, owned, in merge order.
    const std::vector<PAGE_TREE2*>& Roots() const { return roots_; }
    std::size_t SessionsRead() const { return sessions_; }

  private:
    class Merge;
    void Clear();

    // The store's texts by number, read once.
    TextDictionary pages_, refererPages_, queries_;
    std::vector<PAGE_TREE2*> roots_;
    std::size_t sessions_ = 0;
};

// The dialog's order: by visit count, highest first; among equal counts the later node first.
std::vector<PAGE_TREE2*> OrderTrailRoots(const std::vector<PAGE_TREE2*>& roots);

// The item text of a node: "page (n time[s][, average])"; "/" reads "/ {root page} ".
std::string AverageTrailItemText(const PAGE_TREE2& node);

} // namespace quarn
