// Everything the program-wide load fills from conf.mdb and org.mdb, owned by the document.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "config/CountryGroups.h"
#include "config/OrganisationNames.h"
#include "config/ProgramSettings.h"
#include "config/SearchEngineDef.h"
#include "config/SpiderCollections.h"

namespace quarn {

struct ProgramConfig {
    ProgramSettings general;
    std::vector<SearchEngineDef> searchEngines;
    SpiderCollections spiders;
    std::vector<std::string> aolRanges;            // address templates, table order
    std::map<std::string, int16_t> ratedWebsites;  // website -> score
    std::map<std::string, std::string> pageTitles; // HTML file name -> title
    CountryGroupMap countryGroups;
    std::unique_ptr<OrganisationNames> organisations; // null when org.mdb is absent
    bool useCounterRaised = false;                    // the counter moves once per process
};

} // namespace quarn
