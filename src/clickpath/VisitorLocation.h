// The city, region and organisation of a client address: the geolocation database first, then
// the address ranges of the data folder's "default/cities.DAT" (20-byte records sorted by
// their first address) whose numbers point into the city table, the built-in regions and the
// organisation names.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace quarn {

// The 48 regions, numbered from 1 (entry 0 unused).
const std::vector<std::string>& VisitorRegionNames();

struct VisitorLocationSources {
    // The geolocation look-up (city, region, organisation); null when its database is closed.
    std::function<void(std::string_view address, std::string& city, std::string& region, std::string& org)>
        geoIp;
    std::filesystem::path rangeFile;                  // "cities.DAT"
    const std::vector<std::string>* cities = nullptr; // numbered from 1; no table ships with the program
    // The organisation name of a 1-based number (empty when unknown); null: names not loaded.
    std::function<std::string(std::int32_t number)> organisation;
};

// True when a usable city or region was found. The outputs keep their values where nothing was
// found; organisationNumber (when given) is written only when the range file gave the place.
// A short or unreadable file, an address that is no IPv4 address, or numbers outside their
// tables give nothing (empty texts for the numbers).
bool LookupVisitorLocation(std::string_view address, std::string& city, std::string& region, std::string& org,
                           const VisitorLocationSources& sources, std::int32_t* organisationNumber = nullptr);

} // namespace quarn
