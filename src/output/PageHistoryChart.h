// The inbound and outbound clicks of one page per day, from the page history files: the page's
// own inbound clicks and its five strongest referrers, and its strongest outbound targets.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "reports/PageHistory.h"

namespace quarn {

inline constexpr int kPageHistoryReferrers = 5;
inline constexpr int kPageHistoryTargets = 10;

struct PageHistoryChart {
    bool drawable = false;
    int startYear = 0, startMonth = 0, startDay = 0; // month 1-12
    int pointCount = 0;
    std::vector<std::vector<double>> inbound, outbound; // curves of pointCount values
    std::vector<std::string> inboundNames, outboundNames;
    std::string inboundTitle, inboundSecondLine, outboundTitle, outboundSecondLine;
};

// The text of a history key (a page id, or an outside referrer with kOutsideReferrerKeyBit).
using PageHistoryKeyName = std::function<std::string(std::int32_t key)>;

// Not drawable without an inbound day. Days run from the first to the last day either history
// holds; a day without clicks is 0.
PageHistoryChart MakePageHistoryChart(const PageDayMap& inbound, const PageDayMap& outbound,
                                      const std::string& page, const PageHistoryKeyName& keyName);

} // namespace quarn
