// One spider the visitor list proposes from its possible extra spiders, handed to the bulk
// spider addition.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quarn {

// first and last: the range's lowest and highest address (dotted quad) or one IPv6 text twice;
// naming: first with its last byte 0 when the range holds several addresses, else last, empty
// for IPv6; visits: the click-path visit numbers the range covers.
struct ProposedSpiderRange {
    std::string first;
    std::string last;
    std::string naming;
    std::vector<std::int32_t> visits;
    bool operator==(const ProposedSpiderRange&) const = default;
};

} // namespace quarn
