// The program-wide database "conf.mdb" at the current schema, with the installation's rows.
#pragma once

#include <filesystem>

namespace quarn {

class SettingsDatabase;

// Creates the file with every table and the built-in rows. Throws DbException.
void CreateConfDatabase(const std::filesystem::path& path);
// The same on an open, empty database.
void CreateConfTables(SettingsDatabase& db);

} // namespace quarn
