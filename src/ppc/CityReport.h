// The cities and regions sections of the click-abuse report: per place with 10 paid clicks or
// more, its distinct paid visitors against all the run's sessions located there.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "ppc/PaidClickMaps.h"
#include "ppc/VisitRows.h"

namespace quarn {

class GlobalReportsDefinition;
class Ipv6RecordFile;

struct VisitorPlace {
    std::string city;
    std::string region;
};
// The place of a client address; false when it cannot be placed.
using PlaceLookup = std::function<bool(const std::string& address, VisitorPlace& place)>;

struct CountrySession {
    std::string address;
    std::int32_t pages = 0;
};
using CountrySessions = std::map<std::string, std::vector<CountrySession>>; // country -> its sessions

// Where the run's sessions per country are read: the rows of the countries report (8) with
// their click-path references, and the click-path store's sessions.
struct CitySessionSources {
    std::filesystem::path resultStore;
    bool cumulativeRefs = false;
    std::filesystem::path clickPathStore;
    const GlobalReportsDefinition* countryDefinition = nullptr;
    const Ipv6RecordFile* ipv6 = nullptr; // null: IPv6 sessions cannot be placed
};

// The sessions of the given countries; empty when the countries report or the store cannot be read.
CountrySessions CollectCountrySessions(const std::set<std::string>& countries,
                                       const CitySessionSources& sources,
                                       const std::function<void(const std::string&)>& status = {});

inline constexpr std::int32_t kMinimumPlaceClicks = 10;
inline constexpr double kHighestPlaceRatio = 1.0001;

struct CityReportInput {
    const PaidClickMultimap* byCountry = nullptr; // the paid clicks of the row by country
    PlaceLookup locate;                           // each distinct address is asked once
    std::function<CountrySessions(const std::set<std::string>&)> countrySessions;
    std::function<void(const std::string&)> status; // may be empty
};

// Writes the Cities and Regions sections (Windows-1252, as the other sections).
void BuildCityReport(const CityReportInput& input, SectionTexts& cities, SectionTexts& regions);

} // namespace quarn
