// Where the files of an HTML export go: every page, chart and image below the export folder.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace quarn {

// The page file a definition's HTMLFile names, below the export folder: its components, split at
// '/' and '\', joined below exportFolder with a drive ("C:") or root prefix and every empty, "."
// or ".." component dropped. nullopt when no name is left (the report has no page).
std::optional<std::filesystem::path> HtmlPagePath(const std::filesystem::path& exportFolder,
                                                  std::string_view htmlFile);

// True when path lies below folder (both made absolute and normal, no symbolic link followed).
bool IsBelowFolder(const std::filesystem::path& folder, const std::filesystem::path& path);

} // namespace quarn
