// One search engine of the program-wide settings (the first 38 are built in), and one entry of
// the search-engines settings page.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "util/SessionSet.h"

namespace quarn {

inline constexpr int kBuiltinSearchEngineCount = 38;

struct SearchEngineDef {
    std::string pattern;                        // stringToSearch: identifies the engine in a referrer
    std::string name;                           // engine
    std::string param1, param2, param3, param4; // query keys carrying the search words
    std::string language;
    bool enabled = true;
    // Per-scan data the referrer analysis fills; ResetSearchEngineCounters empties it.
    int32_t counter = 0;
    SessionSet ids;
    std::map<std::string, int32_t> texts;

    void ResetScanData() {
        counter = 0;
        ids = SessionSet{};
        texts.clear();
    }
};

// What the settings page hands back for each engine, in page order.
struct SearchEngineEntry {
    std::string pattern, name, param1, param2, param3, param4, language;
    bool enabled = true;
    bool listed = true; // shown under the page's current language filter
};

} // namespace quarn
