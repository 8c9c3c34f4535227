// The countries section of the click-abuse report: per visitor country the paid clicks beside
// the distinct visitors behind them, the country's other page hits, the share of visitors
// accepting cookies and the conversion rate; the top ten and all countries.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "ppc/ClickAbuseReport.h"

namespace quarn {

// Fills the two country views (text, CSV, HTML). htmlDate: ClickAbusePeriodText of the period.
void BuildCountrySection(const PaidClickMultimap& byCountry,
                         const std::map<std::string, std::int64_t>& pageCounts, const std::string& htmlDate,
                         ClickAbuseReport& report);

} // namespace quarn
