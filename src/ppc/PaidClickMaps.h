// The paid clicks of one report row (or of all rows), filed by address, cookie and country:
// what every section of the click-abuse report is written from.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "ppc/PaidVisitors.h"

namespace quarn {

// One paid click as the maps hold it.
struct ClickAbuseRecord {
    std::int32_t session = 0;
    std::string address;
    std::string cookie; // fewer than two characters: no cookie
    std::int32_t clickTime = 0;
    std::string country;
    bool converted = false;
    bool spider = false;
    std::int32_t pageId = 0;
    std::string clickId;
    std::string referrer;
    std::string phrase;
    std::string specificity;  // remark of the visit rows (a translator's label)
    bool quickClicks = false; // the "[NC?]" mark: the session's clicks came too fast
};

using PaidClickMultimap = std::multimap<std::string, ClickAbuseRecord>;

struct PaidClickMaps {
    PaidClickMultimap byAddress;
    PaidClickMultimap byCookie;
    PaidClickMultimap byCountry;
    std::int32_t periodStart = 2147483647; // first paid click
    std::int32_t periodEnd = 0;            // last paid click
};

// Country name of an address (ipv6: the address is an IPv6 text); "UNRESOLVED" when unknown.
using CountryLookup = std::function<std::string(const std::string& address, bool ipv6)>;

// The rows of the current report: row text and the click-path sessions behind it.
using ReportRowSessions = std::vector<std::pair<std::string, std::vector<std::int32_t>>>;

inline constexpr const char* kAllRowsText = "All";

// Files the paid clicks of the sessions of rowText (kAllRowsText: every session of
// reportSessions, ascending and each once) into new maps; sessions without a paid visitor are passed over.
// For the paid-search report a session with three clicks less than 60 s after the one
// before gets marked in paidSessions.
PaidClickMaps BuildClickMaps(const std::string& rowText, const ReportRowSessions& rows,
                             const std::vector<std::int32_t>& reportSessions,
                             std::map<std::int32_t, PpcUserSession>& paidSessions,
                             const std::map<std::int32_t, std::string>& clickReferrers, int reportId,
                             const CountryLookup& country);

// True when at least three of the clicks come less than 60 s after the click before.
bool HasQuickClicks(const std::vector<PpcUserClick>& clicks);

} // namespace quarn
