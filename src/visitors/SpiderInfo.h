// The tally of one spider over a scan: what the spiders report reads.
#pragma once

#include <cstdint>
#include <set>
#include <string>

namespace quarn {

struct SpiderInfo {
    std::string name;
    std::int32_t hits = 0;
    std::int32_t sessions = 0;
    double kiloBytes = 0;
    std::set<std::int32_t> sessionNumbers; // the sessions' entry indexes, ascending
};

} // namespace quarn
