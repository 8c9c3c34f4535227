// Two sections of the click-abuse report that look at technical traces of automated clicks:
// how many images the paid visitors of each landing page fetched, and the paid hits that came
// through known anonymous proxies.
#pragma once

#include <vector>

#include "ppc/ClickAbuseReport.h"
#include "ppc/PaidVisitors.h"
#include "reports/NoImageFiles.h"

namespace quarn {

// Fills the images view's text and HTML (its CSV stays empty) from the no-image lines, per
// landing page in page order, each page's entries in file order.
void BuildImagesSection(const std::vector<NoImageLine>& lines, ClickAbuseReport& report);

inline constexpr std::size_t kMaxProxyTableRows = 120;

// Fills the proxies view and appends it to All: the share of proxy hits per phrase (report
// 19) or referrer, at most 120 of them, then every click of report.proxyClicks. Empties the
// visitors' keyword counts, which nothing reads afterwards.
void BuildProxiesSection(int reportId, PaidVisitorData& visitors, const ProxyAddresses& proxies,
                         const PaidClickMultimap& byAddress, const std::string& htmlDate,
                         ClickAbuseReport& report);

} // namespace quarn
