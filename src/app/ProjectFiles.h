// The files of a project's results, and their removal that never leaves the folder it was
// given.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace quarn {

// The store file names of the three project types.
inline constexpr char kGeneralStoreName[] = "General.db";
inline constexpr char kMonthlyStoreName[] = "MonthlCumul.db";
inline constexpr char kYearlyStoreName[] = "YearlCumul.db";
inline constexpr char kYearlyRunStoreName[] = "tmpYearlCumul.db";
inline constexpr char kMonthStoresFolderName[] = "Months";

// True when text is one path component that names an entry inside a folder (not empty, no
// separator, not "." or "..").
bool IsPlainComponent(std::u16string_view text);

// The click-path store of a store: ".db" of the file name replaced by "clp.db".
std::filesystem::path ClickPathStoreOf(const std::filesystem::path& store);
// The ".index" folder of a store.
std::filesystem::path IndexFolderOf(const std::filesystem::path& store);

// Removes target (file or folder with its content; a link is removed, never followed) when it
// lies inside root; anything else is left alone. False when it was outside or not removable.
bool RemoveInside(const std::filesystem::path& root, const std::filesystem::path& target);
// A store file, its ".index" folder, its click-path store and that one's ".index" folder.
void RemoveStoreInside(const std::filesystem::path& root, const std::filesystem::path& store);

// The result files of a project folder that a reset or the uninstall clean-up removes, besides
// the stores: work files of the scan and the reports.
const std::vector<std::string>& ProjectResultFileNames();

} // namespace quarn
