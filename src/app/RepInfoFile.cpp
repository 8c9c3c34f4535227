#include "app/RepInfoFile.h"

#include <fstream>

#include "platform/AtomicFile.h"

namespace quarn {

bool ReadRepInfoLines(const std::filesystem::path& file, std::vector<std::string>& lines) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return true;
}

bool WriteRepInfoLines(const std::filesystem::path& file, const std::vector<std::string>& lines) {
    std::string bytes;
    for (const std::string& l : lines) {
        bytes += l;
        bytes += '\n';
    }
    return ReplaceFileContents(file, bytes);
}

} // namespace quarn
