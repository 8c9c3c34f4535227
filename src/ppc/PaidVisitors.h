// The paid visitors of the last run as the click-abuse engine holds them: read from the
// report's paid-visitor work file, with the per-phrase, per-referrer and per-browser counts
// the report sections are built from.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "reports/BrowserNumbering.h"

namespace quarn {

inline constexpr int kPaidSearchReportId = 19;
inline constexpr int kPaidReferrerReportId = 21;
inline constexpr int kDisplayNetworkReportId = 39;
// Phrases and referrers of reports 21 and 39 are kept to this many characters.
inline constexpr std::size_t kPaidReferrerChars = 50;

struct PpcUserClick {
    std::int32_t time = 0;
    std::int32_t pageId = 0;
    std::int32_t referrerId = -1;  // key of clickReferrers
    std::string phrase;            // report 19 only
    std::string tag;               // the ad network's click identifier
};

struct PpcUserSession {
    std::int32_t session = 0;
    std::string address;
    std::int32_t browserId = -1;
    std::string cookie;            // "-" when none
    std::int32_t cookieNum = 0;    // the store's session row, set by the conversion pass
    std::int32_t nbPages = 0;
    std::int32_t regUserNum = 0;
    std::int16_t spiderFlag = 0;
    std::int16_t isIpv6 = 0;
    bool converted = false;
    bool marked = false;
    std::int32_t firstFilePosition = -1;
    std::int32_t lastFilePosition = -1;
    std::int32_t patternNumber = -1;
    std::int32_t stayTime = -1;    // display network only
    std::vector<PpcUserClick> clicks;
};

struct DisplayReferrerFigures {
    std::int32_t clicks = 0;
    std::int32_t visitors = 0;
    std::int32_t over120 = 0;      // visitors staying more than 120 s
    std::int32_t over180 = 0;
};

struct BrowserShare {
    float share = 0;               // percent
    std::int32_t sessions = 0;
};

struct PaidVisitorData {
    std::map<std::int32_t, PpcUserSession> paidSessions;  // a session met twice keeps its first line
    std::map<std::string, std::int32_t> keywordHits;      // phrase or referrer -> paid clicks
    // phrase or referrer -> session -> (address, paid clicks with it)
    std::map<std::string, std::map<std::int32_t, std::pair<std::string, std::int32_t>>> keywordAddressHits;
    std::map<std::int32_t, std::string> clickReferrers;   // ids from 0 in order of first appearance
    std::map<std::string, DisplayReferrerFigures> displayReferrerStats;  // host without "www."
    double displayShareOver120 = 0;
    double displayShareOver180 = 0;
    std::map<std::int32_t, std::int32_t> paidBrowserCounts;
    std::int32_t paidVisitorCount = 0;                    // lines read
    std::map<std::int32_t, BrowserShare> paidBrowserShares;
    std::map<std::int32_t, BrowserShare> allBrowserShares;
    std::int32_t damagedLines = 0;                        // lines passed over
};

// "adwords_usrs" (39), "extref_usrs" (21) or "keywords_usrs" (any other report).
const char* PaidVisitorFileName(int reportId);

// A phrase as the reports compare it: '+' as a blank, outer blanks removed, lower case.
std::string NormalizeSearchPhrase(std::string_view phrase);

// Reads the paid-visitor file of reportId into a new set of figures. A missing file gives no
// visitors and no shares; damaged lines are passed over and counted, with one message naming
// the count. status gets a progress line every 200 lines (may be empty). allVisits: the sum of
// the visit counts of longBrowsers.
PaidVisitorData LoadPaidVisitors(const std::filesystem::path& file, int reportId, const BrowserMap& longBrowsers,
                                 std::int32_t allVisits,
                                 const std::function<void(const std::string&)>& status = {});

} // namespace quarn
