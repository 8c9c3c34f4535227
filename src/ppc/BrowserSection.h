// The browser section of the click-abuse report: full user agents far more frequent among the
// paid visitors than among all visitors, with every paid click made with them.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "ppc/PaidClickMaps.h"
#include "ppc/PaidVisitors.h"

namespace quarn {

// Appends the section to text and csv, or nothing when no browser has a paid share of at
// least 0.5 %, an all-visitor share below a quarter of it and more than 3 paid sessions.
void BuildBrowserSection(const PaidVisitorData& visitors, const std::map<std::int32_t, std::string>& browserNames,
                         const CountryLookup& country, std::string& text, std::string& csv);

} // namespace quarn
