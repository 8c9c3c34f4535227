#include "scan/SessionFilters.h"

#include <algorithm>
#include <vector>

#include "scan/ClickPathSession.h"
#include "store/LookupCaches.h"

namespace quarn {

bool SessionMatchesFilters(ClickPathSession& s, const GlobalFilterList* filters, const ZoneManager* countries,
                           const VisitorFilterContext* context, bool skipHitLists) {
    if (s.filtersEvaluated) return s.filterResult;
    bool result = false;
    if (filters && !filters->empty()) {
        VisitorFilterContext ctx = context ? *context : VisitorFilterContext{};
        if (countries) ctx.countries = countries;
        if (!ctx.pages) ctx.pages = &TheLookupCaches().pages;
        const TextDictionary& queries = TheLookupCaches().queries;
        // Only the filters that walk the hits need them as texts.
        const bool walks =
            !skipHitLists && std::any_of(filters->begin(), filters->end(), [](const GlobalFilter& f) {
                return f.type == 15 || f.type == 16 || f.type == 18 || f.type == 19 || f.type == 20;
            });
        std::vector<VisitorFilterHit> hits;
        if (walks) {
            hits.reserve(s.hits.size());
            for (const SessionHitRecord& h : s.hits) {
                const std::optional<std::string_view> query =
                    h.queryId >= 0 ? queries.Text(h.queryId) : std::nullopt;
                hits.push_back({h.pageId, query ? *query : std::string_view()});
            }
        }
        VisitorFilterSubject subject;
        subject.entryPage = s.EntryPageText();
        subject.w3cLog = s.w3cLog;
        subject.clientAddress = s.ClientAddress();
        subject.landingReferrer = s.LandingReferrer();
        subject.firstExternalReferrer = s.FirstExternalReferrer();
        subject.userAgent = s.UserAgent();
        subject.userName = s.UserName();
        subject.osName = s.OperatingSystem();
        subject.spider = s.spider;
        subject.cookieRecorded = s.cookieRecorded;
        subject.returningVisitor = s.returningVisitor;
        subject.returningTested = s.returningTested;
        subject.returningInScan = s.returningInScan;
        subject.hits = hits;
        for (int k = 0; k < 3; ++k)
            subject.kindSeen[k + 1] = s.kindSeen[k];
        subject.fileCountB = s.fileCountB;
        subject.netHitCount = s.GetNetHitCount();
        subject.paidClick = s.paidClick;
        subject.searchPaidClick = s.searchPaidClick;
        subject.hasPaidClickRecords = s.hasPaidClickRecords;
        subject.noDisplayNetwork = s.noDisplayNetwork;
        subject.otherPaidSource = s.otherPaidSource;
        subject.socialSource = s.socialSource;
        result = EvaluateVisitorFilters(subject, *filters, ctx, skipHitLists);
        s.returningVisitor = subject.returningVisitor;
        s.returningTested = subject.returningTested;
    }
    s.filterResult = result;
    s.filtersEvaluated = true;
    return result;
}

void SessionClassifySpider(ClickPathSession& s, SpiderCatalog* catalogue, bool scanRobotsTxt,
                           const GlobalFilterList* filters, const VisitorFilterContext* context) {
    if (!catalogue) {
        s.spiderClassified = true;
        return;
    }
    SpiderClassSubject subject;
    subject.scamMarker = s.scamMarker;
    subject.spider = s.spider;
    subject.spiderName = s.SpiderName();
    subject.classified = s.spiderClassified;
    subject.requestedRobotsTxt = s.robotsTxtRequested;
    subject.hasReferrer = s.hasReferrer;
    subject.pageCount = s.pageCount;
    subject.userAgent = s.UserAgent();
    subject.clientAddress = s.ClientAddress();
    subject.kilobytes = s.kiloBytes;
    subject.hitCount = s.hitCount;
    subject.sessionNumber = s.sessionNumber;
    subject.filteredOut = s.filterResult;
    subject.filtersEvaluated = s.filtersEvaluated;
    subject.evaluateFilters = [&] { return SessionMatchesFilters(s, filters, nullptr, context, false); };
    ClassifySessionSpider(subject, *catalogue, scanRobotsTxt);
    s.spider = subject.spider;
    s.SetSpiderName(subject.spiderName);
    s.spiderClassified = subject.classified;
}

} // namespace quarn
