// The project's global filters as a scan applies them: the hit-level test of every record, the
// visitor-level test of a whole session and the session's final spider classification.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "config/CountryGroups.h"
#include "goals/GlobalFilter.h"

namespace quarn {

class GeoIpDatabases;
class TextDictionary;
class SpiderCatalog;
class ZoneManager;

// What the hit-level filters read of one record.
struct HitFilterInput {
    std::int32_t time = -1;  // calendar seconds
    std::string_view url;    // for W3C logs with "?" and the query
    std::string_view status; // the status text, "404"
    int hour = 0;            // 0 to 23
};

// The hit-level filters of one scan pass: the filters of type 5 and above, copied when the pass
// starts, so later edits of the project's list do not reach a running scan.
class HitFilterSet {
  public:
    // Copies the filters of type 5 and above. Returns what the pass derives from the whole list.
    struct Derived {
        bool keepErrorHits = false; // an include filter of type 8 on a 4xx status exists
        bool dateFilter = false;    // a date-range filter exists
    };
    Derived SetGlobalFilters(const GlobalFilterList& filters);

    bool Present() const { return present_; }
    const GlobalFilterList& Filters() const { return filters_; }

    // True when the record is kept. orLinking: the project's filter-or switch.
    bool Keep(const HitFilterInput& hit, bool orLinking);

    // The first and last times of the records that passed a date-range filter (-1 before any).
    std::int32_t FirstKeptTime() const { return firstKeptTime_; }
    std::int32_t LastKeptTime() const { return lastKeptTime_; }

  private:
    GlobalFilterList filters_;
    bool present_ = false;
    bool firstKept_ = true;
    std::int32_t firstKeptTime_ = -1;
    std::int32_t lastKeptTime_ = -1;
};

// The condition of one hit-level filter on a record: 1 met, 0 not met, -1 the filter has no
// effect (no hit-level test, or a file-kind filter with an unknown kind).
int HitFilterCondition(const GlobalFilter& filter, const HitFilterInput& hit);

// One hit of a session as the visitor-level filters walk it.
struct VisitorFilterHit {
    std::int32_t pageId = -1;
    std::string_view query;
};

// The session fields the visitor-level filters read. The returning flags are in and out: the
// returning-visitor test may change them, and the caller copies them back into the session.
struct VisitorFilterSubject {
    std::string_view entryPage;
    bool w3cLog = false;
    std::string_view clientAddress;
    std::string_view landingReferrer;
    std::string_view firstExternalReferrer;
    std::string_view userAgent;
    std::string_view userName;
    std::string_view osName;
    bool spider = false;
    bool cookieRecorded = false;
    bool returningVisitor = false;
    bool returningTested = false;
    bool returningInScan = false;
    std::span<const VisitorFilterHit> hits;
    bool kindSeen[4] = {false, false, false, false}; // by hit kind 1 page, 2 file, 3 resource
    std::int32_t fileCountB = 0;
    std::int32_t netHitCount = 0;
    bool paidClick = false;           // P
    bool searchPaidClick = false;     // S
    bool hasPaidClickRecords = false; // R
    bool noDisplayNetwork = true;     // D is its negation
    bool otherPaidSource = false;     // O
    bool socialSource = false;        // F
};

// What the visitor-level filters read of the document and the scan.
struct VisitorFilterContext {
    bool filterOr = false;                  // AND when the session has no document
    int filterScope = 0;                    // 1: returning-visitor filters are not tested
    const ZoneManager* countries = nullptr; // its Names() give each country's ISO code
    const ZoneManager* customZones = nullptr;
    const ZoneManager* predefZones = nullptr;
    const CountryGroupMap* groups = nullptr;
    const GeoIpDatabases* geoIp = nullptr; // the region test runs only when its city database is open
    const TextDictionary* pages = nullptr; // page id -> URL
};

// True when the session is filtered out. The caller caches the answer (the session's
// filters-evaluated flag); skipHitLists leaves out the tests that walk the hits list.
bool EvaluateVisitorFilters(VisitorFilterSubject& subject, const GlobalFilterList& filters,
                            const VisitorFilterContext& context, bool skipHitLists);

// The session fields the final spider classification reads and writes.
struct SpiderClassSubject {
    bool scamMarker = false;
    // In and out: the classification sets them; the caller copies them back.
    bool spider = false;
    std::string spiderName;
    bool classified = false;
    bool requestedRobotsTxt = false;
    bool hasReferrer = false;
    std::int32_t pageCount = 0;
    std::string_view userAgent;
    std::string_view clientAddress;
    double kilobytes = 0.0;
    std::int32_t hitCount = 0;
    std::int32_t sessionNumber = 0;
    bool filteredOut = false;      // the session's cached filter result
    bool filtersEvaluated = false; // whether that result is valid
    // Evaluates (and caches) the visitor-level filters; called only when not yet evaluated.
    std::function<bool()> evaluateFilters;
};

inline constexpr std::string_view kScamSpiderName = "(Ponzi sheme - scam)";

// ClickPathSession::ClassifySpider: runs once per session (the classified flag) and adds a
// spider session that is not filtered out to the catalogue's tally.
void ClassifySessionSpider(SpiderClassSubject& subject, SpiderCatalog& catalogue, bool scanRobotsTxt);

} // namespace quarn
