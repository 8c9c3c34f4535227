// One node of a visit's click trail (one page request, with the requests made from that page as
// its children), and the node of the average click trail that derives from it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace quarn {

class PAGE_TREE {
  public:
    PAGE_TREE() = default;
    // Children are owned: deleting a root frees its subtree. The subtree is taken apart
    // without recursion, so a trail as deep as a damaged store makes it cannot use up the stack.
    virtual ~PAGE_TREE() {
        std::vector<std::unique_ptr<PAGE_TREE>> pending = std::move(children);
        while (!pending.empty()) {
            std::unique_ptr<PAGE_TREE> node = std::move(pending.back());
            pending.pop_back();
            for (auto& child : node->children)
                pending.push_back(std::move(child));
            node->children.clear();
        }
    }
    PAGE_TREE(const PAGE_TREE&) = delete;
    PAGE_TREE& operator=(const PAGE_TREE&) = delete;

    // Appends an owned child and keeps childCount equal to the list.
    PAGE_TREE* AddChild(std::unique_ptr<PAGE_TREE> child) {
        children.push_back(std::move(child));
        childCount = static_cast<std::int32_t>(children.size());
        return children.back().get();
    }

    // (ordered so that a node takes 64 bytes: a visit's trail has a node per page view)
    std::vector<std::unique_ptr<PAGE_TREE>> children;
    std::int32_t pageId = -1;  // page number; for a fromReferrer node a referrer number
    std::int32_t queryId = -1; // -1: no query string
    std::int32_t timeIn = -1;  // calendar seconds, -1 unknown
    std::int32_t timeOut = -1; // calendar seconds, -1 unknown
    std::int32_t childCount = 0;
    std::int32_t shortRefId = -1;  // the short (host) form of an outside referrer, -1 none
    std::int16_t code = 0;         // HTTP status, 0 none recorded
    std::uint8_t cached = 0;       // shown from a cache; a placeholder root of the scan's trail
    std::uint8_t fromReferrer = 0; // the node stands for the outside referrer of the visit
    std::uint8_t headMethod = 0;
    std::uint8_t postMethod = 0;

    // The flags of a stored EXT word: bit 0 fromReferrer, 1 cached, 2 HEAD, 3 POST.
    void SetFlagsFromExt(std::uint16_t ext) {
        fromReferrer = ext & 1;
        cached = (ext >> 1) & 1;
        headMethod = (ext >> 2) & 1;
        postMethod = (ext >> 3) & 1;
    }
    std::uint16_t ExtFlags() const {
        return static_cast<std::uint16_t>((fromReferrer ? 1 : 0) | (cached ? 2 : 0) | (headMethod ? 4 : 0) |
                                          (postMethod ? 8 : 0));
    }
};

// A node of the average click trail: its children live in trailChildren (the base list stays
// empty); a shared child is not deleted by its parent.
class PAGE_TREE2 : public PAGE_TREE {
  public:
    PAGE_TREE2();
    ~PAGE_TREE2() override;

    // A deep copy of source and its trailChildren (the copies are not shared); code and
    // pageText are not copied.
    static PAGE_TREE2* CopyFrom(const PAGE_TREE2& source);
    // Live PAGE_TREE2 nodes of the process.
    static std::int32_t LiveCount();

    std::vector<PAGE_TREE2*> trailChildren;
    std::int32_t visitCount = 0;
    std::int32_t totalTime = 0; // 0 while timedCount is 0
    std::int32_t timedCount = 0;
    std::uint8_t shared = 0;
    std::string pageText;
    std::int32_t serial = 0;
};

} // namespace quarn
