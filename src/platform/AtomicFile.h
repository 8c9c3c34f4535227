// Whole-file replacement that never leaves a half-written file behind: the bytes go to a file
// beside the target, which is then renamed over it.
#pragma once

#include <filesystem>
#include <string_view>

namespace quarn {

// false (and the old file as it was) when the bytes could not all be written or moved in place.
bool ReplaceFileContents(const std::filesystem::path& file, std::string_view bytes);

} // namespace quarn
