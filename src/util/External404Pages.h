// The scan's map of 404 pages reached from external referrers: page id -> hit count and, per
// referrer, the raw log lines of its hits. The scan fills it; the lookup-cache reset empties it.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace quarn {

struct External404Page {
    std::int32_t hitCount = 0;
    std::map<std::string, std::vector<std::string>> linesByReferrer;
};
using External404PageMap = std::unordered_map<std::int32_t, External404Page>;

// The one map of the process (used by the scan's worker only).
External404PageMap& Scan404PageMap();
void Clear404PageMap();

} // namespace quarn
