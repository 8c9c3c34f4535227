// The compact records a visitor session keeps per hit, per counted page and per paid click.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quarn {

// One hit of a session. Texts are kept as lookup-cache ids.
struct SessionHitRecord {
    std::int32_t time = -1;
    float kiloBytes = 0.0f;
    std::int32_t pageId = -1;
    std::int32_t referrerPageId = -1; // resource without key value and internal referrer
    std::int32_t queryId = -1;        // the hit's query in the query cache, -1 none
    std::int16_t status = 0;
    std::uint8_t kind = 0; // HitKind
    bool key = false;      // the entry table's key field was not empty
};

inline constexpr std::int16_t kNoReferrer = 0;
inline constexpr std::int16_t kInternalReferrer = 1;
inline constexpr std::int16_t kExternalReferrer = 2;

// One counted page.
struct SessionPageHit {
    std::int32_t day = -1; // midnight of the hit's date; -1 synthetic
    std::int32_t pageId = -1;
    std::int32_t referrerId = -1; // external: referrer cache id; internal: page id
    std::int32_t time = -1;
    std::int32_t leaveTime = -1;
    std::int32_t queryId = -1;
    // The query of an internal referrer, or the short (host) form of an external one: a page
    // view has one referrer, so one field holds either, by referrerClass. -1 none.
    std::int32_t referrerDetail = -1;
    std::int16_t status = 0; // HTTP status
    // The class and the flags share two bytes: the record is kept for every page view of the pass.
    std::int16_t referrerClass : 4 = kNoReferrer;
    bool pdf : 1 = false;
    bool head : 1 = false;
    bool post : 1 = false;
    bool paid : 1 = false;

    std::int32_t ReferrerQueryId() const { return referrerClass == kInternalReferrer ? referrerDetail : -1; }
    std::int32_t ShortReferrerId() const { return referrerClass == kExternalReferrer ? referrerDetail : -1; }
};
static_assert(sizeof(SessionPageHit) == 32);

// One recorded file hit: a page hit's values and the file's size (a page view's is always 0,
// and a pass keeps far more page views than file hits).
struct SessionFileHit : SessionPageHit {
    float kiloBytes = 0.0f;
};

struct PaidClickHit {
    std::int32_t time = -1;
    std::string referrer;
    std::int32_t pageId = -1;
    std::int16_t status = 0;
    std::string tagValue;
    bool otherSource = false;
};

struct MarkedReferrerHit {
    std::int32_t time = -1;
    std::string host;
    std::int32_t pageId = -1;
    std::int16_t status = 0;
};

struct PaidClickRecord {
    std::int32_t time = -1;
    std::string sourceSite;
    std::string keyword;
    std::int32_t pageId = -1;
    std::int16_t status = 0;
    std::uint8_t kind = 0;
    bool social = false;
};

struct ResourceReferralStats {
    // Kilobytes are summed in double: the report adds them over every session, and a yearly
    // project adds the runs' sums again; single precision would lose the last digits.
    std::map<std::string, std::pair<std::int32_t, double>> referrers; // referrer -> (count, kB)
    std::int32_t totalCount = 0;
    double totalKiloBytes = 0.0;
};

// One search-engine referral that yielded a phrase; the referrer analysis fills it, the keyword
// optimiser reads it. The phrase lives as long as the session (in the pass's text pool).
struct SearchReferral {
    std::string_view phrase;
    std::int32_t numbers[3] = {0, 0, 0}; // paid flag, index of the referring page hit, engine index
    bool paidHit = false;                // the referring page hit was a paid click
};

// One row of the paid-visit landing table, keyed by the landing page's text.
struct LandingEntry {
    std::int32_t time = -1;
    std::string clientAddress;
    std::string source;
    std::string identity;
    std::int16_t items = 0;
    std::int32_t requests = 0;
    std::vector<std::string> resources;
    std::int32_t unreferredRequests = 0;
};
using LandingTable = std::multimap<std::string, LandingEntry, std::less<>>;

} // namespace quarn
