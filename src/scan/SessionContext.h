// What every visitor session of one scan shares: the project settings the per-hit analysis
// reads, the scan-wide caches and managers it fills, and the scan-wide running values
// (midnight of the current day, claimed paid-click keys, the visitor pass's totals).
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "config/ProjectSettingTables.h"
#include "config/SearchEngineDef.h"
#include "goals/FilterPersistence.h"
#include "goals/GlobalFilter.h"
#include "scan/SessionList.h"
#include "scan/SessionTextPool.h"
#include "store/LookupCaches.h"
#include "util/External404Pages.h"

namespace quarn {

class AuthUsersManager;
class CookieManager;
class Error404Manager;
class TextDictionary;
class ZoneManager;
struct VisitorFilterContext;

// The project's settings as the session reads them; filled once before the scan.
struct SessionSettings {
    std::string siteDomain = "xxx";
    std::string siteDefaultPage;                     // empty or beginning with '/'
    bool subDomain = false;                          // sub_domain
    std::map<std::string, std::string> virtualHosts; // [list_vhosts]: host -> root path
    InternalSearchEngine internalSearch;             // [InternSEngine]
    bool trackExitClicks = false;
    std::string trackingFile; // tracking_file
    int queryPolicy = 1;      // iDiscardQueries
    QueryLists queryLists;
    std::vector<SearchEngineDef> engines;  // the project's search-engine list
    std::set<std::string> markedReferrers; // [COST_REFERERS] referrer texts
    OtherPpcSources otherSources;          // [OtherPPCSrc]
    NetworkContentFilter paidTag;          // [local_filter39]
    bool unicode = false;                  // b_unicode
    bool osGoal = false;                   // a goal of type 19 was loaded
    bool keepErrorHits = false;            // hits answered 400 or more go on
    bool keepPaidRecords = true;           // the longest user agent is kept
    int specCookMode = 0;                  // spec_cook_mode
};

// The window of the recent-visit test: identities seen in the previous period.
struct ContinuationWindow {
    bool active = false;
    std::int32_t start = 0;
    std::int32_t length = 0;
    std::unordered_map<std::string, std::int32_t> lastHitTimes; // identity -> last hit time
};

// A text's place among 2^bits places of a cache. The texts of one site share their beginning:
// the length and the last bytes tell them apart well enough for a cache (a clash only costs a
// look-up). Two word loads and a multiply: a byte loop here cost more than the look-ups the
// cache saves.
inline std::size_t MemoPlaceOf(std::string_view text, unsigned bits) {
    std::uint64_t a = 0, b = 0;
    const std::size_t n = text.size();
    if (n >= 16) {
        std::memcpy(&a, text.data() + n - 16, 8);
        std::memcpy(&b, text.data() + n - 8, 8);
    } else if (n >= 8) {
        std::memcpy(&a, text.data(), 8);
        std::memcpy(&b, text.data() + n - 8, 8);
    } else {
        std::memcpy(&a, text.data(), n);
    }
    // The top bits of a product depend on every bit below them.
    const std::uint64_t h = (a ^ (b * 0x9E3779B97F4A7C15ull) ^ n) * 0xFF51AFD7ED558CCDull;
    return static_cast<std::size_t>(h >> (64 - bits));
}

// The numbers a referrer text got in the lookup caches, kept for the next hits that carry the
// same text: a page's images, style sheets and scripts all name it, so most hits repeat a
// referrer seen a moment before. A kept number is one the caches gave for the text, and the
// caches only grow during a pass; whoever clears them clears this too.
struct ReferrerNumbers {
    static constexpr std::int32_t kNotYet = -2;
    std::string text; // the referrer as the hit analysis numbers it
    bool used = false;
    bool w3c = false; // the session's log kind: the default-page rule depends on it
    bool external = false;
    // External: the referrer-page number; internal: the page number of the referring page
    // (-1 until numbered).
    std::int32_t id = -1;
    // Internal only: the referring page's query number, -1 none, kNotYet before it was asked.
    std::int32_t queryId = kNotYet;
};

class ReferrerMemo {
  public:
    // The place of text's numbers; when it holds another text it is reset to text, with
    // isExternal(text) as its kind and no number yet.
    template <typename IsExternal>
    ReferrerNumbers& For(std::string_view text, bool w3c, IsExternal&& isExternal) {
        ReferrerNumbers& at = places_[PlaceOf(text)];
        if (!at.used || at.w3c != w3c || at.text != text) {
            at.text.assign(text);
            at.used = true;
            at.w3c = w3c;
            at.external = isExternal(text);
            at.id = -1;
            at.queryId = ReferrerNumbers::kNotYet;
        }
        return at;
    }
    void Clear() {
        for (ReferrerNumbers& at : places_)
            at = ReferrerNumbers{};
    }

  private:
    static constexpr unsigned kPlaceBits = 9;
    static constexpr std::size_t kPlaces = std::size_t{1} << kPlaceBits;
    static std::size_t PlaceOf(std::string_view text) { return MemoPlaceOf(text, kPlaceBits); }
    std::array<ReferrerNumbers, kPlaces> places_;
};

// The numbers the page dictionary gave the pages asked for last: a page's images, style sheets
// and scripts come again with each of its visitors, and a look-up here takes neither a hash of
// the whole text nor a probe of the large table. A kept number is the dictionary's for the text:
// its numbers never change within one of its epochs, and another epoch drops everything kept.
class PageNumberMemo {
  public:
    std::int32_t Number(TextDictionary& dictionary, std::string_view text) {
        if (dictionary.Epoch() != epoch_) Reset(dictionary);
        if (text.size() > kLongest) return dictionary.Number(text);
        Place& at = places_[MemoPlaceOf(text, kPlaceBits)];
        if (at.number >= 0 && at.size == text.size() && std::memcmp(at.bytes, text.data(), text.size()) == 0)
            return at.number;
        const std::int32_t number = dictionary.Number(text);
        if (number >= 0) {
            at.number = number;
            at.size = static_cast<std::uint8_t>(text.size());
            std::memcpy(at.bytes, text.data(), text.size());
        }
        return number;
    }

  private:
    // One cache line each.
    struct Place {
        std::int32_t number = -1;
        std::uint8_t size = 0;
        char bytes[59] = {};
    };
    static_assert(sizeof(Place) == 64);
    static constexpr std::size_t kLongest = sizeof(Place::bytes);
    static constexpr unsigned kPlaceBits = 9;

    void Reset(const TextDictionary& dictionary) {
        for (Place& at : places_)
            at.number = -1;
        epoch_ = dictionary.Epoch();
    }
    std::uint64_t epoch_ = 0; // of the dictionary the numbers are from (no dictionary has 0)
    alignas(64) std::array<Place, std::size_t{1} << kPlaceBits> places_;
};

struct SessionScanContext {
    SessionSettings settings;

    // Scan-wide caches and managers (not owned; null ones are skipped).
    LookupCaches* caches = &TheLookupCaches();
    PageIdSet* pageIds = nullptr;
    // Files a page number in pageIds. The numbers this scan filed are marked, so that the many hits
    // on a known page skip the set.
    void NotePageId(std::int32_t id) {
        if (!pageIds) return;
        const auto at = static_cast<std::size_t>(id);
        if (id >= 0 && at < kNotedPageLimit) {
            if (at < pageIdsNoted.size() && pageIdsNoted[at]) return;
            if (at >= pageIdsNoted.size()) pageIdsNoted.resize(std::max(at + 1, 2 * pageIdsNoted.size()));
            pageIdsNoted[at] = true;
        }
        pageIds->insert(id);
    }
    static constexpr std::size_t kNotedPageLimit = std::size_t{1} << 26;
    std::vector<bool> pageIdsNoted;
    TextDictionary* shortReferers = nullptr;
    CookieManager* cookies = nullptr;
    AuthUsersManager* users = nullptr;
    Error404Manager* errors404 = nullptr;
    External404PageMap* external404 = &Scan404PageMap();
    const GlobalFilterList* filters = nullptr;
    const ZoneManager* zones = nullptr;
    const VisitorFilterContext* filterContext = nullptr; // linking, scope, zone look-ups of the filters
    const bool* scanRobotsTxt = nullptr;                 // some hit of the scan requested "/robots.txt"
    ContinuationWindow continuation;
    TextDictionary agents;  // the user agents of the sessions, each kept once
    SessionTextPool texts;  // the sessions' other texts, each kept once
    SessionListArena lists; // the hit and page lists of the sessions that take no more hits
    ReferrerMemo referrers; // the numbers of the referrers seen last (cleared with the caches)
    PageNumberMemo pageNumbers;
    // The sessions' search referrals, freed together once every session has dropped its own.
    SessionListArena searchReferrals;

    // Running values of the scan.
    std::int64_t analysedHits = 0;
    bool paidClickFlag = false; // paid-click data exist
    std::int64_t pageTotal = 0; // the visitor pass's human pages so far
    std::int64_t resourceTotal = 0;
    std::unordered_set<std::string> claimedTagValues;
    std::unordered_set<std::string> claimedRecordKeywords;
    // The report run's click trails: the page number each internal referrer (by its page
    // number) refers from, once found (-1 before); a referrer is resolved once per pass.
    std::vector<std::int32_t> trailReferringPages;

    // Midnight of the record's date, computed again whenever the date changes.
    std::int32_t MidnightOf(const std::tm& date);

  private:
    int midnightYear_ = -1;
    int midnightMonth_ = -1;
    int midnightDay_ = -1;
    std::int32_t midnight_ = -1;
};

// A referrer reduced to its host: "http://" dropped, "www." added when missing, "https://"
// kept. False for "-" or an empty text.
bool NormalizeUrl(std::string& text);
// The short (host) form of an external referrer; false when the referrer is not external or has
// no host.
bool ShortReferrerHost(std::string_view referrer, std::string_view siteDomain, bool subDomain,
                       std::string& host);
// The id of an external referrer's short (host) form in the table, added when new; -1 when the
// referrer is not external or no table is given.
std::int32_t GetShortReferrerId(std::string_view referrer, TextDictionary* table, std::string_view siteDomain,
                                bool subDomain);
// The same for a referrer already known to be external.
std::int32_t ShortIdOfExternalReferrer(std::string_view referrer, TextDictionary& table);

} // namespace quarn
