// The referrers section of the click-abuse report (display network): per paid referrer its
// hits, visits, proxy share, hits without images, long stays, repeated paid clicks and
// conversions, with a rating from 0 (very bad) to 10 (very good); then the referrers whose
// clicks in the advertising account exceed those found in the logs.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "ppc/AdAccountImport.h"
#include "ppc/ClickAbuseLayout.h"
#include "ppc/ClickAbuseReport.h"
#include "ppc/PaidVisitors.h"
#include "reports/NoImageFiles.h"

namespace quarn {

struct RefStats {
    std::int32_t hits = 0;
    std::int32_t visits = 0;
    std::int32_t convertedVisits = 0;
    std::int32_t proxyVisits = 0;
    std::int32_t zeroImageHits = 0;
    std::int32_t partialImageHits = 0;
    std::int32_t multiClickVisits = 0;
};

// What a rating depends on beyond the referrer's own counts.
struct RatingContext {
    double imageQuality = 1;      // share of all hits that loaded more than half of the images
    double averageConversion = 0; // converted visits / visits over all referrers
    bool anyConversion = false;
    int score = -1;                                  // the site's banned-website score; -1 not listed
    const DisplayReferrerFigures* display = nullptr; // null: not a display-network site
    double shareOver120 = 0;                         // of all display-network visitors, percent
    double shareOver180 = 0;
};

struct Rating {
    double value = 0; // before rounding, at most 10
    int shown = 0;    // rounded, at least 0
    std::string text; // " ?" for an uncertain small sample, "10", or " %d"
};

Rating RateReferrer(const RefStats& stats, const RatingContext& context);

struct ReferrerRatingInput {
    int reportId = kDisplayNetworkReportId;
    const std::vector<NoImageLine>* noImagePages = nullptr;
    const PaidClickMultimap* byAddress = nullptr;
    const ProxyAddresses* proxies = nullptr;
    const PaidVisitorData* visitors = nullptr;
    AdAccountFigures* siteAdStats = nullptr; // log clicks are raised
    const std::map<std::string, std::int16_t>* bannedScores = nullptr;
    std::map<std::int32_t, std::string> names; // referrer id -> text
    std::function<void()> exchange;            // the score exchange, run before rating
    const TextMeasurer* measure = nullptr;     // null: 7 units a character
};

// Names are padded with blanks to this width.
inline constexpr int kReferrerNameWidth = 400;

// Appends to out's text and CSV and replaces its HTML; report 19 leaves out unchanged.
void RateReferrers(const ReferrerRatingInput& input, SectionTexts& out);

} // namespace quarn
