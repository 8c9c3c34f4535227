// The once-per-session consolidation of counted page hits into page views, and the test that
// tells behavioural robots from people.
#include <algorithm>
#include <unordered_map>

#include "scan/ClickPathSession.h"

namespace quarn {

void ClickPathSession::ConsolidatePageHits() {
    if (pagesConsolidated || proxyOnlyVisitor) return;
    ConsolidatePages();
    TrimLists();
}

// A list grown by half is up to a third empty; once the scan has read the session's last hit
// nothing adds to it, so it keeps only what it holds.
void ClickPathSession::TrimLists() {
    pageHits.Settle(ctx_.lists);
    hits.Settle(ctx_.lists);
}

void ClickPathSession::ConsolidatePages() {
    if (!partialAnswers) {
        AddResourceReferrerPage();
        pagesConsolidated = true;
        return;
    }
    if (pageCount > 5000) {
        pagesConsolidated = true;
        return;
    }
    struct View {
        std::int32_t time;
        std::int32_t end = -1;
        std::int32_t status;
        SessionPageHit hit;
    };
    std::vector<View> views;
    views.reserve(pageHits.size());
    std::unordered_map<std::int32_t, std::size_t> lastViewOfPage;
    auto merge = [](View& v, const SessionPageHit& h) {
        if (h.time < v.time) {
            v.time = v.hit.time = h.time;
            v.status = v.hit.status = h.status;
        }
        if (h.pdf && v.end < h.time) v.end = v.hit.leaveTime = h.time;
    };
    auto add = [&](const SessionPageHit& h) {
        lastViewOfPage[h.pageId] = views.size();
        views.push_back(View{h.time, -1, h.status, h});
    };
    for (const SessionPageHit& h : pageHits) {
        auto last = lastViewOfPage.find(h.pageId);
        switch (h.status) {
        case 200:
            if (last == lastViewOfPage.end() || views[last->second].status == 200)
                add(h);
            else
                merge(views[last->second], h);
            break;
        case 206:
            if (last == lastViewOfPage.end())
                add(h);
            else
                merge(views[last->second], h);
            break;
        case 304:
            add(h);
            break;
        default:
            break; // redirects and the rest are no page views
        }
    }
    std::stable_sort(views.begin(), views.end(), [](const View& a, const View& b) {
        if (a.hit.time != b.hit.time) return a.hit.time < b.hit.time;
        return a.hit.pageId < b.hit.pageId;
    });
    pageHits.clear();
    for (View& v : views)
        pageHits.push_back(v.hit);
    pageCount = static_cast<std::int32_t>(pageHits.size());
    pagesConsolidated = true;
}

void ClickPathSession::AddResourceReferrerPage() {
    if (pageCount > 0 || !pageHits.empty() || fileCountC > 0 || !extras_) return;
    const std::string& domain = ctx_.settings.siteDomain;
    if (domain.empty()) return;
    for (const std::string& referrer : extras_->resourceInternalReferrers) {
        std::size_t at = referrer.find(domain);
        if (at == std::string::npos) continue;
        SessionPageHit page;
        page.day = -1;
        page.pageId = ctx_.caches->pages.Number(std::string_view(referrer).substr(at + domain.size()));
        page.referrerId = ctx_.caches->refererPages.Find("-");
        page.time = firstHitTime;
        page.leaveTime = lastHitTime;
        page.referrerClass = kNoReferrer;
        page.status = 200;
        pageHits.push_back(page);
        pageCount = 1;
        return;
    }
}

void ClickPathSession::DetectRobotByBehaviour() {
    if (behaviourChecked || proxyOnlyVisitor) return;
    auto robot = [this] {
        behaviourRobot = true;
        behaviourChecked = true;
    };
    if (!spiderClassified) ClassifySpider();
    if (spider) {
        behaviourChecked = true;
        return;
    }
    if (headRequest && !hasReferrer) return robot();
    ConsolidatePageHits();
    const std::int32_t p = pageCount;
    if (p >= 400 && !hasReferrer) return robot();

    // A scan ratio of 0 (people requested no resources so far) gives no ground for comparison:
    // the session ratio is then 1, as for a session without pages.
    const double c = ctx_.pageTotal < 1 ? 1.0 : double(ctx_.resourceTotal) / double(ctx_.pageTotal);
    const double d = (p < 1 || c <= 0.0) ? 1.0 : (double(resourceCount) / p) / c;
    if (c >= 4 && d < 0.1 && !hasReferrer) return robot();
    if (d < 0.25 && p >= 2 && !referrerChanged) {
        lowResourceRatioRobot = true;
        return robot();
    }
    if (p >= 6 && !referrerChanged) return robot();

    if (p >= 10 && !pageHits.empty()) {
        const double g = double(pageHits.back().time - pageHits.front().time) / p;
        if (g <= 5 && (!hasReferrer || p >= 50 || g <= 3.5)) return robot();
        if (count404Pages >= 3) return robot();
        int fastRun = 0, slowRun = 0, fastBursts = 0, slowBursts = 0, shortGaps = 0;
        for (std::size_t i = 1; i < pageHits.size(); ++i) {
            const std::int64_t gap = std::int64_t(pageHits[i].time) - pageHits[i - 1].time;
            if (gap <= 2) {
                slowRun = 0;
                if (++fastRun == 3) {
                    ++fastBursts;
                    fastRun = 0;
                }
            } else {
                fastRun = 0;
                if (++slowRun == 3) {
                    ++slowBursts;
                    slowRun = 0;
                }
            }
            if (gap <= 10) {
                ++shortGaps;
                if (gap > 3 && shortGaps > 30) fastClickMarker = true;
            }
        }
        if (fastBursts > slowBursts) behaviourRobot = true;
    }
    if (behaviourRobot) {
        behaviourChecked = true;
        return;
    }
    if (fileCountB > 10 && !hits.empty()) {
        const double g2 = double(hits.back().time - hits.front().time) / fileCountB;
        if (g2 > 0 && g2 <= 3.5) return robot();
    }
    behaviourChecked = true;
}

} // namespace quarn
