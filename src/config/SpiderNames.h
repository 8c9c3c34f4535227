// [SpiderNames] of conf.mdb: the spider collections' load, the IPv4 range tree, and the save.
#pragma once

#include <list>
#include <string_view>

#include "config/SpiderCollections.h"

namespace quarn {

class SettingsDatabase;

// Rebuilds all collections from the table (error box on a failed read; rows read stay).
void LoadSpiderNames(SettingsDatabase& db, SpiderCollections& spiders);
// Files an IPv4 range under its first octet; bounds that differ in the first octet go to
// the whole-address range list instead.
void AddSpiderIpRange(SpiderCollections& spiders, std::string_view ip1, std::string_view ip2,
                      std::string_view name);
// Takes every removed definition out of the user-spider list (first match by name and
// pattern, or name and first address).
void RemoveUserSpiders(SpiderCollections& spiders, const std::list<SpiderDefinition>& removed);
// Deletes the removed rows and inserts the added ones in one transaction, when the database
// can be updated. Description box on failure.
bool WriteSpiderNames(SettingsDatabase& db, const std::list<SpiderDefinition>& added,
                      const std::list<SpiderDefinition>& removed);

} // namespace quarn
