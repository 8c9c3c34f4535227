// The click trail of a session (pages under the page or outside site that referred to them)
// and the time spent on each page.
#include <algorithm>
#include <cstdio>
#include <unordered_map>
#include <vector>

#include "platform/Messages.h"
#include "scan/ClickPathSession.h"
#include "store/PageDurationTable.h"
#include "util/UrlFunctions.h"

namespace quarn {
namespace {

constexpr std::int32_t kMinimumStay = 2;

using Place = SessionTrail::Place;

TrailNode PageNode(const SessionPageHit& h) {
    TrailNode node;
    node.pageId = h.pageId;
    node.queryId = h.queryId;
    node.timeIn = h.time;
    node.timeOut = h.leaveTime;
    node.code = static_cast<std::int16_t>(h.status);
    node.headMethod = h.head ? 1 : 0;
    node.postMethod = h.post ? 1 : 0;
    node.shortRefId = h.ShortReferrerId();
    return node;
}

void RaiseTimeOut(TrailNode& node, std::int32_t time) {
    if (time >= node.timeIn && time > node.timeOut) node.timeOut = time;
}

// Where a long trail's nodes are by page and query. A look-up that finds one candidate or none
// needs no walk over the trail; with several, the walk picks the one in trail order as before.
class TrailIndex {
  public:
    using Nodes = std::vector<Place>;
    // Counts a node of the trail (and files it once the index is built).
    void Add(const SessionTrail& trail, Place at) {
        ++nodes_;
        if (built_) Insert(trail[at], at);
    }
    // Builds the index once the trail is long enough; true when it is built.
    bool Ready(SessionTrail& trail) {
        if (!built_ && nodes_ >= kFrom) {
            built_ = true;
            trail.ForEach([this](const TrailNode& n, Place at, bool) { Insert(n, at); });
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
    void Reused(const TrailNode& n, Place at, std::int32_t oldQuery) {
        if (!built_) return;
        Remove(placeholders_, static_cast<std::uint32_t>(n.pageId), at);
        Remove(byKey_, Key(n.pageId, oldQuery), at);
        byKey_[Key(n.pageId, n.queryId)].push_back(at);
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
    static void Remove(Map& map, std::uint64_t key, Place n) {
        Nodes& list = map[key];
        const auto at = std::find(list.begin(), list.end(), n);
        if (at != list.end()) list.erase(at);
    }
    void Insert(const TrailNode& n, Place at) {
        if (n.fromReferrer) return;
        byKey_[Key(n.pageId, n.queryId)].push_back(at);
        if (n.cached) placeholders_[static_cast<std::uint32_t>(n.pageId)].push_back(at);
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
    return MakeClickTrail(nullptr);
}

bool ClickPathSession::BuildClickTrailQuietly(std::vector<std::int32_t>& memo) {
    if (clickTrailBuilt || proxyOnlyVisitor) return true;
    // Classifying and consolidating read and change what the pass shares.
    if (!spiderClassified || !pagesConsolidated) return false;
    return MakeClickTrail(&memo);
}

bool ClickPathSession::ReleaseTrailWithStays(std::uint32_t rows) {
    if (!clickTrailRebuildable || !durationsAdded || clickTrail.empty()) return false;
    clickTrail.ReleaseCounted(rows);
    return true;
}

bool ClickPathSession::RebuildReleasedTrail(std::vector<std::int32_t>& memo) {
    if (ReleasedTrailRows() < 0) return true;
    clickTrail.Release();
    clickTrailBuilt = false;
    if (!MakeClickTrail(&memo)) return false;
    WalkStays([](std::int32_t, std::int64_t) {});
    return true;
}

// quietMemo: built only where nothing is numbered or shown (false and no trail otherwise), with
// that memo of referring pages instead of the pass's.
bool ClickPathSession::MakeClickTrail(std::vector<std::int32_t>* quietMemo) {
    if (pageHits.empty() || (hasReferrer && pageHits.size() >= 2000)) return true;
    bool ok = true;
    bool rebuildable = true;
    if (!hasReferrer) {
        clickTrail.Reserve(pageHits.size());
        Place previous = -1;
        for (const SessionPageHit& h : pageHits) {
            TrailNode node = PageNode(h);
            node.timeOut = -1;
            if (previous >= 0) clickTrail[previous].timeOut = node.timeIn;
            previous = clickTrail.AddRoot(node);
        }
    } else {
        // A page view is one node, an outside referrer one more; a placeholder root is rare.
        std::size_t nodes = pageHits.size();
        for (const SessionPageHit& h : pageHits)
            if (h.referrerClass == kExternalReferrer) ++nodes;
        clickTrail.Reserve(nodes);
        bool shown = false;
        ok = TrailForReferredSession(quietMemo, shown);
        if (!ok && quietMemo) {
            clickTrail.Release();
            return false;
        }
        clickTrail.Trim();
        // Built again, a trail that showed no message reads only texts numbered by now, and the
        // same ones: it builds alike, quietly.
        rebuildable = ok && !shown;
    }
    // Built once, also after an error: the message is not shown a second time.
    clickTrailBuilt = true;
    clickTrailRebuildable = rebuildable;
    return ok;
}

bool ClickPathSession::TrailForReferredSession(std::vector<std::int32_t>* quietMemo, bool& messageShown) {
    LookupCaches& caches = *ctx_.caches;
    const std::string& domain = ctx_.settings.siteDomain;
    SessionTrail& trail = clickTrail.Made();
    Place current = -1;
    const SessionPageHit* previous = nullptr;
    bool placeholders = false;
    TrailIndex index;
    // Every trail of the thread builds with one list of tails.
    thread_local SessionTrail::Tails tails;
    tails.Clear();
    for (const SessionPageHit& h : pageHits) {
        if (!caches.pages.Text(h.pageId)) {
            if (quietMemo) return false;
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
                if (quietMemo) return false;
                ShowTrailError(
                    "Exception-2, couldn't find referer no %ld, please contact the software vendor and "
                    "provide the log file that caused the problem\n",
                    h.referrerId);
                return false;
            }
            TrailNode root;
            root.fromReferrer = 1;
            root.pageId = h.referrerId;
            root.queryId = h.ReferrerQueryId();
            root.timeIn = -1;
            root.timeOut = h.time;
            const Place rootAt = trail.AddRoot(root);
            current = trail.AddChild(rootAt, PageNode(h), tails);
            index.Add(trail, rootAt);
            index.Add(trail, current);
            previous = &h;
            continue;
        }
        // The referring page of an internal referrer met before in this pass is known.
        std::vector<std::int32_t>& memo = quietMemo ? *quietMemo : ctx_.trailReferringPages;
        const bool remembered = h.referrerClass == kInternalReferrer && h.referrerId >= 0 &&
                                static_cast<std::size_t>(h.referrerId) < memo.size() &&
                                memo[static_cast<std::size_t>(h.referrerId)] != -1;
        if (h.referrerClass == kInternalReferrer && !remembered) {
            const auto text = caches.pages.Text(h.referrerId);
            if (!text) {
                if (quietMemo) return false;
                ShowTrailError(
                    "Exception-3, couldn't find referer no. %ld, please contact the software vendor and "
                    "provide the log file that caused the problem\n",
                    h.referrerId);
                return false;
            }
            referrer = std::string(*text);
        }
        Place node = -1;
        if (h.referrerClass == kInternalReferrer) {
            if (placeholders) {
                const TrailIndex::Nodes* found = index.Ready(trail) ? &index.Placeholders(h.pageId) : nullptr;
                if (found && found->size() <= 1) {
                    node = found->empty() ? -1 : found->front(); // first and of the same query alike
                } else {
                    Place sameQuery = -1;
                    Place first = -1;
                    trail.ForEach([&](const TrailNode& n, Place at, bool) {
                        if (!n.cached || n.fromReferrer || n.pageId != h.pageId) return;
                        if (first < 0) first = at;
                        if (sameQuery < 0 && n.queryId == h.queryId) sameQuery = at;
                    });
                    node = sameQuery >= 0 ? sameQuery : first;
                }
            }
            const bool reused = node >= 0;
            const std::int32_t reusedQuery = reused ? trail[node].queryId : -1;
            // A new node joins the trail once its parent is known.
            TrailNode made;
            TrailNode& target = reused ? trail[node] : made;
            if (reused) target.cached = 0;
            target.pageId = h.pageId;
            target.queryId = h.queryId;
            target.headMethod = h.head ? 1 : 0;
            target.postMethod = h.post ? 1 : 0;
            target.shortRefId = h.ShortReferrerId();
            target.code = static_cast<std::int16_t>(h.status);
            target.timeIn = h.time;
            target.timeOut = h.leaveTime;
            if (reused) index.Reused(trail[node], node, reusedQuery);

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
                    if (quietMemo) return false;
                    if (referrer == "http://" || referrer == "http://-") referrer = "-";
                    if (!messageShown || referrer.size() > 1) {
                        ShowMessage("Exception-4 for referer " + referrer + " and localURL " + domain +
                                    " for ip " + std::string(ClientAddress()) +
                                    "; A line associated with this IP could be corrupted in your log file\n");
                        messageShown = true;
                    }
                    if (referrer.size() > 1) return false;
                }
                if (referringPage.empty()) referringPage = "/";
                NormalizeDefaultPage(referringPage, true, ctx_.settings.siteDefaultPage);
                referringId =
                    quietMemo ? ctx_.caches->pages.Find(referringPage) : GetTextId(referringPage, false);
                if (referringId < 0 && quietMemo) return false; // numbered in the pass's order
                // Only a referrer on the site resolves the same way every time: the others
                // show their message per session.
                if (onSite && h.referrerId >= 0) {
                    if (memo.size() <= static_cast<std::size_t>(h.referrerId))
                        memo.resize(static_cast<std::size_t>(h.referrerId) + 1, -1);
                    memo[static_cast<std::size_t>(h.referrerId)] = referringId;
                }
            }
            if (referringId == h.pageId && previous && previous->pageId == h.pageId && current >= 0 &&
                trail[current].timeIn == -1) {
                trail[current].timeIn = trail[current].timeOut;
                trail[current].timeOut = h.time;
            }
            if (!reused) {
                Place parent = -1;
                const TrailIndex::Nodes* found =
                    index.Ready(trail) ? &index.WithKey(referringId, h.ReferrerQueryId()) : nullptr;
                if (found && found->size() <= 1) {
                    parent = found->empty() ? -1 : found->front();
                } else {
                    trail.ForEach([&](const TrailNode& n, Place at, bool) {
                        if (!n.fromReferrer && n.pageId == referringId && n.queryId == h.ReferrerQueryId())
                            parent = at;
                    });
                }
                if (parent >= 0) {
                    node = trail.AddChild(parent, made, tails);
                    index.Add(trail, node);
                    RaiseTimeOut(trail[parent], h.time);
                } else {
                    TrailNode root;
                    root.cached = 1;
                    root.pageId = referringId;
                    root.queryId = h.ReferrerQueryId();
                    root.timeIn = -1;
                    root.timeOut = h.time;
                    root.code = static_cast<std::int16_t>(h.status);
                    root.headMethod = h.head ? 1 : 0;
                    root.postMethod = h.post ? 1 : 0;
                    root.shortRefId = h.ShortReferrerId();
                    const Place rootAt = trail.AddRoot(root);
                    node = trail.AddChild(rootAt, made, tails);
                    index.Add(trail, node);
                    index.Add(trail, rootAt);
                    placeholders = true;
                }
            }
        } else {
            node = trail.AddRoot(PageNode(h));
            index.Add(trail, node);
        }
        if (current >= 0) RaiseTimeOut(trail[current], h.time);
        current = node;
        previous = &h;
    }
    return true;
}

void ClickPathSession::AddPageDurations(PageDurationTable& table) {
    if ((spider && LandingReferrer().size() < 2) || proxyOnlyVisitor || durationsAdded) return;
    if (!clickTrailBuilt) BuildClickTrail();
    const bool flagged = externalFirstPage;
    WalkStays([&](std::int32_t pageId, std::int64_t stay) {
        if (stay < kMinimumStay) return;
        table[pageId].AddStay(stay, flagged);
    });
    durationsAdded = true;
}

template <class Add> void ClickPathSession::WalkStays(Add&& add) {
    TrailNode* cur = nullptr; // the current page; null when invalid
    TrailNode* latest = nullptr;
    auto usableTimeOut = [](const TrailNode& n) {
        return n.timeIn != -1 && n.timeOut != -1 && n.timeOut > n.timeIn;
    };
    // The trail does not grow here: the nodes stay where they are.
    clickTrail.ForEach([&](TrailNode& n, Place, bool child) {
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
    });
    if (cur) {
        if (lastTrackingTime != -1) {
            const std::int32_t greatest = latest ? latest->timeOut : -1;
            if ((cur->timeOut == -1 && lastTrackingTime > greatest) ||
                (cur->timeOut != -1 && cur->timeOut < lastTrackingTime))
                cur->timeOut = lastTrackingTime;
        }
        if (cur->timeOut != -1) add(cur->pageId, std::int64_t(cur->timeOut) - cur->timeIn);
    }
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
