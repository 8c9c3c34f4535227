// The cities and regions tables of the click-abuse report: per place, paid visitors against
// all visitors, with the paid clicks of each place listed.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

namespace quarn {

struct LocationClick {
    std::int32_t time = 0;
    std::string address;
    std::string referrer;
};

struct LocationStats {
    std::string country;
    std::string city;
    std::string region;
    std::int32_t visitorsWithCookie = 0;
    std::int32_t paidVisitors = 0;    // R
    std::int32_t totalVisitors = 0;   // S
    std::int32_t paidClicks = 0;      // Q
    std::int32_t totalPages = 0;      // P
    std::int32_t convertedVisitors = 0;
    std::vector<LocationClick> clickDetails;
};

struct CityTableTexts {
    std::string text;         // the text table (replaced)
    std::string csv;          // the CSV table (replaced)
    std::string csvListing;   // the clicks per place, CSV (appended to)
    std::string htmlListing;  // the clicks per place, HTML (appended to)
    std::string htmlTable;    // the HTML table (appended to)
};

// Writes the table of cities (cities true) or regions. status gets statusBase and the share
// done every 50 places (may be empty). Ratios over a zero count are 0.00; log texts are
// escaped in HTML and quoted in CSV.
void BuildCityTable(bool cities, const std::vector<LocationStats>& places, CityTableTexts& out,
                    const std::string& statusBase = {}, const std::function<void(const std::string&)>& status = {});

} // namespace quarn
