// Where the system keeps its files: the local application-data folder and the data folder.
#pragma once

#include <filesystem>

namespace quarn {

// $XDG_DATA_HOME, or ~/.local/share when it is unset or not absolute.
std::filesystem::path LocalAppDataFolder();
// LocalAppDataFolder() / "Quarn Data".
std::filesystem::path DataFolder();

} // namespace quarn
