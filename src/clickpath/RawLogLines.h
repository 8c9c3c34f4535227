// Where the raw log lines behind the 404 detail rows are kept, and how a row's range of them is
// read back.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace quarn {

struct RawLinesPaths {
    int cumulativeMode = 0;                // 0 none, 1 by month, 2 by year
    std::filesystem::path projectStore;    // the project's store file
    std::filesystem::path projectFolder;   // monthly projects keep the file here
    std::filesystem::path cumulativeStore; // yearly projects keep it beside this store
};

// The "err_404" file of the project.
std::filesystem::path RawLinesFile(const RawLinesPaths& paths);

// Lines first to last of the file (numbered from 1 as the writer counts them); nullopt when
// first is -1, the file cannot be read or no line lies in the range.
std::optional<std::vector<std::string>> ReadRawLogLines(const std::filesystem::path& file, std::int32_t first,
                                                        std::int32_t last);

} // namespace quarn
