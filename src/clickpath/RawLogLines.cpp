#include "clickpath/RawLogLines.h"

#include "reports/NotFoundReports.h"

namespace quarn {

std::filesystem::path RawLinesFile(const RawLinesPaths& p) {
    switch (p.cumulativeMode) {
    case 1:
        return p.projectFolder / kErr404FileName;
    case 2:
        return p.cumulativeStore.parent_path() / kErr404FileName;
    default:
        return p.projectStore.parent_path() / kErr404FileName;
    }
}

std::optional<std::vector<std::string>> ReadRawLogLines(const std::filesystem::path& file, std::int32_t first,
                                                        std::int32_t last) {
    std::vector<std::string> lines;
    if (!ReadErr404Lines(file, first, last, lines) || lines.empty()) return std::nullopt;
    return lines;
}

} // namespace quarn
