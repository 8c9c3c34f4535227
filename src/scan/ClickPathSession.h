// One visitor session of a scan: its hits, counted pages, paid clicks, identity and
// classification, analysed hit by hit as the log is read and, lazily and at most once each, as
// a whole (page consolidation, behaviour test, paid-click consolidation, click trail, page
// durations, landing entries).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "goals/GlobalFilter.h"
#include "scan/PageTree.h"
#include "scan/SessionContext.h"
#include "scan/SessionRecords.h"

namespace quarn {

class DataLog;
class DurationElement;
class EntryPage;
class SpiderCatalog;
class ZoneManager;

// Page id -> durations of a report (AddPageDurations).
using PageDurationTable = std::map<std::int32_t, DurationElement>;

class ClickPathSession {
  public:
    // ctx outlives the session; currentReader points to the scan's shared current-reader
    // pointer (may be null when every hit brings its reader).
    ClickPathSession(SessionScanContext& ctx, SpiderCatalog* spiders, EntryPage* entry,
                     DataLog* const* currentReader, std::int32_t sessionNumber);
    ~ClickPathSession();
    ClickPathSession(const ClickPathSession&) = delete;
    ClickPathSession& operator=(const ClickPathSession&) = delete;

    void SetSpiderCatalog(SpiderCatalog* spiders) { spiders_ = spiders; }
    void SetOwningEntry(EntryPage* entry) { entry_ = entry; }
    void SetCurrentReader(DataLog* const* reader) { currentReaderRef_ = reader; }

    // ---- per hit -------------------------------------------------------------------------
    // Analyses the reader's current record (URL and referrer are cleaned in place).
    bool AnalyseHit(DataLog& reader, bool key, double kiloBytes, std::int32_t sessionNumber);
    bool TestReturningVisitor(DataLog& reader, std::int32_t time, bool repeat);

    // ---- whole session ---------------------------------------------------------------------
    bool IsRobotByBehaviour();
    std::int32_t GetNetHitCount();
    std::int32_t GetDuration();
    bool IsReturningVisitor() const { return returningVisitor || returningInScan; }
    bool HasIdentityText() const { return !userName.empty() && userName != "-"; }
    int GetOsCode() const;
    static int OsCodeOf(std::string_view name);
    std::int32_t GetPageSpan() const;

    void ConsolidatePageHits();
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
    // Frees the trail once its last reader (the click path store) has written it; it stays
    // built, so nothing numbers its texts or shows its messages again.
    void ReleaseClickTrail() { clickTrail.Release(); }
    void AddPageDurations(PageDurationTable& table);
    std::int32_t GetTextId(std::string_view text, bool external);

    void AddPaidRecordLandings(LandingTable& table);
    void AddMarkedReferrerLandings(LandingTable& table);
    void AddPaidHitLandings(LandingTable& table);

    // ---- read access to the lists that are created on first use ----------------------------
    const std::vector<SessionPageHit>& PageHits() const { return pageHits; }
    const std::vector<SessionHitRecord>& Hits() const { return hits; }
    const std::vector<SessionPageHit>& FileHits() const;
    const std::vector<std::string>& InternalSearchPhrases() const;
    const std::vector<MarkedReferrerHit>& MarkedReferrerHits() const;
    const std::vector<PaidClickHit>& PaidClickHits() const;
    const std::vector<PaidClickRecord>& PaidClickRecords() const;
    // One paid display-network click of the session, in hit order.
    void AddPaidClickRecord(PaidClickRecord record);
    const std::set<std::string>& PaidClickTagValues() const;
    const std::map<std::string, ResourceReferralStats>& ResourcesByExternalReferrer() const;
    const std::vector<std::string>& ResourceInternalReferrers() const;
    std::vector<SearchReferral>& SearchReferrals();
    // Gives the search referrals up once their last reader is done (the other rarely needed
    // lists stay where they are).
    std::vector<SearchReferral> TakeSearchReferrals();
    const SessionTrail& ClickTrail() const { return clickTrail; }
    // The session's user agent (at most 190 characters) and the longest agent seen (kept while
    // the scan keeps paid-click records); both live in the scan's agent dictionary.
    std::string_view UserAgent() const { return AgentText(userAgentId_); }
    std::string_view LongestUserAgent() const { return AgentText(longestUserAgentId_); }

    // ---- fields read by the scan and the report generators --------------------------------
    std::int16_t repeatedReferrerCount = 0;
    std::int32_t previousHitTime = 0;
    std::int32_t pageCount = 0;
    std::int32_t resourceCount = 0;
    std::int32_t count404 = 0;
    std::int32_t count404Pages = 0;
    std::int32_t fileCountA = 0;
    std::int32_t fileCountB = 0;
    std::int32_t fileCountC = 0;
    std::int32_t externalFileCount = 0;
    std::int32_t firstTrackingTime = -1;
    std::int32_t lastTrackingTime = -1;
    std::int32_t nextSessionOfAddress = -1;
    std::int32_t externallyReferredResources = 0;
    std::int32_t resourceInternalReferrerCount = 0;
    std::int32_t firstPageId = -1;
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
    double kiloBytes = 0.0;

    std::string firstReferrer = "-";
    std::string entryPage;
    std::string landingReferrer = "-";
    std::string firstExternalReferrer = "-";
    std::string clientAddress;
    std::string entryReferrerPath;
    std::int32_t lastRedirectPageId = -1;    // the page of the last hit answered 301
    std::int32_t lastNotModifiedPageId = -1; // the page of the last hit answered 304
    std::string identityCookie;
    std::string spiderName;
    std::string specialCookie;
    std::string userName;
    std::string operatingSystem;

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
    bool kindSeen[3] = {false, false, false};
    bool internalEntryReferrer : 1 = false;
    bool externalFirstPage : 1 = false;
    bool headRequest : 1 = false;
    bool unqueriedChildPage : 1 = false;
    bool lowResourceRatioRobot : 1 = false;
    bool paidHitsConsolidated : 1 = false;
    bool markedHitsConsolidated : 1 = false;
    bool paidRecordsConsolidated : 1 = false;

    std::vector<SessionHitRecord> hits;
    std::vector<SessionPageHit> pageHits;
    SessionTrail clickTrail;

    // Working values of the hit in analysis (paid-click recognition).
    struct PaidWork;

  private:
    // The lists most sessions never need, made on first use.
    struct Extras {
        std::vector<SessionPageHit> fileHits;
        std::vector<std::string> internalSearchPhrases;
        std::vector<MarkedReferrerHit> markedReferrerHits;
        std::vector<PaidClickHit> paidClickHits;
        std::vector<PaidClickRecord> paidClickRecords;
        std::set<std::string> paidClickTagValues;
        std::map<std::string, ResourceReferralStats> resourcesByExternalReferrer;
        std::vector<std::string> resourceInternalReferrers;
        std::vector<SearchReferral> searchReferrals;
    };
    Extras& X();
    static const Extras& EmptyExtras();
    const Extras& XR() const { return extras_ ? *extras_ : EmptyExtras(); }

    std::string_view AgentText(std::int32_t id) const;
    // Frees the rarely needed lists again once they are all empty.
    void TrimExtras();
    void RecognisePaidClick(DataLog& reader, std::string& referrer, const std::string& url,
                            const std::string& query, PaidWork& work);
    bool TrailForReferredSession();
    DataLog* Reader() const;

    SessionScanContext& ctx_;
    SpiderCatalog* spiders_ = nullptr;
    EntryPage* entry_ = nullptr;
    DataLog* const* currentReaderRef_ = nullptr;
    DataLog* reader_ = nullptr; // the reader of the last hit
    std::unique_ptr<Extras> extras_;
    std::int32_t userAgentId_ = -1;
    std::int32_t longestUserAgentId_ = -1;
    std::uint16_t userAgentLength_ = 0;
    std::uint16_t longestUserAgentLength_ = 0;
};

} // namespace quarn
