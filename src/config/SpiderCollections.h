// The spider definitions of the program-wide settings in memory: the user-agent pattern map,
// the IPv4 range tree, whole-address IPv4 ranges, IPv6 ranges and the user-added spiders.
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <vector>

#include "config/AddressTemplates.h"

namespace quarn {

// One spider that the user added, as the spiders page shows and edits it.
struct SpiderDefinition {
    std::string name;
    std::string pattern;   // user-agent text; empty or "NULL" for an address spider
    std::string rangeText; // ip1 + " - " + ip2
    int32_t added = 0;     // set by the page for a definition not yet saved
    std::string ip1;
    std::string ip2;
};

// A node of the IPv4 range tree: it describes the octet that follows its own. lowest is -1
// when the node holds no range.
struct SpiderRangeNode {
    int32_t lowest = -1;
    int32_t highest = 0;
    std::string name;
    std::map<std::string, SpiderRangeNode> children; // keyed by the next octet's text
};
using SpiderRangeTree = std::map<std::string, SpiderRangeNode>; // keyed by the first octet

// A range whose bounds differ in the first octet: it covers every address from low to high
// (host order, 10.0.0.0 = 0x0A000000). The tree cannot hold these.
struct Ipv4SpiderRange {
    uint32_t low = 0;
    uint32_t high = 0;
    std::string name;
};

struct Ipv6SpiderRange {
    Ipv6Range range;
    std::string name;
};

struct SpiderCollections {
    std::map<std::string, std::string> patterns; // pattern -> spider name; first row wins
    SpiderRangeTree ipv4Tree;
    std::vector<Ipv4SpiderRange> ipv4Ranges; // ranges across a first octet
    std::vector<Ipv6SpiderRange> ipv6Ranges;
    std::list<SpiderDefinition> userSpiders;

    void Clear() {
        patterns.clear();
        ipv4Tree.clear();
        ipv4Ranges.clear();
        ipv6Ranges.clear();
        userSpiders.clear();
    }
};

} // namespace quarn
