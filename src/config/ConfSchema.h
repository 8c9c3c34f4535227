// The program-wide database "conf.mdb" at the current schema, with the installation's rows.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace quarn {

class SettingsDatabase;

// Creates the file with every table and the built-in rows, the use counter at useCounter;
// nothing is left at path when it fails. Throws DbException.
void CreateConfDatabase(const std::filesystem::path& path, int useCounter = 0);
// The same on an open, empty database, in one transaction.
void CreateConfTables(SettingsDatabase& db, int useCounter = 0);

// The built-in search engines as a new conf.mdb stores them, in id order.
struct BuiltinSearchEngine {
    std::string pattern, particule, name, language;
};
std::vector<BuiltinSearchEngine> BuiltinSearchEngines();

} // namespace quarn
