#include "clickpath/RobotListProposals.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <set>

#include "util/ClientAddress.h"

namespace quarn {

namespace {

struct Lists {
    std::map<std::string, std::vector<RobotListEntry>> groups;
    std::map<std::int32_t, std::string> groupOfVisit;
};

Lists Load(const std::filesystem::path& file, bool numeric) {
    Lists lists;
    lists.groups = ReadRobotList(file, numeric);
    for (const auto& [key, entries] : lists.groups)
        for (const RobotListEntry& e : entries)
            lists.groupOfVisit.emplace(e.visit, key);
    return lists;
}

std::optional<std::uint32_t> Address(const std::string& text) {
    bool ok = false;
    std::string v6;
    const std::uint32_t n = ParseIpAddress(text, ok, v6);
    if (!ok || !v6.empty()) return std::nullopt;
    return n;
}

std::string Dotted(std::uint32_t n) {
    std::string out;
    FormatIpAddress(out, n, 0, nullptr);
    return out;
}

// The range over the entries (in the network when given); the walk ends at an IPv6 text.
std::optional<ProposedSpiderRange> RangeOf(const std::vector<RobotListEntry>& entries,
                                           std::optional<std::uint32_t> network) {
    std::uint32_t lowest = 0xffffffffu, highest = 0;
    bool any = false;
    std::string ipv6;
    for (const RobotListEntry& e : entries) {
        if (IsIpv6Text(e.address)) {
            ipv6 = e.address;
            break;
        }
        const auto n = Address(e.address);
        if (!n) continue;
        if (network && (*n & 0xffffff00u) != *network) continue;
        lowest = std::min(lowest, *n);
        highest = std::max(highest, *n);
        any = true;
    }
    ProposedSpiderRange r;
    if (any) {
        r.first = Dotted(lowest);
        r.last = Dotted(highest);
        r.naming = lowest != highest ? Dotted(lowest & 0xffffff00u) : r.last;
        return r;
    }
    if (ipv6.empty()) return std::nullopt;
    r.first = r.last = ipv6;
    return r;
}

std::vector<ProposedSpiderRange> Sorted(std::map<std::string, ProposedSpiderRange> byFirst) {
    std::vector<ProposedSpiderRange> out;
    for (auto& [first, r] : byFirst)
        out.push_back(std::move(r));
    return out;
}

} // namespace

std::map<std::string, std::vector<RobotListEntry>> ReadRobotList(const std::filesystem::path& file,
                                                                 bool numeric) {
    std::map<std::string, std::vector<RobotListEntry>> groups;
    std::ifstream in(file, std::ios::binary);
    std::string line;
    while (in && std::getline(in, line)) {
        if (line.size() < 2) continue;
        int state = 0;
        std::string token, key;
        RobotListEntry entry;
        std::vector<RobotListEntry> entries;
        bool closed = false;
        for (char c : line) {
            if (c == ' ' && state == 0) {
                key = numeric ? std::to_string(std::strtol(token.c_str(), nullptr, 10)) : token;
                token.clear();
                state = 1;
            } else if (c == '(') {
                token.clear();
                state = 3;
            } else if (c == ',' && state == 3) {
                entry.visit = static_cast<std::int32_t>(std::strtol(token.c_str(), nullptr, 10));
                token.clear();
                state = 4;
            } else if (c == ')' && state == 4) {
                entry.address = token;
                entries.push_back(entry);
                token.clear();
                state = 2;
            } else if (c == '{') {
                state = 2;
            } else if (c == '}') {
                closed = true;
                break;
            } else {
                token.push_back(c);
            }
        }
        if (closed && state != 0) groups.emplace(key, std::move(entries));
    }
    return groups;
}

std::vector<ProposedSpiderRange> ProposeSpidersFromRobotList(const std::filesystem::path& folder,
                                                             const std::vector<std::int32_t>& visits) {
    const Lists lists = Load(folder / "p_robots", true);
    std::map<std::string, ProposedSpiderRange> proposed;
    for (std::int32_t v : visits) {
        auto g = lists.groupOfVisit.find(v);
        if (g == lists.groupOfVisit.end()) continue;
        const auto& entries = lists.groups.at(g->second);
        auto range = RangeOf(entries, std::nullopt);
        if (!range || proposed.count(range->first)) continue;
        for (const RobotListEntry& e : entries)
            range->visits.push_back(e.visit);
        proposed.emplace(range->first, std::move(*range));
    }
    std::vector<ProposedSpiderRange> out = Sorted(std::move(proposed));
    for (ProposedSpiderRange& r : ProposeSpidersFromRobotList2(folder, visits))
        out.push_back(std::move(r));
    return out;
}

std::vector<ProposedSpiderRange> ProposeSpidersFromRobotList2(const std::filesystem::path& folder,
                                                              const std::vector<std::int32_t>& visits) {
    const Lists lists = Load(folder / "p_robots2", false);
    std::map<std::string, ProposedSpiderRange> proposed;
    for (std::int32_t v : visits) {
        auto g = lists.groupOfVisit.find(v);
        if (g == lists.groupOfVisit.end()) continue;
        const auto& entries = lists.groups.at(g->second);
        std::set<std::uint32_t> networks;
        for (const RobotListEntry& e : entries) {
            if (IsIpv6Text(e.address)) break;
            if (auto n = Address(e.address)) networks.insert(*n & 0xffffff00u);
        }
        if (networks.empty()) continue;
        auto range = RangeOf(entries, *networks.begin());
        if (!range) continue;
        auto [it, added] = proposed.emplace(range->first, std::move(*range));
        it->second.visits.push_back(v);
    }
    return Sorted(std::move(proposed));
}

} // namespace quarn
