// Texts of outside services (advertising networks, search engines, click tracking) that the
// session analysis looks for in referrers and URLs. They belong to those services, not to us:
// when a service changes its addresses, this table is the one place to follow it.
#pragma once

#include <string_view>

namespace quarn {

struct ServiceTexts {
    // Search advertising: the ad-click path inside the referrer's host window, the query key
    // of the typed phrase and the removed placement parameter.
    std::string_view adClickPath = "/aclk?";
    std::string_view adClickStem = "aclk?";
    std::string_view adClickQuery = "&q=";
    std::string_view adClickPlacement = "&ai";
    std::string_view adClickShortened = "{...}";
    std::string_view leadingEngineHost = ".google.";
    // The default paid-click tag and its value offset.
    std::string_view clickIdTag = "gclid=";
    // Image search of the leading engine: host prefix compared at position 7 of the referrer,
    // and the two parameters between which an over-long referrer is cut.
    std::string_view imageSearchHost = "images.google";
    std::string_view imageSearchCutFrom = "&usg";
    std::string_view imageSearchCutTo = "&prev";
    // Search engine 2 of the list: the tracking parameter cut out of over-long referrers.
    std::string_view engine2TrackingMarker = ";_ylt=";
    // Display network: the ad-request path (host window) and the second host prefix.
    std::string_view displayAdRequestPath = "googleads.g.doubleclick.net/pagead/ads?";
    std::string_view displaySecondHost = "pagead2.googlesyndication";
    // The ad-serving hosts whose referrers the visitor lists show as the display network.
    std::string_view adNetworkHosts[2] = {"googleads.g.doubleclick.net", "pagead2.googlesyndication.com"};
    std::string_view landingUrlKey = "&url=";
    std::string_view adLandingUrlKey = "&adurl=";
    // Click-tracking service: domain fragment, source name and its keyword key.
    std::string_view clickTrackingFragment = "dartsearch";
    std::string_view clickTrackingName = "dartsearch.net";
    std::string_view clickTrackingKeyword = "kw=";
    // A long advertising referrer loses this parameter before its host is taken.
    std::string_view placementListKey = "?epl=";
    // The other paid sources that the analysis knows by name.
    std::string_view otherSourceSearch = "Yahoo & Bing";
    std::string_view otherSourceSocial = "Facebook";
    std::string_view socialSourceSite = "facebook";
    std::string_view otherSearchHosts[2] = {".yahoo", "bing."};
    // An agent that replays recorded visits: its paid-click records are not clicks.
    std::string_view replayAgent = "ClickTale bot";
};

inline constexpr ServiceTexts kServiceTexts{};

} // namespace quarn
