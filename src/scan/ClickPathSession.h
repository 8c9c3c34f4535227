// One visitor session of a scan: its hits, counted pages, paid clicks, identity and
// classification, analysed hit by hit as the log is read and, lazily and at most once each, as
// a whole (page consolidation, behaviour test, paid-click consolidation, click trail, page
// durations, landing entries).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "goals/GlobalFilter.h"
#include "scan/PageTree.h"
#include "scan/SessionContext.h"
#include "scan/SessionList.h"
#include "scan/SessionRecords.h"
#include "scan/SessionTextPool.h"
#include "store/PageDurationTable.h"

namespace quarn {

class DataLog;
class EntryPage;
class SpiderCatalog;
class ZoneManager;

// A session's click trail as the session holds it: made on first use and freed whole, since
// the trails of a pass live only from the page reports to the click path store. A trail freed
// before the store writes it keeps the count of the store's rows it gives instead (the store
// lays its rows out before it builds the trail again).
class SessionTrailHolder {
  public:
    using Place = SessionTrail::Place;
    SessionTrailHolder() = default;
    SessionTrailHolder(const SessionTrailHolder&) = delete;
    SessionTrailHolder& operator=(const SessionTrailHolder&) = delete;
    ~SessionTrailHolder() { Release(); }

    Place AddRoot(const TrailNode& node) { return Made().AddRoot(node); }
    Place AddChild(Place parent, const TrailNode& node) { return Made().AddChild(parent, node); }
    TrailNode& operator[](Place at) { return (*Trail())[at]; }
    const TrailNode& operator[](Place at) const { return (*Trail())[at]; }
    Place FirstRoot() const { return Trail() ? Trail()->FirstRoot() : -1; }
    bool empty() const { return !Trail() || Trail()->empty(); }
    std::size_t size() const { return Trail() ? Trail()->size() : 0; }
    void Reserve(std::size_t n) { Made().Reserve(n); }
    void Trim() {
        if (SessionTrail* t = Trail()) t->Trim();
    }
    void Release() {
        delete Trail();
        bits_ = 0;
    }
    // Frees the trail, keeping the count of rows it gives.
    void ReleaseCounted(std::uint32_t rows) {
        Release();
        bits_ = (std::uintptr_t{rows} << 1) | 1;
    }
    // The count kept by ReleaseCounted; -1 when the trail was not released so.
    std::int64_t CountedRows() const { return bits_ & 1 ? static_cast<std::int64_t>(bits_ >> 1) : -1; }
    template <class F> void ForEach(F&& f) {
        if (SessionTrail* t = Trail()) t->ForEach(std::forward<F>(f));
    }
    SessionTrail& Made() {
        if (!Trail()) bits_ = reinterpret_cast<std::uintptr_t>(new SessionTrail());
        return *Trail();
    }
    const SessionTrail& View() const {
        static const SessionTrail none;
        return Trail() ? *Trail() : none;
    }

  private:
    SessionTrail* Trail() const { return bits_ & 1 ? nullptr : reinterpret_cast<SessionTrail*>(bits_); }
    // The trail (a block of its own, so its low bit is clear), or the kept count shifted left
    // with the low bit set: a session has room for one word here, and a pass a hundred
    // thousand sessions.
    std::uintptr_t bits_ = 0;
};
static_assert(alignof(SessionTrail) >= 2);

class ClickPathSession {
  public:
    // ctx outlives the session.
    ClickPathSession(SessionScanContext& ctx, SpiderCatalog* spiders, std::int32_t sessionNumber);
    ~ClickPathSession();
    ClickPathSession(const ClickPathSession&) = delete;
    ClickPathSession& operator=(const ClickPathSession&) = delete;

    void SetSpiderCatalog(SpiderCatalog* spiders) { spiders_ = spiders; }

    // ---- per hit -------------------------------------------------------------------------
    // Analyses the reader's current record (URL and referrer are cleaned in place).
    bool AnalyseHit(DataLog& reader, bool key, double kiloBytes, std::int32_t sessionNumber);
    // The same, for a caller that has the record's time already (working it out from the date
    // is a noticeable share of a hit's cost).
    bool AnalyseHit(DataLog& reader, bool key, double kiloBytes, std::int32_t sessionNumber,
                    std::int32_t time);
    bool TestReturningVisitor(DataLog& reader, std::int32_t time, bool repeat);
    // The texts of the session's next hit its analysis may read, by the session's state so far
    // (agentLength: the hit's user agent's): the others may be left empty. Never less than
    // AnalyseHit reads.
    struct TextsRead {
        bool userAgent = true;
        bool clientAddress = true;
        bool identityCookie = true;
        bool sessionCookie = true;
    };
    TextsRead TextsReadBy(std::size_t agentLength) const;

    // ---- whole session ---------------------------------------------------------------------
    bool IsRobotByBehaviour();
    std::int32_t GetNetHitCount();
    std::int32_t GetDuration();
    bool IsReturningVisitor() const { return returningVisitor || returningInScan; }
    bool HasIdentityText() const { return !UserName().empty() && UserName() != "-"; }
    int GetOsCode() const;
    static int OsCodeOf(std::string_view name);
    // A hit's status text as a 16-bit number (0 when out of range).
    static int StatusNumber(const std::string& text);
    std::int32_t GetPageSpan() const;

    void ConsolidatePageHits();
    // Moves the hit and page lists into the pass's shared blocks, without unused room (the
    // session takes no more hits).
    void TrimLists();
    void DetectRobotByBehaviour();
    void AddResourceReferrerPage();
    // The final spider classification (once; the spider-classified flag records it).
    void ClassifySpider();
    // The visitor-level global filters; true when the session is filtered out (cached).
    bool MatchesFilters(const GlobalFilterList* filters, const ZoneManager* zones, bool skipHitLists);

    void ConsolidatePaidClickHits();
    void ConsolidateMarkedReferrerHits();
    void ConsolidatePaidClickRecords();
    void MatchPaidClickRecords(std::string_view engineText);

    // False when the trail could not be built (a message was shown).
    bool BuildClickTrail();
    // The same where it numbers no text and shows no message (memo: the caller's own memo of
    // referring pages); false when it would, and the session is left as it was.
    bool BuildClickTrailQuietly(std::vector<std::int32_t>& memo);
    // Frees the trail once its last reader (the click path store) has written it; it stays
    // built, so nothing numbers its texts or shows its messages again.
    void ReleaseClickTrail() { clickTrail.Release(); }
    // Adds the stays of the trail's pages, building it first if need be.
    void AddPageDurations(PageDurationTable& table);
    // Frees the trail once its stays are added, keeping the count of rows it gives the click
    // path store, which builds it again (RebuildReleasedTrail): the trails of every session
    // would otherwise stay from the page reports to the click path store. False (and the trail
    // kept) when building it showed a message: built again it would show it again, or differ.
    bool ReleaseTrailWithStays(std::uint32_t rows);
    // The count kept when the trail was released with its stays; -1 when it was not.
    std::int64_t ReleasedTrailRows() const { return clickTrail.CountedRows(); }
    // The trail released with its stays, built again quietly (reading only texts numbered
    // before, so beside other sessions' rebuilding), as it was then with what adding its stays
    // changed in it. False, and nothing built, where it cannot be built so; true when there is
    // none to build.
    bool RebuildReleasedTrail(std::vector<std::int32_t>& memo);
    std::int32_t GetTextId(std::string_view text, bool external);

    void AddPaidRecordLandings(LandingTable& table);
    void AddMarkedReferrerLandings(LandingTable& table);
    void AddPaidHitLandings(LandingTable& table);

    // ---- read access to the lists that are created on first use ----------------------------
    const SessionList<SessionPageHit>& PageHits() const { return pageHits; }
    const SessionList<SessionHitRecord>& Hits() const { return hits; }
    const std::vector<SessionFileHit>& FileHits() const;
    const std::vector<std::string>& InternalSearchPhrases() const;
    const std::vector<MarkedReferrerHit>& MarkedReferrerHits() const;
    const std::vector<PaidClickHit>& PaidClickHits() const;
    const std::vector<PaidClickRecord>& PaidClickRecords() const;
    // One paid display-network click of the session, in hit order.
    void AddPaidClickRecord(PaidClickRecord record);
    // The tags of the paid-click hits, kept while paid-click records wait to be consolidated.
    const std::set<std::string>& PaidClickTagValues() const;
    const std::map<std::string, ResourceReferralStats>& ResourcesByExternalReferrer() const;
    const std::vector<std::string>& ResourceInternalReferrers() const;
    std::span<const SearchReferral> SearchReferrals() const;
    void AddSearchReferral(const SearchReferral& referral);
    // Gives the search referrals up once their last reader is done (the other rarely needed
    // lists stay where they are); once every session of the pass did, their room is freed.
    std::vector<SearchReferral> TakeSearchReferrals();
    void DropSearchReferrals();
    // A lasting copy of text, kept in the pass's text pool (as long as the session).
    std::string_view KeepText(std::string_view text) { return ctx_.texts.View(ctx_.texts.Keep(text)); }
    const SessionTrail& ClickTrail() const { return clickTrail.View(); }
    // The session's user agent (at most 190 characters) and the longest agent seen (kept while
    // the scan keeps paid-click records); both live in the scan's agent dictionary.
    std::string_view UserAgent() const { return AgentText(userAgentId_); }
    std::string_view LongestUserAgent() const { return AgentText(longestUserAgentId_); }

    // ---- the session's texts (kept once per pass in the scan's text pool) --------------------
    std::string_view FirstReferrer() const { return ctx_.texts.View(firstReferrer_); }
    std::string_view EntryPageText() const { return ctx_.texts.View(entryPage_); }
    std::string_view LandingReferrer() const {
        return ctx_.texts.View(landingReferrer_).substr(landingSkip_);
    }
    std::string_view FirstExternalReferrer() const { return ctx_.texts.View(firstExternalReferrer_); }
    std::string_view ClientAddress() const { return ctx_.texts.View(clientAddress_); }
    std::string_view IdentityCookie() const { return ctx_.texts.View(identityCookie_); }
    std::string_view SpiderName() const { return ctx_.texts.View(spiderName_); }
    std::string_view SpecialCookie() const { return ctx_.texts.View(specialCookie_); }
    std::string_view UserName() const { return ctx_.texts.View(userName_); }
    std::string_view OperatingSystem() const { return ctx_.texts.View(operatingSystem_); }
    // Answers from the texts' numbers alone ("" and "-" have fixed ones): the per-hit tests
    // then read no pool text, which would be a cache miss on every hit.
    bool HasEntryPage() const { return entryPage_ != SessionTextPool::kEmpty; }
    bool HasClientAddress() const { return clientAddress_ != SessionTextPool::kEmpty; }
    bool LandingReferrerIsDash() const { return landingReferrer_ == SessionTextPool::kDash; }
    bool ShortLandingReferrer() const {
        return landingReferrer_ <= SessionTextPool::kDash || LandingReferrer().size() < 2;
    }
    bool FirstExternalReferrerIsDash() const { return firstExternalReferrer_ == SessionTextPool::kDash; }
    bool LongUserName() const { return userName_ > SessionTextPool::kDash && UserName().size() >= 2; }
    void SetFirstReferrer(std::string_view text) { Assign(firstReferrer_, text); }
    void SetEntryPageText(std::string_view text) { Assign(entryPage_, text); }
    void SetLandingReferrer(std::string_view text) {
        Assign(landingReferrer_, text);
        landingSkip_ = 0;
    }
    // The landing referrer as the end of referrer, from skip on: the pool then holds the one text
    // that the session's other referrers mostly are as well.
    void SetLandingReferrer(std::string_view referrer, std::uint8_t skip);
    void SetFirstExternalReferrer(std::string_view text) { Assign(firstExternalReferrer_, text); }
    void SetClientAddress(std::string_view text) { Assign(clientAddress_, text); }
    void SetIdentityCookie(std::string_view text) { Assign(identityCookie_, text); }
    void SetSpiderName(std::string_view text) { Assign(spiderName_, text); }
    void SetSpecialCookie(std::string_view text) { Assign(specialCookie_, text); }
    void SetUserName(std::string_view text) { Assign(userName_, text); }
    void SetOperatingSystem(std::string_view text) { Assign(operatingSystem_, text); }

    // ---- fields read by the scan and the report generators --------------------------------
    // (widest first, so that a session of a million-line scan takes no padding)
    SessionList<SessionHitRecord> hits;
    SessionList<SessionPageHit> pageHits;
    // Made by the click path's report and freed once the click path store wrote it.
    SessionTrailHolder clickTrail;
    double kiloBytes = 0.0;

    std::int32_t previousHitTime = 0;
    std::int32_t pageCount = 0;
    std::int32_t resourceCount = 0;
    std::int32_t count404 = 0;
    std::int32_t count404Pages = 0;
    std::int32_t fileCountB = 0;
    std::int32_t fileCountC = 0;
    std::int32_t lastTrackingTime = -1;
    std::int32_t nextSessionOfAddress = -1;
    std::int32_t firstHitTime = 0;
    std::int32_t lastHitTime = 0;
    std::int32_t latestTime = -1;
    std::int32_t hitCount = 0;
    std::int32_t sessionNumber = 0;
    std::int32_t exitClicks = 0;
    std::int32_t browserNumber = -1; // the number of the session's longest agent (pay-per-click reports)
    // The numbers the report engine gives the session's search phrase and word set in the
    // click-path store's dictionaries; -1 none.
    std::int32_t searchPhraseNumber = -1;
    std::int32_t wordSetNumber = -1;
    std::int32_t lastRedirectPageId = -1;    // the page of the last hit answered 301
    std::int32_t lastNotModifiedPageId = -1; // the page of the last hit answered 304
    std::int16_t repeatedReferrerCount = 0;

    bool kindSeen[3] = {false, false, false};
    bool scamMarker : 1 = false;
    bool keywordPaidClick : 1 = false;
    bool noDisplayNetwork : 1 = true;
    bool fastClickMarker : 1 = false;
    bool doubleClickMarker : 1 = false;
    bool otherPaidSource : 1 = false;
    bool socialSource : 1 = false;
    bool hasReferrer : 1 = false;
    bool referrerChanged : 1 = false;
    bool hasInternalReferrer : 1 = false;
    bool filterResult : 1 = false;
    bool filtersEvaluated : 1 = false;
    bool recentVisit : 1 = false;
    bool w3cLog : 1 = false;
    bool proxyOnlyVisitor : 1 = false;
    bool ipv6Client : 1 = false;
    bool spider : 1 = false;
    bool behaviourRobot : 1 = false;
    bool behaviourChecked : 1 = false;
    bool clickTrailBuilt : 1 = false;
    bool clickTrailRebuildable : 1 = false; // built without a message: quietly again, alike
    bool markedReferral : 1 = false;
    bool agentTested : 1 = false;
    bool cookieRecorded : 1 = false;
    bool specialCookieRecorded : 1 = false;
    bool returningVisitor : 1 = false;
    bool returningInScan : 1 = false;
    bool returningTested : 1 = false;
    bool userTested : 1 = false;
    bool successfulHit : 1 = false;
    bool partialAnswers : 1 = false;
    bool pagesConsolidated : 1 = false;
    bool durationsAdded : 1 = false;
    bool robotsTxtRequested : 1 = false;
    bool paidClick : 1 = false;
    bool searchPaidClick : 1 = false;
    bool hasPaidClickRecords : 1 = false;
    bool spiderClassified : 1 = false;
    bool internalEntryReferrer : 1 = false;
    bool externalFirstPage : 1 = false;
    bool headRequest : 1 = false;
    bool unqueriedChildPage : 1 = false;
    bool lowResourceRatioRobot : 1 = false;
    bool paidHitsConsolidated : 1 = false;
    bool markedHitsConsolidated : 1 = false;
    bool paidRecordsConsolidated : 1 = false;

    // Working values of the hit in analysis (paid-click recognition).
    struct PaidWork;

  private:
    // The lists most sessions never need, made on first use.
    struct Extras {
        std::vector<SessionFileHit> fileHits;
        std::vector<std::string> internalSearchPhrases;
        std::vector<MarkedReferrerHit> markedReferrerHits;
        std::vector<PaidClickHit> paidClickHits;
        std::vector<PaidClickRecord> paidClickRecords;
        // The node containers on their own, made on first use: the block is one of the heap's
        // smaller classes then.
        std::unique_ptr<std::set<std::string>> paidClickTagValues;
        std::unique_ptr<std::map<std::string, ResourceReferralStats>> resourcesByExternalReferrer;
        std::vector<std::string> resourceInternalReferrers;
    };
    Extras& X();
    static const Extras& EmptyExtras();
    const Extras& XR() const { return extras_ ? *extras_ : EmptyExtras(); }

    std::string_view AgentText(std::int32_t id) const;
    // The page views of ConsolidatePageHits.
    void ConsolidatePages();
    // Texts that do not change keep their handle: the hits of a session mostly repeat them.
    void Assign(SessionTextId& slot, std::string_view text) {
        if (ctx_.texts.View(slot) != text) slot = ctx_.texts.Keep(text);
    }
    // Frees the rarely needed lists again once they are all empty.
    void TrimExtras();
    // The scan's kept numbers and kind of this referrer text (see ReferrerMemo).
    ReferrerNumbers& KnownReferrer(std::string_view referrer);
    void RecognisePaidClick(DataLog& reader, std::string& referrer, const std::string& url,
                            const std::string& query, PaidWork& work);
    bool MakeClickTrail(std::vector<std::int32_t>* quietMemo);
    // Walks the trail as the stays of its pages are told, setting what telling them sets in the
    // trail and the session; add(pageId, seconds) takes each stay.
    template <class Add> void WalkStays(Add&& add);
    // messageShown: false on entry; set when a message about a line was shown (the trail is built
    // all the same, and the message is not shown again for this trail).
    bool TrailForReferredSession(std::vector<std::int32_t>* quietMemo, bool& messageShown);

    // (the narrow members first, so that they fill the room after the flags above)
    std::uint8_t landingSkip_ = 0; // the bytes of the landing referrer's text before the referrer
    std::uint16_t userAgentLength_ = 0;
    std::uint16_t longestUserAgentLength_ = 0;
    std::int32_t userAgentId_ = -1;
    std::int32_t longestUserAgentId_ = -1;
    SessionTextId firstReferrer_ = SessionTextPool::kDash;
    SessionTextId entryPage_ = SessionTextPool::kEmpty;
    SessionTextId landingReferrer_ = SessionTextPool::kDash;
    SessionTextId firstExternalReferrer_ = SessionTextPool::kDash;
    SessionTextId clientAddress_ = SessionTextPool::kEmpty;
    SessionTextId identityCookie_ = SessionTextPool::kEmpty;
    SessionTextId spiderName_ = SessionTextPool::kEmpty;
    SessionTextId specialCookie_ = SessionTextPool::kEmpty;
    SessionTextId userName_ = SessionTextPool::kEmpty;
    SessionTextId operatingSystem_ = SessionTextPool::kEmpty;
    SessionScanContext& ctx_;
    SpiderCatalog* spiders_ = nullptr;
    std::unique_ptr<Extras> extras_;
    // Half the sessions of a site come from search engines: their referrals have a list of
    // their own rather than the rarely needed lists, in the pass's room for them (its count
    // and room, then the referrals).
    struct ReferralRun {
        std::uint32_t count = 0;
        std::uint32_t room = 0;
        SearchReferral* Items() { return reinterpret_cast<SearchReferral*>(this + 1); }
        const SearchReferral* Items() const { return reinterpret_cast<const SearchReferral*>(this + 1); }
    };
    static_assert(sizeof(ReferralRun) % alignof(SearchReferral) == 0);
    ReferralRun* searchReferrals_ = nullptr;
};
// A million-line pass holds about a hundred thousand sessions: one more member puts each into
// the heap's next size class.
static_assert(sizeof(ClickPathSession) <= 224);

} // namespace quarn
