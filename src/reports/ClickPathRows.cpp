#include "reports/ClickPathRows.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace quarn {

std::size_t TrailRowCount(const SessionTrail& trail) {
    if (trail.size() <= static_cast<std::size_t>(kMaxTrailDepth)) return trail.size();
    std::size_t count = 0;
    std::vector<std::pair<std::int32_t, int>> lists{{trail.FirstRoot(), 1}};
    while (!lists.empty()) {
        const auto [first, depth] = lists.back();
        lists.pop_back();
        if (depth > kMaxTrailDepth) continue;
        for (std::int32_t at = first; at >= 0; at = trail[at].nextSibling) {
            ++count;
            if (trail[at].firstChild >= 0) lists.emplace_back(trail[at].firstChild, depth + 1);
        }
    }
    return count;
}

} // namespace quarn
