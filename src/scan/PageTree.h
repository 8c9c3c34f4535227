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

// One node of a session's click trail as the scan builds it: a page request, or the outside
// referrer of the visit. Its children and its next sibling are places in the same trail.
struct TrailNode {
    std::int32_t pageId = -1;                       // page number; for a fromReferrer node a referrer number
    std::int32_t queryId = -1;                      // -1: no query string
    std::int32_t timeIn = -1;                       // calendar seconds, -1 unknown
    std::int32_t timeOut = -1;                      // calendar seconds, -1 unknown
    std::int32_t shortRefId = -1;                   // the short (host) form of an outside referrer, -1 none
    std::int32_t firstChild = -1, nextSibling = -1; // -1 none
    std::int16_t code = 0;                          // HTTP status, 0 none recorded
    std::uint8_t cached : 1 = 0;                    // shown from a cache; a placeholder root of the trail
    std::uint8_t fromReferrer : 1 = 0;              // the node stands for the outside referrer of the visit
    std::uint8_t headMethod : 1 = 0;
    std::uint8_t postMethod : 1 = 0;
    // Names the flag byte's other bits: a copied node then writes the whole byte instead of
    // reading it first, and a trail's fresh memory is written on its first touch (a read
    // first maps the shared zero page, and the write after it costs a second fault and a
    // flush of every thread's address cache).
    std::uint8_t spareBits : 4 = 0;
};
// A node per page view of every session lives from the page reports to the click path: the last
// child of a list is known only while a trail is built (SessionTrail::Tails), not per node.
static_assert(sizeof(TrailNode) == 32);

// A session's click trail: every node in one vector, the roots and each node's children as
// lists linked through nextSibling. A trail lives from the page reports to the click path for
// every session at once, so it takes one block per session instead of one per page and list.
class SessionTrail {
  public:
    using Place = std::int32_t;

    // The last child of each place, for a builder that adds many children: kept beside the trail
    // while it is built (one list may serve trail after trail: Clear it before each).
    class Tails {
      public:
        void Clear() { last_.clear(); }

      private:
        friend class SessionTrail;
        Place& Of(Place at) {
            if (last_.size() <= static_cast<std::size_t>(at))
                last_.resize(static_cast<std::size_t>(at) + 1, -1);
            return last_[static_cast<std::size_t>(at)];
        }
        std::vector<Place> last_;
    };

    Place AddRoot(const TrailNode& node) {
        const Place at = Append(node);
        if (lastRoot_ >= 0)
            nodes_[static_cast<std::size_t>(lastRoot_)].nextSibling = at;
        else
            firstRoot_ = at;
        lastRoot_ = at;
        return at;
    }
    // Appends node to parent's children, walking them to the last one (for short lists).
    Place AddChild(Place parent, const TrailNode& node) {
        Place last = nodes_[static_cast<std::size_t>(parent)].firstChild;
        if (last >= 0)
            while (nodes_[static_cast<std::size_t>(last)].nextSibling >= 0)
                last = nodes_[static_cast<std::size_t>(last)].nextSibling;
        return Link(parent, last, Append(node));
    }
    // The same in constant time; tails has seen every child added to this trail so far.
    Place AddChild(Place parent, const TrailNode& node, Tails& tails) {
        const Place at = Append(node);
        Place& last = tails.Of(parent);
        Link(parent, last, at);
        last = at;
        return at;
    }
    TrailNode& operator[](Place at) { return nodes_[static_cast<std::size_t>(at)]; }
    const TrailNode& operator[](Place at) const { return nodes_[static_cast<std::size_t>(at)]; }
    Place FirstRoot() const { return firstRoot_; }
    bool empty() const { return nodes_.empty(); }
    std::size_t size() const { return nodes_.size(); }
    void Reserve(std::size_t n) { nodes_.reserve(n); }
    // Gives back the room a trail did not use once it is built.
    void Trim() {
        if (nodes_.capacity() - nodes_.size() > nodes_.size() / 8) nodes_.shrink_to_fit();
    }
    void Release() {
        std::vector<TrailNode>().swap(nodes_);
        firstRoot_ = lastRoot_ = -1;
    }
    // f(node, place, child) for every node, each before its children, each list in its order.
    template <class F> void ForEach(F&& f) { ForEachIn(firstRoot_, false, f); }

  private:
    Place Append(const TrailNode& node) {
        nodes_.push_back(node);
        TrailNode& made = nodes_.back();
        made.firstChild = made.nextSibling = -1;
        return static_cast<Place>(nodes_.size() - 1);
    }
    Place Link(Place parent, Place last, Place at) {
        if (last >= 0)
            nodes_[static_cast<std::size_t>(last)].nextSibling = at;
        else
            nodes_[static_cast<std::size_t>(parent)].firstChild = at;
        return at;
    }
    template <class F> void ForEachIn(Place first, bool child, F& f) {
        for (Place at = first; at >= 0; at = nodes_[static_cast<std::size_t>(at)].nextSibling) {
            f(nodes_[static_cast<std::size_t>(at)], at, child);
            ForEachIn(nodes_[static_cast<std::size_t>(at)].firstChild, true, f);
        }
    }

    std::vector<TrailNode> nodes_;
    Place firstRoot_ = -1, lastRoot_ = -1;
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
