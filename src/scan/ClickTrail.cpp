// The click trail of a session (pages under the page or outside site that referred to them)
// and the time spent on each page.
#include <algorithm>
#include <cstdio>
#include <unordered_map>
#include <vector>

#include "platform/Messages.h"
#include "scan/ClickPathSession.h"
#include "store/DurationElement.h"
#include "util/UrlFunctions.h"

namespace quarn {
namespace {

constexpr std::int32_t kMinimumStay = 2;

std::unique_ptr<PAGE_TREE> PageNode(const SessionPageHit& h) {
    auto node = std::make_unique<PAGE_TREE>();
    node->pageId = h.pageId;
    node->queryId = h.queryId;
    node->timeIn = h.time;
    node->timeOut = h.leaveTime;
    node->code = static_cast<std::int16_t>(h.status);
    node->headMethod = h.head;
    node->postMethod = h.post;
    node->shortRefId = h.shortReferrerId;
    return node;
}

void RaiseTimeOut(PAGE_TREE& node, std::int32_t time) {
    if (time >= node.timeIn && time > node.timeOut) node.timeOut = time;
}

template <typename F> void ForEachNode(std::vector<std::unique_ptr<PAGE_TREE>>& nodes, F&& f) {
    for (auto& n : nodes) {
        f(*n);
        ForEachNode(n->children, f);
    }
}

// Where a long trail's nodes are by page and query. A look-up that finds one candidate or none
// needs no walk over the trail; with several, the walk picks the one in trail order as before.
class TrailIndex {
  public:
    using Nodes = std::vector<PAGE_TREE*>;
    // Counts a node of the trail (and files it once the index is built).
    void Add(PAGE_TREE& n) {
        ++nodes_;
        if (built_) Insert(n);
    }
    // Builds the index once the trail is long enough; true when it is built.
    bool Ready(std::vector<std::unique_ptr<PAGE_TREE>>& trail) {
        if (!built_ && nodes_ >= kFrom) {
            built_ = true;
            ForEachNode(trail, [this](PAGE_TREE& n) { Insert(n); });
        }
        return built_;
    }
    // The trail's nodes (not outside referrers) of a page and query; of a page, the placeholders.
    const Nodes& WithKey(std::int32_t page, std::int32_t query) const {
        return Find(byKey_, Key(page, query));
    }
    const Nodes& Placeholders(std::int32_t page) const {
        return Find(placeholders_, static_cast<std::uint32_t>(page));
    }
    // A placeholder taken for a page view: no placeholder any more, filed under its new query.
    void Reused(PAGE_TREE& n, std::int32_t oldQuery) {
        if (!built_) return;
        Remove(placeholders_, static_cast<std::uint32_t>(n.pageId), &n);
        Remove(byKey_, Key(n.pageId, oldQuery), &n);
        byKey_[Key(n.pageId, n.queryId)].push_back(&n);
    }

  private:
    using Map = std::unordered_map<std::uint64_t, Nodes>;
    static constexpr std::size_t kFrom = 48; // shorter trails are walked
    static std::uint64_t Key(std::int32_t page, std::int32_t query) {
        return static_cast<std::uint64_t>(static_cast<std::uint32_t>(page)) << 32 |
               static_cast<std::uint32_t>(query);
    }
    static const Nodes& Find(const Map& map, std::uint64_t key) {
        static const Nodes kNone;
        const auto it = map.find(key);
        return it == map.end() ? kNone : it->second;
    }
    static void Remove(Map& map, std::uint64_t key, PAGE_TREE* n) {
        Nodes& list = map[key];
        const auto at = std::find(list.begin(), list.end(), n);
        if (at != list.end()) list.erase(at);
    }
    void Insert(PAGE_TREE& n) {
        if (n.fromReferrer) return;
        byKey_[Key(n.pageId, n.queryId)].push_back(&n);
        if (n.cached) placeholders_[static_cast<std::uint32_t>(n.pageId)].push_back(&n);
    }

    std::size_t nodes_ = 0;
    bool built_ = false;
    Map byKey_, placeholders_;
};

void ShowTrailError(const char* format, long id) {
    char text[256];
    std::snprintf(text, sizeof text, format, id);
    ShowMessage(text);
}

} // namespace

std::int32_t ClickPathSession::GetTextId(std::string_view text, bool external) {
    if (external) return ctx_.caches->refererPages.Number(text);
    std::int32_t id = ctx_.caches->pages.Find(text);
    if (id >= 0) return id;
    id = ctx_.caches->pages.Number(text);
    if (ctx_.pageIds) ctx_.pageIds->insert(id);
    return id;
}

bool ClickPathSession::BuildClickTrail() {
    if (clickTrailBuilt || proxyOnlyVisitor) return true;
    if (!spiderClassified) ClassifySpider();
    ConsolidatePageHits();
    if (pageHits.empty() || (hasReferrer && pageHits.size() >= 2000)) return true;
    bool ok = true;
    if (!hasReferrer) {
        ClickTrailNodes& trail = Trail();
        PAGE_TREE* previous = nullptr;
        for (const SessionPageHit& h : pageHits) {
            auto node = PageNode(h);
            node->timeOut = -1;
            if (previous) previous->timeOut = node->timeIn;
            previous = node.get();
            trail.push_back(std::move(node));
        }
    } else {
        ok = TrailForReferredSession();
    }
    // Built once, also after an error: the message is not shown a second time.
    clickTrailBuilt = true;
    return ok;
}

bool ClickPathSession::TrailForReferredSession() {
    LookupCaches& caches = *ctx_.caches;
    const std::string& domain = ctx_.settings.siteDomain;
    PAGE_TREE* current = nullptr;
    const SessionPageHit* previous = nullptr;
    bool placeholders = false;
    bool lineMessageShown = false;
    TrailIndex index;
    ClickTrailNodes& trail = Trail();
    for (const SessionPageHit& h : pageHits) {
        if (!caches.pages.Text(h.pageId)) {
            ShowTrailError(
                "Exception1, couldn't find page no %ld, please contact the software vendor and provide the "
                "log file that caused the problem\n",
                h.pageId);
            return false;
        }
        std::string referrer = "-";
        if (h.referrerClass == kExternalReferrer) {
            const auto text = caches.refererPages.Text(h.referrerId);
            if (!text) {
                ShowTrailError(
                    "Exception-2, couldn't find referer no %ld, please contact the software vendor and "
                    "provide the log file that caused the problem\n",
                    h.referrerId);
                return false;
            }
            auto root = std::make_unique<PAGE_TREE>();
            root->fromReferrer = 1;
            root->pageId = h.referrerId;
            root->queryId = h.referrerQueryId;
            root->timeIn = -1;
            root->timeOut = h.time;
            current = root->AddChild(PageNode(h));
            index.Add(*root);
            index.Add(*current);
            trail.push_back(std::move(root));
            previous = &h;
            continue;
        }
        // The referring page of an internal referrer met before in this pass is known.
        std::vector<std::int32_t>& memo = ctx_.trailReferringPages;
        const bool remembered = h.referrerClass == kInternalReferrer && h.referrerId >= 0 &&
                                static_cast<std::size_t>(h.referrerId) < memo.size() &&
                                memo[static_cast<std::size_t>(h.referrerId)] != -1;
        if (h.referrerClass == kInternalReferrer && !remembered) {
            const auto text = caches.pages.Text(h.referrerId);
            if (!text) {
                ShowTrailError(
                    "Exception-3, couldn't find referer no. %ld, please contact the software vendor and "
                    "provide the log file that caused the problem\n",
                    h.referrerId);
                return false;
            }
            referrer = std::string(*text);
        }
        std::unique_ptr<PAGE_TREE> made;
        PAGE_TREE* node = nullptr;
        if (h.referrerClass == kInternalReferrer) {
            if (placeholders) {
                const TrailIndex::Nodes* found = index.Ready(trail) ? &index.Placeholders(h.pageId) : nullptr;
                if (found && found->size() <= 1) {
                    node = found->empty() ? nullptr : found->front(); // first and of the same query alike
                } else {
                    PAGE_TREE* sameQuery = nullptr;
                    PAGE_TREE* first = nullptr;
                    ForEachNode(trail, [&](PAGE_TREE& n) {
                        if (!n.cached || n.fromReferrer || n.pageId != h.pageId) return;
                        if (!first) first = &n;
                        if (!sameQuery && n.queryId == h.queryId) sameQuery = &n;
                    });
                    node = sameQuery ? sameQuery : first;
                }
            }
            const bool reused = node != nullptr;
            const std::int32_t reusedQuery = reused ? node->queryId : -1;
            if (reused) {
                node->cached = 0;
            } else {
                made = std::make_unique<PAGE_TREE>();
                node = made.get();
            }
            node->pageId = h.pageId;
            node->queryId = h.queryId;
            node->headMethod = h.head;
            node->postMethod = h.post;
            node->shortRefId = h.shortReferrerId;
            node->code = static_cast<std::int16_t>(h.status);
            node->timeIn = h.time;
            node->timeOut = h.leaveTime;
            if (reused) index.Reused(*node, reusedQuery);

            std::int32_t referringId = -1;
            if (remembered) {
                referringId = memo[static_cast<std::size_t>(h.referrerId)];
            } else {
                std::string referringPage;
                std::size_t at = domain.empty() ? std::string::npos : referrer.find(domain);
                const bool onSite = at != std::string::npos;
                if (onSite) {
                    referringPage = referrer.substr(at + domain.size());
                } else {
                    if (referrer == "http://" || referrer == "http://-") referrer = "-";
                    if (!lineMessageShown || referrer.size() > 1) {
                        ShowMessage("Exception-4 for referer " + referrer + " and localURL " + domain +
                                    " for ip " + std::string(ClientAddress()) +
                                    "; A line associated with this IP could be corrupted in your log file\n");
                        lineMessageShown = true;
                    }
                    if (referrer.size() > 1) return false;
                }
                if (referringPage.empty()) referringPage = "/";
                NormalizeDefaultPage(referringPage, true, ctx_.settings.siteDefaultPage);
                referringId = GetTextId(referringPage, false);
                // Only a referrer on the site resolves the same way every time: the others
                // show their message per session.
                if (onSite && h.referrerId >= 0) {
                    if (memo.size() <= static_cast<std::size_t>(h.referrerId))
                        memo.resize(static_cast<std::size_t>(h.referrerId) + 1, -1);
                    memo[static_cast<std::size_t>(h.referrerId)] = referringId;
                }
            }
            if (referringId == h.pageId && previous && previous->pageId == h.pageId && current &&
                current->timeIn == -1) {
                current->timeIn = current->timeOut;
                current->timeOut = h.time;
            }
            if (!reused) {
                PAGE_TREE* parent = nullptr;
                const TrailIndex::Nodes* found =
                    index.Ready(trail) ? &index.WithKey(referringId, h.referrerQueryId) : nullptr;
                if (found && found->size() <= 1) {
                    parent = found->empty() ? nullptr : found->front();
                } else {
                    ForEachNode(trail, [&](PAGE_TREE& n) {
                        if (!n.fromReferrer && n.pageId == referringId && n.queryId == h.referrerQueryId)
                            parent = &n;
                    });
                }
                if (parent) {
                    index.Add(*parent->AddChild(std::move(made)));
                    RaiseTimeOut(*parent, h.time);
                } else {
                    auto root = std::make_unique<PAGE_TREE>();
                    root->cached = 1;
                    root->pageId = referringId;
                    root->queryId = h.referrerQueryId;
                    root->timeIn = -1;
                    root->timeOut = h.time;
                    root->code = static_cast<std::int16_t>(h.status);
                    root->headMethod = h.head;
                    root->postMethod = h.post;
                    root->shortRefId = h.shortReferrerId;
                    index.Add(*root->AddChild(std::move(made)));
                    index.Add(*root);
                    trail.push_back(std::move(root));
                    placeholders = true;
                }
            }
        } else {
            made = PageNode(h);
            node = made.get();
            index.Add(*node);
            trail.push_back(std::move(made));
        }
        if (current) RaiseTimeOut(*current, h.time);
        current = node;
        previous = &h;
    }
    return true;
}

void ClickPathSession::AddPageDurations(PageDurationTable& table) {
    if ((spider && LandingReferrer().size() < 2) || proxyOnlyVisitor || durationsAdded) return;
    if (!clickTrailBuilt) BuildClickTrail();
    const bool flagged = externalFirstPage;
    auto add = [&](std::int32_t pageId, std::int64_t stay) {
        if (stay < kMinimumStay) return;
        DurationElement& e = table[pageId];
        e.AddDuration(static_cast<long>(stay), flagged);
        e.IncrementCount(flagged);
    };
    PAGE_TREE* cur = nullptr; // the current page; null when invalid
    PAGE_TREE* latest = nullptr;
    auto usableTimeOut = [](const PAGE_TREE& n) {
        return n.timeIn != -1 && n.timeOut != -1 && n.timeOut > n.timeIn;
    };
    auto visit = [&](auto&& self, PAGE_TREE& n, bool child) -> void {
        if (n.fromReferrer) {
            cur = nullptr;
        } else {
            if (n.timeIn == n.timeOut) n.timeOut = -1;
            if (child && n.queryId == -1) unqueriedChildPage = true;
            if (n.timeIn != -1) {
                if (!cur) {
                    cur = &n;
                } else if (cur->pageId != n.pageId) {
                    if (n.timeIn < cur->timeIn && !usableTimeOut(*cur)) {
                        cur = nullptr; // dropped: no stay can be told
                    } else {
                        add(cur->pageId, n.timeIn < cur->timeIn ? std::int64_t(cur->timeOut) - cur->timeIn
                                                                : std::int64_t(n.timeIn) - cur->timeIn);
                    }
                    cur = &n;
                }
            }
        }
        if (lastTrackingTime != -1 && (!latest || n.timeOut > latest->timeOut)) latest = &n;
        for (auto& c : n.children)
            self(self, *c, true);
    };
    if (clickTrail_)
        for (auto& root : *clickTrail_)
            visit(visit, *root, false);
    if (cur) {
        if (lastTrackingTime != -1) {
            const std::int32_t greatest = latest ? latest->timeOut : -1;
            if ((cur->timeOut == -1 && lastTrackingTime > greatest) ||
                (cur->timeOut != -1 && cur->timeOut < lastTrackingTime))
                cur->timeOut = lastTrackingTime;
        }
        if (cur->timeOut != -1) add(cur->pageId, std::int64_t(cur->timeOut) - cur->timeIn);
    }
    durationsAdded = true;
}

std::int32_t ClickPathSession::GetPageSpan() const {
    std::int32_t end = -1;
    for (auto it = pageHits.rbegin(); it != pageHits.rend(); ++it) {
        if (it->leaveTime != -1) {
            end = it->leaveTime;
            break;
        }
        if (it->time != -1) {
            end = it->time;
            break;
        }
    }
    std::int32_t start = -1;
    for (const SessionPageHit& h : pageHits)
        if (h.time != -1) {
            start = h.time;
            break;
        }
    if (start == -1 || end == -1 || start == end) return -1;
    return end - start;
}

} // namespace quarn
