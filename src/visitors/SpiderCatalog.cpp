#include "visitors/SpiderCatalog.h"

#include <array>

#include "util/ClientAddress.h"
#include "visitors/AddressRangeTable.h"

namespace quarn {

namespace {

bool Contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

// The IPv4 number of a client address: a strict dotted address, or one carried by an IPv6 form
// (mapped, Teredo, 6to4).
bool Ipv4Of(std::string_view address, std::uint32_t& number) {
    if (address.find(':') == std::string_view::npos) {
        return ParseDottedIpv4(address, number);
    }
    std::string ipv4;
    return ExtractIpv4FromIpv6(address, ipv4) && ParseDottedIpv4(ipv4, number);
}

// -1, 0 or 1 as a compares with the bound over the groups the bound names; wildcard groups of
// the bound take no part.
int CompareGroups(const std::uint16_t (&a)[8], const std::array<std::uint16_t, 8>& bound,
                  const std::array<std::uint8_t, 8>& wild) {
    for (std::size_t g = 0; g < 8; ++g) {
        if (wild[g] || a[g] == bound[g]) {
            continue;
        }
        return a[g] < bound[g] ? -1 : 1;
    }
    return 0;
}

} // namespace

SpiderCatalog::SpiderCatalog(bool& robotsTxtRequested, const SpiderCollections& spiders)
    : robotsTxtRequested_(robotsTxtRequested), patterns_(spiders.patterns), ipv4Tree_(spiders.ipv4Tree),
      ipv4Ranges_(spiders.ipv4Ranges), ipv6Ranges_(spiders.ipv6Ranges) {}

bool SpiderCatalog::IsSpiderUserAgent(std::string_view agent) {
    lastSpiderName_.clear();
    if (Contains(agent, "bot")) {
        return true;
    }
    if (Contains(agent, "Slurp")) {
        lastSpiderName_ = "Inktomi";
        return true;
    }
    return Contains(agent, "Bot") || Contains(agent, "BOT") || Contains(agent, "pider") ||
           Contains(agent, "rawl");
}

bool SpiderCatalog::CheckSpiderHit(std::string_view, std::string_view agent, std::string_view url, int,
                                   bool& robotsRequest) {
    if (agent.size() > 1 && IsSpiderUserAgent(agent)) {
        return true;
    }
    if (url == kRobotsTxtUrl) {
        robotsTxtRequested_ = true;
        robotsRequest = true;
    }
    return false;
}

std::string SpiderCatalog::FindSpiderName(std::string_view agent, std::string_view) const {
    for (const auto& [pattern, name] : patterns_) {
        // An empty pattern would name every agent; the loader never keeps one.
        if (!pattern.empty() && Contains(agent, pattern)) {
            return name;
        }
    }
    return kOtherSpiders;
}

bool SpiderCatalog::MatchSpiderName(std::string& name, std::string_view agent,
                                    std::string_view address) const {
    std::string found = FindSpiderName(agent, address);
    if (found == kOtherSpiders) {
        return false;
    }
    name = std::move(found);
    return true;
}

bool SpiderCatalog::HasAddressFilters() const {
    return !ipv4Tree_.empty() || !ipv4Ranges_.empty() || !ipv6Ranges_.empty();
}

bool SpiderCatalog::FindIpv4(std::uint32_t address, std::string& name) const {
    const std::string octets[4] = {std::to_string(address >> 24), std::to_string((address >> 16) & 0xFF),
                                   std::to_string((address >> 8) & 0xFF), std::to_string(address & 0xFF)};
    const int values[4] = {static_cast<int>(address >> 24), static_cast<int>((address >> 16) & 0xFF),
                           static_cast<int>((address >> 8) & 0xFF), static_cast<int>(address & 0xFF)};
    auto top = ipv4Tree_.find(octets[0]);
    if (top != ipv4Tree_.end()) {
        // A node describes the octet after its own. A node with a range decides by that octet;
        // a named node without a range is a whole prefix ("66.249.*", or all four octets of a
        // single address), which a deeper match overrides.
        const SpiderRangeNode* prefix = nullptr;
        const SpiderRangeNode* node = &top->second;
        for (int depth = 1;; ++depth) {
            if (node->lowest != -1) {
                if (depth < 4 && values[depth] >= node->lowest && values[depth] <= node->highest) {
                    name = node->name;
                    return true;
                }
            } else if (!node->name.empty()) {
                prefix = node;
            }
            if (depth == 4) {
                break;
            }
            auto child = node->children.find(octets[depth]);
            if (child == node->children.end()) {
                break;
            }
            node = &child->second;
        }
        if (prefix != nullptr) {
            name = prefix->name;
            return true;
        }
    }
    for (const Ipv4SpiderRange& r : ipv4Ranges_) {
        if (address >= r.low && address <= r.high) {
            name = r.name;
            return true;
        }
    }
    return false;
}

bool SpiderCatalog::FindIpv6(std::string_view address, std::string& name) const {
    if (ipv6Ranges_.empty()) {
        return false;
    }
    std::uint16_t groups[8] = {};
    ParseIpv6Address(address, groups);
    for (const Ipv6SpiderRange& r : ipv6Ranges_) {
        if (CompareGroups(groups, r.range.low, r.range.lowWild) >= 0 &&
            CompareGroups(groups, r.range.high, r.range.highWild) <= 0) {
            name = r.name;
            return true;
        }
    }
    return false;
}

bool SpiderCatalog::IsSpiderAddress(std::string_view clientAddress, std::string& name) const {
    if (clientAddress.find(':') != std::string_view::npos && FindIpv6(clientAddress, name)) {
        return true;
    }
    std::uint32_t number = 0;
    return Ipv4Of(clientAddress, number) && FindIpv4(number, name);
}

void SpiderCatalog::AddSpiderHit(std::string_view name, std::string_view fallback, double kiloBytes,
                                 std::int32_t hits, std::int32_t sessionNumber) {
    if (name.empty()) {
        return;
    }
    const std::string key(name == kOtherSpiders ? fallback : name);
    auto it = tallies_.find(key);
    if (it == tallies_.end()) {
        it = tallies_.emplace(key, SpiderInfo{}).first;
        it->second.name = key;
    }
    SpiderInfo& info = it->second;
    info.hits += hits;
    info.kiloBytes += kiloBytes;
    ++info.sessions;
    info.sessionNumbers.insert(sessionNumber);
}

} // namespace quarn
