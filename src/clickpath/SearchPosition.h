// Where the site stands among a search engine's results for a phrase: the engines' result
// pages read one after the other (at most nine, ten results a page) and parsed for the site's
// first result link.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "config/ProjectDatabase.h"

namespace quarn {

inline constexpr int kMaxResultPages = 9;
inline constexpr char kDefaultGoogleLinkMarker[] = "href=\"/url?q=http://";
inline constexpr char kUnrecognizedGoogleFormat[] =
    "Unrecognized output format from the Google search. It is possible that Google changed the "
    "output format of the search results recently. Quarn was unable to parse this format.";
inline constexpr char kYahooMainSite[] = "yahoo.com";

// The Google result-link marker learned from the service, and whether the first page parsed in
// this process has been checked for the marker. Locked: look-ups may run on several workers.
class GoogleMarkerState {
  public:
    // The marker in force for a page, checking it (and learning one) on the first call.
    std::string MarkerFor(const std::string& preparedPage, const std::atomic<bool>* cancel);
    void Reset(); // back to the start of the process (tests)

  private:
    std::mutex mutex_;
    std::string learned_;
    bool tested_ = false;
};
GoogleMarkerState& TheGoogleMarkerState();

// Blanks as "+", every other byte but letters, digits and "-._~" as %XX.
std::string EncodeKeyword(const std::string& keyword);
// "hl" of a Google country site ("google.de" -> "de"; unknown sites "en").
std::string GoogleLanguageCode(const std::string& site);
// The URL of result page (from 1) of a Google country site for an encoded keyword.
std::string GoogleResultPageUrl(const std::string& site, const std::string& encodedKeyword, int page);

// 1 upwards: the site's position; -1 not on the first nine pages; 0 a request failed, a page
// came back empty or the look-up was cancelled.
std::int16_t GetGoogleRank(const std::string& keyword, const std::string& siteDomain, const std::string& site,
                           int unused1, int unused2, const VirtualHostMap& virtualHosts, bool useVirtualHosts,
                           const std::atomic<bool>* cancel = nullptr);
// The site's 1-based place among the result links of one page, or -1.
std::int16_t ParseGoogleResultPage(const std::string& page, const std::string& siteDomain, int unused,
                                   const VirtualHostMap& virtualHosts, bool useVirtualHosts,
                                   const std::atomic<bool>* cancel = nullptr);

// The same results as GetGoogleRank on the main site ("yahoo.com") or the French one (any other
// name; frenchVariant picks "rd=r2" over "rd=r1").
std::int16_t GetYahooRank(const std::string& keyword, const std::string& siteDomain, const std::string& site,
                          int unused, bool frenchVariant, const std::atomic<bool>* cancel = nullptr);
std::string YahooResultPageUrl(const std::string& site, const std::string& encodedKeyword, int page,
                               bool frenchVariant);
// The place of the first result title whose link is the site's; else, after a direct link of
// the site, the last title before it (1 when none); else -1.
std::int16_t ParseYahooResultPage(const std::string& page, const std::string& siteDomain);

} // namespace quarn
