// Where the web look-ups go and how long they may take: the maker's web service (none unless
// configured) and the search engines' result pages. One locked copy for the process.
#pragma once

#include <string>

#include "platform/Request.h"

namespace quarn {

struct WebServiceSettings {
    // Base URL of the maker's web service ("http://host[:port]"). Empty: there is none, and the
    // exchanges with it fail at once without sending anything.
    std::string serviceAddress;
    // Result pages of an engine site are read from enginePrefix + the site's name.
    std::string enginePrefix = "https://www.";
    // One set of bounds per kind of exchange; the caps are the largest reply each may need.
    HttpLimits page{.cap = 1000000};
    HttpLimits markerFile{.cap = 100000};
    HttpLimits errorReport{.cap = 100000};
    HttpLimits proxyList{.total = std::chrono::milliseconds(120000), .cap = 15000000};
    HttpLimits displayPost{.cap = 10000000};
    HttpLimits searchPage{.cap = 1000000};
};

// The defaults with the two addresses taken from the environment when set there:
// QUARN_WEB_SERVICE and QUARN_SEARCH_ENGINE_PREFIX.
WebServiceSettings WebServiceSettingsFromEnvironment();
// The defaults with the stored addresses (an empty prefix: the default one), each overridden by
// its environment variable when that is set.
WebServiceSettings WebServiceSettingsWith(std::string storedService, std::string storedPrefix);
// The settings in force take the stored addresses (as WebServiceSettingsWith); their bounds stay.
void UseStoredWebServiceAddresses(std::string storedService, std::string storedPrefix);

// The settings in force (first use: WebServiceSettingsFromEnvironment()).
WebServiceSettings CurrentWebServiceSettings();
void SetWebServiceSettings(const WebServiceSettings& settings);

} // namespace quarn
