#include "reports/UnclosedSessions.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <system_error>

#include "reports/WorkFileEscaping.h"

namespace quarn {

bool ReadUnclosedSessions(const std::filesystem::path& file,
                          std::unordered_map<std::string, std::int32_t>& ends) {
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) return true;
    std::string content;
    if (!ReadWorkFile(file, content)) return false;
    ForEachWorkFileLine(content, [&](std::string_view line) {
        const std::size_t a = line.find('\t');
        if (a == std::string_view::npos || a == 0) return;
        const std::size_t b = line.find('\t', a + 1);
        if (b == std::string_view::npos || b == a + 1) return;
        const std::string number(line.substr(0, a));
        char* stop = nullptr;
        const unsigned long end = std::strtoul(number.c_str(), &stop, 10);
        if (stop != number.c_str() + number.size() || end > static_cast<unsigned long>(INT32_MAX)) return;
        // Split first, then unescaped: an escaped tab stays inside its identity.
        auto& slot = ends[UnescapeWorkFileText(line.substr(a + 1, b - a - 1))];
        slot = std::max(slot, static_cast<std::int32_t>(end));
    });
    return true;
}

} // namespace quarn
