#include "clickpath/AverageClickTrail.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>

#include "platform/AsciiText.h"
#include "reports/GlobalReports.h"
#include "scan/ServiceTexts.h"
#include "store/DBInterface.h"
#include "store/LookupCaches.h"

namespace quarn {

namespace {

bool Timed(std::int32_t timeIn, std::int32_t timeOut) {
    return timeOut != -1 && timeIn != -1 && timeIn <= timeOut;
}
const std::string* Find(const std::map<std::int32_t, std::string>& table, std::int32_t id) {
    auto it = table.find(id);
    return it == table.end() ? nullptr : &it->second;
}

bool Contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

std::string Upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return s;
}

// The entry nodes of a visit's roots for the list's report row, over either kind of trail:
// Trail names its nodes by Trail::Node, tells each node's page, flags, query and children, and
// gives the store's texts by number (nothing when the number is unknown).
template <class Trail>
std::vector<typename Trail::Node> EntryNodesOf(const Trail& trail,
                                               const std::vector<typename Trail::Node>& roots,
                                               const EntryNodeRules& rules) {
    using Node = typename Trail::Node;
    const std::int32_t f = rules.report;
    std::vector<Node> picked;
    std::vector<Node> selected;
    static constexpr std::int32_t kRuled[] = {16, 18, 19, 21, 24, 27, 30, 31, 39};
    const bool ruled = std::find(std::begin(kRuled), std::end(kRuled), f) != std::end(kRuled);
    if (ruled) {
        const bool engineReport = f == 18 || f == 19 || f == 24 || f == 27 || f == 31;
        for (Node r : roots) {
            const bool fromReferrer = trail.FromReferrer(r);
            if (engineReport || (f == 16 && fromReferrer)) {
                const auto ref = trail.Referrer(trail.PageId(r));
                if (!ref) continue;
                const bool engine = std::any_of(rules.enginePatterns.begin(), rules.enginePatterns.end(),
                                                [&](const std::string& p) { return Contains(*ref, p); });
                if (!engine) continue;
                if (f == 19) {
                    std::string q = rules.rowKey;
                    std::replace(q.begin(), q.end(), ' ', '+');
                    const std::string qu = Upper(q);
                    if (Contains(*ref, q) || Contains(*ref, rules.rowKey) || Contains(*ref, qu) ||
                        Contains(*ref, Upper(rules.rowKey)) ||
                        ((qu == "ENCRYPTED BY GOOGLE" || qu == "ENCRYPTED+BY+GOOGLE") &&
                         Contains(*ref, "&esrc=")))
                        selected.push_back(r);
                } else if (f == 18 || f == 31) {
                    bool all = true;
                    std::size_t start = 0;
                    const std::string& key = rules.rowKey;
                    for (std::size_t i = 0; i <= key.size(); ++i) {
                        if (i == key.size() || key[i] == ' ' || key[i] == '+') {
                            if (!Contains(*ref, key.substr(start, i - start))) all = false;
                            start = i + 1;
                        }
                    }
                    if (all) selected.push_back(r);
                } else {
                    selected.push_back(r);
                }
            } else if (fromReferrer && (f == 21 || f == 30 || f == 39)) {
                const auto ref = trail.Referrer(trail.PageId(r));
                if (!ref) continue;
                const std::string& key = rules.rowKey;
                if (f == 39) {
                    if (Contains(*ref, kServiceTexts.adNetworkHosts[0]) ||
                        Contains(*ref, kServiceTexts.displaySecondHost) || Contains(*ref, key))
                        selected.push_back(r);
                } else if (Contains(*ref, key) ||
                           (key.size() >= 5 && key.compare(0, 4, "www.") == 0 &&
                            Contains(*ref, std::string_view(key).substr(4))) ||
                           Contains(key, *ref)) {
                    selected.push_back(r);
                }
            } else if (!fromReferrer && f == 39) {
                if (trail.QueryId(r) == -1) continue;
                const auto q = trail.Query(trail.QueryId(r));
                if (q && Contains(*q, "gclid") && trail.Page(trail.PageId(r))) picked.push_back(r);
            }
        }
        for (Node r : selected) {
            for (Node c : trail.Children(r)) {
                if (trail.FromReferrer(c)) continue;
                const auto d = trail.Page(trail.PageId(c));
                if (!d) continue;
                if ((f == 16 || f == 24 || f == 27) && *d != rules.rowKey) continue;
                picked.push_back(c);
            }
        }
        return picked;
    }
    for (Node r : roots) {
        if (trail.FromReferrer(r))
            selected.push_back(r);
        else if (trail.Page(trail.PageId(r)))
            picked.push_back(r);
    }
    for (Node r : selected)
        for (Node c : trail.Children(r))
            if (!trail.FromReferrer(c) && trail.Page(trail.PageId(c))) picked.push_back(c);
    return picked;
}

// A trail of PAGE_TREE2 nodes with the texts of VisitTables.
struct NodeTrail {
    using Node = PAGE_TREE2*;
    const VisitTables& tables;

    static std::optional<std::string_view> In(const std::map<std::int32_t, std::string>& m, std::int32_t id) {
        const std::string* t = Find(m, id);
        return t ? std::optional<std::string_view>(*t) : std::nullopt;
    }
    std::int32_t PageId(Node n) const { return n->pageId; }
    bool FromReferrer(Node n) const { return n->fromReferrer; }
    std::int32_t QueryId(Node n) const { return n->queryId; }
    const std::vector<PAGE_TREE2*>& Children(Node n) const { return n->trailChildren; }
    std::optional<std::string_view> Page(std::int32_t id) const { return In(tables.pages, id); }
    std::optional<std::string_view> Referrer(std::int32_t id) const { return In(tables.refererPages, id); }
    std::optional<std::string_view> Query(std::int32_t id) const { return In(tables.queries, id); }
};

// One visit's trail rebuilt from its detail rows as numbered nodes, the rows' values only:
// the build reads tens of thousands of visits, and a visit's nodes are only looked at.
class VisitTrail {
  public:
    using Node = std::uint32_t;
    struct Item {
        std::int32_t pageId = 0;
        std::int32_t queryId = -1;
        std::int32_t timeIn = -1;
        std::int32_t timeOut = -1;
        std::uint16_t ext = 0;
        std::uint32_t childBegin = 0, childEnd = 0; // in children_
    };

    VisitTrail(const TextDictionary& pages, const TextDictionary& referrers, const TextDictionary& queries)
        : pages_(pages), referrers_(referrers), queries_(queries) {}

    // The trail of rows as read: one root per row whose PARENT is -1, in SUB_ID order, the rows
    // whose PARENT names a node as its children; of two rows with one SUB_ID the first read
    // counts; each row used once and the depth capped, so cycles and unreachable rows drop out.
    void Build(const std::vector<VisitDetailRow>& rows);

    const std::vector<Node>& Roots() const { return roots_; }
    const Item& At(Node n) const { return items_[n]; }
    std::int32_t PageId(Node n) const { return items_[n].pageId; }
    bool FromReferrer(Node n) const { return items_[n].ext & 1; }
    std::int32_t QueryId(Node n) const { return items_[n].queryId; }
    std::span<const Node> Children(Node n) const {
        return {children_.data() + items_[n].childBegin, items_[n].childEnd - items_[n].childBegin};
    }
    std::optional<std::string_view> Page(std::int32_t id) const { return pages_.Text(id); }
    std::optional<std::string_view> Referrer(std::int32_t id) const { return referrers_.Text(id); }
    std::optional<std::string_view> Query(std::int32_t id) const { return queries_.Text(id); }

  private:
    // A signed 16-bit number as an unsigned key of the same order, above a row's place.
    static std::uint64_t Key(std::int16_t id, std::size_t place) {
        return (std::uint64_t{static_cast<std::uint16_t>(id) ^ 0x8000u} << 32) | place;
    }
    Node Add(const VisitDetailRow& row) {
        Item item;
        item.pageId = row.urlId;
        item.queryId = row.queryId;
        item.timeIn = row.timeIn;
        item.timeOut = row.timeOut;
        item.ext = row.ext;
        items_.push_back(item);
        return static_cast<Node>(items_.size() - 1);
    }

    const TextDictionary& pages_;
    const TextDictionary& referrers_;
    const TextDictionary& queries_;
    std::vector<Item> items_;
    std::vector<Node> children_;
    std::vector<Node> roots_;
    // Scratch of Build.
    std::vector<std::uint64_t> order_, byParent_;
    std::vector<VisitDetailRow> rows_;
    std::vector<char> used_;
    struct Pending {
        Node node;
        std::int16_t id;
        int depth;
    };
    std::vector<Pending> pending_;
};

void VisitTrail::Build(const std::vector<VisitDetailRow>& rows) {
    items_.clear();
    children_.clear();
    roots_.clear();
    order_.clear();
    for (std::size_t i = 0; i < rows.size(); ++i)
        order_.push_back(Key(rows[i].subId, i));
    std::sort(order_.begin(), order_.end());
    rows_.clear();
    for (std::size_t i = 0; i < order_.size(); ++i)
        if (i == 0 || (order_[i] >> 32) != (order_[i - 1] >> 32))
            rows_.push_back(rows[order_[i] & 0xffffffffu]);
    byParent_.clear();
    for (std::size_t i = 0; i < rows_.size(); ++i)
        byParent_.push_back(Key(rows_[i].parent, i));
    std::sort(byParent_.begin(), byParent_.end());
    used_.assign(rows_.size(), 0);
    for (std::size_t place = 0; place < rows_.size(); ++place) {
        if (rows_[place].parent != -1 || used_[place]) continue;
        used_[place] = 1;
        const Node root = Add(rows_[place]);
        roots_.push_back(root);
        pending_.push_back({root, rows_[place].subId, 1});
        while (!pending_.empty()) {
            const Pending p = pending_.back();
            pending_.pop_back();
            if (p.depth >= kMaxAverageTrailDepth) continue;
            items_[p.node].childBegin = static_cast<std::uint32_t>(children_.size());
            const std::uint64_t parent = Key(p.id, 0) >> 32;
            for (auto it = std::lower_bound(byParent_.begin(), byParent_.end(), Key(p.id, 0));
                 it != byParent_.end() && (*it >> 32) == parent; ++it) {
                const std::size_t at = *it & 0xffffffffu;
                if (used_[at]) continue;
                used_[at] = 1;
                const Node child = Add(rows_[at]);
                children_.push_back(child);
                pending_.push_back({child, rows_[at].subId, p.depth + 1});
            }
            items_[p.node].childEnd = static_cast<std::uint32_t>(children_.size());
        }
    }
}

// Reads a dictionary table into texts when it is empty; false when the table is missing.
bool ReadTexts(DBInterface& store, const std::filesystem::path& path, const LookupTableLayout& layout,
               TextDictionary& texts) {
    if (!texts.Empty()) return true;
    if (store.getTableStatus(path, layout.table) != 0) return false;
    store.selectDatabase(path);
    ReadNumberedTexts(store, layout, [&](std::int32_t n, std::string_view t) { texts.Insert(t, n); });
    return true;
}

} // namespace

std::vector<PAGE_TREE2*> SelectEntryNodes(const std::vector<PAGE_TREE2*>& roots, const EntryNodeRules& rules,
                                          const VisitTables& tables) {
    std::vector<PAGE_TREE2*> picked = EntryNodesOf(NodeTrail{tables}, roots, rules);
    for (PAGE_TREE2* n : picked)
        n->pageText = *Find(tables.pages, n->pageId);
    return picked;
}

// The average trail while visits are merged into it (a node on the page of one of the trail's
// adds its count and time there and merges its children; any other is copied in with its
// subtree): nodes are made straight from a visit's numbered trail nodes, each with its page
// text once, and the children of wide nodes are found by page through an index.
class AverageClickTrail::Merge {
  public:
    Merge(const TextDictionary& pages, std::vector<PAGE_TREE2*>& roots) : pages_(pages), roots_(roots) {}

    // The visit's picked entry nodes, as the build's result list absorbs them.
    void AddEntryNodes(const VisitTrail& trail, const std::vector<VisitTrail::Node>& picked) {
        for (VisitTrail::Node r : picked) {
            // A root is added only for a page no root has, so one root per page.
            const VisitTrail::Item& item = trail.At(r);
            auto found = rootByPage_.find(item.pageId);
            if (found != rootByPage_.end()) {
                PAGE_TREE2* p = found->second;
                ++p->visitCount;
                AddTime(*p, item);
                MergeChildren(trail, trail.Children(r), p);
                continue;
            }
            PAGE_TREE2* root = NewNode(item);
            root->shared = 1;
            roots_.push_back(root);
            MergeChildren(trail, trail.Children(r), root);
            rootByPage_.emplace(item.pageId, root);
        }
    }

  private:
    static constexpr std::size_t kWide = 16;
    static constexpr std::uint32_t kNone = 0xffffffffu;
    // The children of a wide node by page: the first and last child of each page, and each
    // child's next child of the same page.
    struct ChildIndex {
        std::unordered_map<std::int32_t, std::pair<std::uint32_t, std::uint32_t>> byPage;
        std::vector<std::uint32_t> samePage;

        void Add(std::int32_t page, std::uint32_t place) {
            samePage.push_back(kNone);
            auto [it, added] = byPage.try_emplace(page, place, place);
            if (added) return;
            samePage[it->second.second] = place;
            it->second.second = place;
        }
    };

    static void AddTime(PAGE_TREE2& into, const VisitTrail::Item& from) {
        if (!Timed(from.timeIn, from.timeOut)) return;
        if (into.timedCount == 0) into.totalTime = 0;
        into.totalTime += from.timeOut - from.timeIn;
        ++into.timedCount;
    }

    // The copy of a visit's node: a count and time of its own, and its page's text unless it is a
    // referrer.
    PAGE_TREE2* NewNode(const VisitTrail::Item& item) const {
        auto* n = new PAGE_TREE2;
        n->pageId = item.pageId;
        n->queryId = item.queryId;
        n->timeIn = item.timeIn;
        n->timeOut = item.timeOut;
        n->fromReferrer = item.ext & 1;
        n->cached = (item.ext >> 1) & 1;
        n->headMethod = (item.ext >> 2) & 1;
        n->postMethod = 0;
        n->visitCount = 1;
        if (Timed(item.timeIn, item.timeOut)) {
            n->totalTime = item.timeOut - item.timeIn;
            n->timedCount = 1;
        }
        if (!n->fromReferrer)
            if (const auto text = pages_.Text(n->pageId)) n->pageText = *text;
        return n;
    }

    void AppendChild(PAGE_TREE2* parent, PAGE_TREE2* child) {
        std::vector<PAGE_TREE2*>& list = parent->trailChildren;
        list.push_back(child);
        parent->childCount = static_cast<std::int32_t>(list.size());
        const auto place = static_cast<std::uint32_t>(list.size() - 1);
        if (list.size() > kWide) {
            wide_[parent].Add(child->pageId, place);
        } else if (list.size() == kWide) {
            ChildIndex& index = wide_[parent];
            for (std::uint32_t k = 0; k < list.size(); ++k)
                index.Add(list[k]->pageId, k);
        }
    }

    // A copy of the trail node and its subtree.
    PAGE_TREE2* Copy(const VisitTrail& trail, VisitTrail::Node s) {
        PAGE_TREE2* copy = NewNode(trail.At(s));
        for (VisitTrail::Node c : trail.Children(s))
            AppendChild(copy, Copy(trail, c));
        return copy;
    }

    // Every child of into on a source node's page absorbs it; a source node no child matched
    // is copied in as a new child.
    void MergeChildren(const VisitTrail& trail, std::span<const VisitTrail::Node> source, PAGE_TREE2* into) {
        for (VisitTrail::Node s : source) {
            const VisitTrail::Item& item = trail.At(s);
            bool matched = false;
            auto absorb = [&](PAGE_TREE2* d) {
                matched = true;
                ++d->visitCount;
                AddTime(*d, item);
                MergeChildren(trail, trail.Children(s), d);
            };
            const std::vector<PAGE_TREE2*>& list = into->trailChildren;
            if (list.size() >= kWide) {
                const ChildIndex& index = wide_.find(into)->second;
                auto it = index.byPage.find(item.pageId);
                if (it != index.byPage.end())
                    for (std::uint32_t k = it->second.first; k != kNone; k = index.samePage[k])
                        absorb(list[k]);
            } else {
                for (PAGE_TREE2* d : list)
                    if (d->pageId == item.pageId) absorb(d);
            }
            if (!matched) AppendChild(into, Copy(trail, s));
        }
    }

    const TextDictionary& pages_;
    std::vector<PAGE_TREE2*>& roots_;
    std::unordered_map<std::int32_t, PAGE_TREE2*> rootByPage_;
    std::unordered_map<const PAGE_TREE2*, ChildIndex> wide_;
};

AverageClickTrail::~AverageClickTrail() { Clear(); }

void AverageClickTrail::Clear() {
    for (PAGE_TREE2* r : roots_)
        delete r;
    roots_.clear();
}

bool AverageClickTrail::Build(const std::filesystem::path& path, const std::vector<std::int32_t>& visits,
                              const EntryNodeRules& rules, const std::function<bool()>& cancelled) {
    Clear();
    sessions_ = 0;
    DBInterface store;
    if (store.openDatabase(path) != 0) return false;
    StoreCloser closer{store, path};
    ReadTexts(store, path, kQueryExtTable, queries_);
    if (!ReadTexts(store, path, kPagesTable, pages_) || pages_.Empty()) return false;
    if (!ReadTexts(store, path, kRefererPagesTable, refererPages_)) return false;
    FieldList fields;
    if (store.getFieldsFromTable(path, kClickPathDetailTable, fields) != 0) return false;

    // The visits' rows are read a batch at a time, each batch in one pass over the store.
    constexpr std::size_t kBatch = 4096;
    Merge merge(pages_, roots_);
    VisitTrail trail(pages_, refererPages_, queries_);
    std::vector<VisitDetailRow> rows;
    std::vector<std::int32_t> counts;
    bool readable = true;
    for (std::size_t first = 0; first < visits.size(); first += kBatch) {
        const std::size_t n = std::min(kBatch, visits.size() - first);
        DBResultSet hits(fields);
        if (readable && store.selectFromIndexForKeys(path, kClickPathDetailTable, hits,
                                                     std::span<const std::int32_t>(visits.data() + first, n),
                                                     1, counts) < 0)
            readable = false;
        if (!readable) counts.assign(n, 0);
        hits.moveFirst();
        for (std::size_t i = 0; i < n; ++i) {
            if (cancelled && (sessions_ % 256) == 0 && cancelled()) {
                Clear();
                return false;
            }
            ++sessions_;
            if (counts[i] <= 0) continue;
            rows.clear();
            for (std::int32_t k = 0; k < counts[i]; ++k) {
                rows.push_back(ReadVisitDetailRow(hits));
                hits.moveNext();
            }
            trail.Build(rows);
            merge.AddEntryNodes(trail, EntryNodesOf(trail, trail.Roots(), rules));
        }
    }
    return true;
}

std::vector<PAGE_TREE2*> OrderTrailRoots(const std::vector<PAGE_TREE2*>& roots) {
    std::vector<PAGE_TREE2*> order(roots.rbegin(), roots.rend());
    std::stable_sort(order.begin(), order.end(),
                     [](const PAGE_TREE2* a, const PAGE_TREE2* b) { return a->visitCount > b->visitCount; });
    return order;
}

std::string AverageTrailItemText(const PAGE_TREE2& node) {
    std::string page = node.pageText == "/" ? "/ {root page} " : node.pageText;
    if (page.size() > 300) page.resize(300);
    char buf[400];
    std::snprintf(buf, sizeof buf, node.visitCount < 2 ? "%s (%ld time" : "%s (%ld times", page.c_str(),
                  static_cast<long>(node.visitCount));
    std::string text = buf;
    if (node.totalTime == -1 || node.timedCount == 0) return text + ")";
    const long s = node.totalTime / node.timedCount;
    const long h = s / 3600, m = (s % 3600) / 60, r = s % 60;
    if (h >= 1)
        std::snprintf(buf, sizeof buf, ", %ldh %02ld min %02ld sec)", h, m, r);
    else if (m > 0)
        std::snprintf(buf, sizeof buf, ", %ld min %02ld sec)", m, r);
    else
        std::snprintf(buf, sizeof buf, ", %ld sec)", r);
    return text + buf;
}

} // namespace quarn
