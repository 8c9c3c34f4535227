// [SearchEngines] of conf.mdb: the engine array's load and save.
#pragma once

#include <vector>

#include "config/SearchEngineDef.h"

namespace quarn {

class SettingsDatabase;

// Reads every row in table order (error box on a failed read; the records read so far stay).
void LoadSearchEngines(SettingsDatabase& db, std::vector<SearchEngineDef>& engines);
// The array the settings page's entries make: an entry not listed is stored disabled.
std::vector<SearchEngineDef> EnginesFromEntries(const std::vector<SearchEngineEntry>& entries);
// Writes the built-in engines' status and replaces the added engines (ids from 38), in one
// transaction; only when the database can be updated. Description box on failure.
bool WriteSearchEngines(SettingsDatabase& db, const std::vector<SearchEngineDef>& engines);
// The query keys joined by '+' (the stored "particule"), and its split (at most four).
std::string JoinParticule(const SearchEngineDef& e);
void SplitParticule(std::string_view particule, SearchEngineDef& e);

} // namespace quarn
