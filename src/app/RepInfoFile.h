// "RepInfo.inf": a project's definition and cumulative state, one value per text line.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace quarn {

// The file's lines without their line ends; false when it cannot be opened.
bool ReadRepInfoLines(const std::filesystem::path& file, std::vector<std::string>& lines);
// Replaces the file as a whole, so a failed write leaves the old one as it was.
bool WriteRepInfoLines(const std::filesystem::path& file, const std::vector<std::string>& lines);

} // namespace quarn
