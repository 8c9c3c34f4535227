#include "output/HtmlPaths.h"

#include <cctype>
#include <string>
#include <vector>

namespace quarn {

std::optional<std::filesystem::path> HtmlPagePath(const std::filesystem::path& exportFolder,
                                                  std::string_view htmlFile) {
    std::vector<std::string> parts;
    std::string part;
    auto flush = [&] {
        if (!part.empty() && part != "." && part != "..") parts.push_back(part);
        part.clear();
    };
    std::string_view rest = htmlFile;
    // A drive prefix names no folder of ours.
    if (rest.size() >= 2 && std::isalpha(static_cast<unsigned char>(rest[0])) && rest[1] == ':')
        rest.remove_prefix(2);
    for (char c : rest) {
        if (c == '/' || c == '\\')
            flush();
        else if (c != '\0')
            part += c;
    }
    flush();
    if (parts.empty()) return std::nullopt;
    std::filesystem::path page = exportFolder;
    for (const auto& p : parts)
        page /= p;
    return page;
}

bool IsBelowFolder(const std::filesystem::path& folder, const std::filesystem::path& path) {
    const auto f = std::filesystem::absolute(folder).lexically_normal();
    const auto p = std::filesystem::absolute(path).lexically_normal();
    auto fi = f.begin(), pi = p.begin();
    for (; fi != f.end() && !fi->empty(); ++fi, ++pi)
        if (pi == p.end() || *fi != *pi) return false;
    return pi != p.end();
}

} // namespace quarn
