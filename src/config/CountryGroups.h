// Groups of countries ([group_of_countries] with the row range of their countries in
// [list_of_countries]): load and save.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace quarn {

class SettingsDatabase;

// Group name (8-bit, ordered) -> its country names (wide, in row order).
using CountryGroupMap = std::map<std::string, std::vector<std::u16string>>;

// True when both tables were read. A missing [list_of_countries] is silent (no group read);
// a failing [group_of_countries] read shows the error box and keeps the groups read so far.
bool LoadCountryGroups(SettingsDatabase& db, CountryGroupMap& groups);
// Rewrites both tables (created when missing) in one transaction from groups. The database
// must be open; false when a statement failed (the old rows are kept, the description box
// shown). Read-only database: writes nothing, true.
bool SaveCountryGroups(SettingsDatabase& db, const CountryGroupMap& groups);

} // namespace quarn
