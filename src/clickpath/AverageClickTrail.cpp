#include "clickpath/AverageClickTrail.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <unordered_map>
#include <unordered_set>

#include "platform/AsciiText.h"
#include "reports/GlobalReports.h"
#include "scan/ServiceTexts.h"
#include "store/DBInterface.h"
#include "store/LookupCaches.h"

namespace quarn {

namespace {

bool Timed(const PAGE_TREE& n) { return n.timeOut != -1 && n.timeIn != -1 && n.timeIn <= n.timeOut; }

void AddTime(PAGE_TREE2& into, const PAGE_TREE2& from) {
    if (!Timed(from)) return;
    if (into.timedCount == 0) into.totalTime = 0;
    into.totalTime += from.timeOut - from.timeIn;
    ++into.timedCount;
}

const std::string* Find(const std::map<std::int32_t, std::string>& table, std::int32_t id) {
    auto it = table.find(id);
    return it == table.end() ? nullptr : &it->second;
}

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

std::string Upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return s;
}

void FillTrailTexts(PAGE_TREE2& node, const VisitTables& tables) {
    node.visitCount = 1;
    if (!node.fromReferrer && node.pageText.empty())
        if (const std::string* d = Find(tables.pages, node.pageId)) node.pageText = *d;
    for (PAGE_TREE2* child : node.trailChildren) {
        child->visitCount = 1;
        if (!child->fromReferrer && child->pageText.empty()) {
            if (const std::string* d = Find(tables.pages, child->pageId)) child->pageText = *d;
            if (Timed(*child)) {
                child->totalTime = child->timeOut - child->timeIn;
                child->timedCount = 1;
            }
        }
        if (!child->trailChildren.empty()) FillTrailTexts(*child, tables);
    }
}

std::unique_ptr<PAGE_TREE2> MakeNode(const VisitDetailRow& row) {
    auto node = std::make_unique<PAGE_TREE2>();
    node->pageId = row.urlId;
    node->queryId = row.queryId;
    node->timeIn = row.timeIn;
    node->timeOut = row.timeOut;
    node->code = row.code;
    node->fromReferrer = row.ext & 1;
    node->cached = (row.ext >> 1) & 1;
    node->headMethod = (row.ext >> 2) & 1;
    node->postMethod = 0;
    node->visitCount = 1;
    if (Timed(*node)) {
        node->totalTime = node->timeOut - node->timeIn;
        node->timedCount = 1;
    }
    return node;
}

// The visit's trail as average-trail nodes: each row used once, depth capped.
std::vector<PAGE_TREE2*> BuildTrail(const VisitDetailRows& rows) {
    std::multimap<std::int16_t, const VisitDetailRow*> byParent;
    for (const auto& [id, row] : rows)
        byParent.emplace(row.parent, &row);
    std::unordered_set<std::int16_t> used;
    used.reserve(rows.size());
    auto take = [&](std::int16_t id) { return used.insert(id).second; };
    std::vector<PAGE_TREE2*> roots;
    struct Pending {
        PAGE_TREE2* node;
        std::int16_t id;
        int depth;
    };
    std::vector<Pending> pending;
    for (const auto& [id, row] : rows) {
        if (row.parent != -1 || !take(id)) continue;
        PAGE_TREE2* root = MakeNode(row).release();
        roots.push_back(root);
        pending.push_back({root, id, 1});
        while (!pending.empty()) {
            Pending p = pending.back();
            pending.pop_back();
            if (p.depth >= kMaxAverageTrailDepth) continue;
            auto [from, to] = byParent.equal_range(p.id);
            for (auto it = from; it != to; ++it) {
                if (!take(it->second->subId)) continue;
                PAGE_TREE2* child = MakeNode(*it->second).release();
                p.node->trailChildren.push_back(child);
                p.node->childCount = static_cast<std::int32_t>(p.node->trailChildren.size());
                pending.push_back({child, it->second->subId, p.depth + 1});
            }
        }
    }
    return roots;
}

} // namespace

std::vector<PAGE_TREE2*> SelectEntryNodes(const std::vector<PAGE_TREE2*>& roots, const EntryNodeRules& rules,
                                          const VisitTables& tables) {
    const std::int32_t f = rules.report;
    std::vector<PAGE_TREE2*> picked;
    std::vector<PAGE_TREE2*> selected;
    auto describe = [&](PAGE_TREE2& n) {
        const std::string* d = Find(tables.pages, n.pageId);
        if (d) n.pageText = *d;
        return d;
    };
    static constexpr std::int32_t kRuled[] = {16, 18, 19, 21, 24, 27, 30, 31, 39};
    const bool ruled = std::find(std::begin(kRuled), std::end(kRuled), f) != std::end(kRuled);
    if (ruled) {
        const bool engineReport = f == 18 || f == 19 || f == 24 || f == 27 || f == 31;
        for (PAGE_TREE2* r : roots) {
            if (engineReport || (f == 16 && r->fromReferrer)) {
                const std::string* ref = Find(tables.refererPages, r->pageId);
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
            } else if (r->fromReferrer && (f == 21 || f == 30 || f == 39)) {
                const std::string* ref = Find(tables.refererPages, r->pageId);
                if (!ref) continue;
                const std::string& key = rules.rowKey;
                if (f == 39) {
                    if (Contains(*ref, std::string(kServiceTexts.adNetworkHosts[0])) ||
                        Contains(*ref, std::string(kServiceTexts.displaySecondHost)) || Contains(*ref, key))
                        selected.push_back(r);
                } else if (Contains(*ref, key) ||
                           (key.size() >= 5 && key.compare(0, 4, "www.") == 0 &&
                            Contains(*ref, key.substr(4))) ||
                           Contains(key, *ref)) {
                    selected.push_back(r);
                }
            } else if (!r->fromReferrer && f == 39) {
                if (r->queryId == -1) continue;
                const std::string* q = Find(tables.queries, r->queryId);
                if (q && Contains(*q, "gclid") && describe(*r)) picked.push_back(r);
            }
        }
        for (PAGE_TREE2* r : selected) {
            for (PAGE_TREE2* c : r->trailChildren) {
                if (c->fromReferrer) continue;
                const std::string* d = Find(tables.pages, c->pageId);
                if (!d) continue;
                if ((f == 16 || f == 24 || f == 27) && *d != rules.rowKey) continue;
                c->pageText = *d;
                picked.push_back(c);
            }
        }
        return picked;
    }
    for (PAGE_TREE2* r : roots) {
        if (r->fromReferrer)
            selected.push_back(r);
        else if (describe(*r))
            picked.push_back(r);
    }
    for (PAGE_TREE2* r : selected)
        for (PAGE_TREE2* c : r->trailChildren)
            if (!c->fromReferrer && describe(*c)) picked.push_back(c);
    return picked;
}

void MergeTrailNodes(const std::vector<PAGE_TREE2*>& source, std::vector<PAGE_TREE2*>& destination,
                     const VisitTables& tables) {
    for (PAGE_TREE2* s : source) {
        bool matched = false;
        // The destination grows below: walk only the nodes it had.
        const std::size_t before = destination.size();
        for (std::size_t k = 0; k < before; ++k) {
            PAGE_TREE2* d = destination[k];
            if (d->pageId != s->pageId) continue;
            matched = true;
            ++d->visitCount;
            AddTime(*d, *s);
            MergeTrailNodes(s->trailChildren, d->trailChildren, tables);
            d->childCount = static_cast<std::int32_t>(d->trailChildren.size());
        }
        if (matched) continue;
        if (!s->fromReferrer)
            if (const std::string* t = Find(tables.pages, s->pageId)) s->pageText = *t;
        PAGE_TREE2* copy = PAGE_TREE2::CopyFrom(*s);
        copy->pageText = s->pageText;
        copy->shared = 0;
        FillTrailTexts(*copy, tables);
        copy->visitCount = 1;
        destination.push_back(copy);
    }
}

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
    auto read = [&](const LookupTableLayout& layout, std::map<std::int32_t, std::string>& out) {
        if (!out.empty()) return true;
        if (store.getTableStatus(path, layout.table) != 0) return false;
        store.selectDatabase(path);
        ReadNumberedTexts(store, layout,
                          [&](std::int32_t n, std::string_view t) { out.emplace(n, std::string(t)); });
        return true;
    };
    read(kQueryExtTable, tables_.queries);
    if (!read(kPagesTable, tables_.pages) || tables_.pages.empty()) return false;
    if (!read(kRefererPagesTable, tables_.refererPages)) return false;
    FieldList fields;
    if (store.getFieldsFromTable(path, kClickPathDetailTable, fields) != 0) return false;

    std::unordered_map<std::int32_t, PAGE_TREE2*> rootByPage;
    for (std::int32_t visit : visits) {
        if (cancelled && (sessions_ % 256) == 0 && cancelled()) {
            Clear();
            return false;
        }
        ++sessions_;
        DBResultSet hits(fields);
        if (store.selectFromIndex(path, kClickPathDetailTable, hits, &visit, 1, true) <= 0) continue;
        const VisitDetailRows rows = ReadVisitDetailRows(hits);
        std::vector<PAGE_TREE2*> trail = BuildTrail(rows);
        for (PAGE_TREE2* r : SelectEntryNodes(trail, rules, tables_)) {
            // A root is added only for a page no root has, so one root per page.
            auto found = rootByPage.find(r->pageId);
            if (found != rootByPage.end()) {
                PAGE_TREE2* p = found->second;
                ++p->visitCount;
                AddTime(*p, *r);
                MergeTrailNodes(r->trailChildren, p->trailChildren, tables_);
                p->childCount = static_cast<std::int32_t>(p->trailChildren.size());
                continue;
            }
            PAGE_TREE2* node = PAGE_TREE2::CopyFrom(*r);
            node->pageText = r->pageText;
            node->shared = 1;
            FillTrailTexts(*node, tables_);
            for (PAGE_TREE2* c : node->trailChildren)
                delete c;
            node->trailChildren.clear();
            MergeTrailNodes(r->trailChildren, node->trailChildren, tables_);
            node->childCount = static_cast<std::int32_t>(node->trailChildren.size());
            roots_.push_back(node);
            rootByPage.emplace(node->pageId, node);
        }
        for (PAGE_TREE2* r : trail)
            delete r;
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
