// The click-abuse report of a loaded engine: conversions first (when a column was chosen),
// the paid clicks of the row filed, then every section written from the engine's state.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "ppc/CityReport.h"
#include "ppc/ClickAbuseLayout.h"
#include "ppc/ClickAbuseReport.h"
#include "ppc/ClickFraudEngine.h"

namespace quarn {

struct ClickAbuseReportServices {
    CountryLookup country;                             // empty: every address is "UNRESOLVED"
    // Empty: the pages of the engine's click-path store name the target pages.
    std::function<std::string(std::int32_t)> pageName;
    std::function<void(const std::string&)> status;    // may be empty
    bool unicodeProject = false;
    std::filesystem::path workFolder; // where "referers_ppc" names the referrers
    const std::map<std::string, std::int16_t>* bannedScores = nullptr; // null: no site is listed
    std::function<void()> exchange;                                    // the display-network score exchange
    const TextMeasurer* measure = nullptr; // referrer names; null: an average width
    PlaceLookup locate;                    // empty: no city database, the sections say so
    const Ipv6RecordFile* ipv6 = nullptr;  // the run's IPv6 addresses, for placing its sessions
};

// rowText: the chosen row's text, or kAllRowsText.
ClickAbuseReport BuildEngineReport(ClickFraudEngine& engine, const std::string& rowText,
                                   const ClickAbuseReportServices& services);

} // namespace quarn
