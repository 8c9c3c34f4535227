// Proposed spider address ranges for listed visits, read from the robot list files the visitor
// classification writes beside the click-path store ("p_robots" groups by number,
// "p_robots2" by text).
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "clickpath/ProposedSpiderRange.h"

namespace quarn {

struct RobotListEntry {
    std::int32_t visit = 0;
    std::string address;
};

// The groups of one robot list file by key (the first line of a key wins). Parsing stops at
// each line's end; a line without "}" adds nothing.
std::map<std::string, std::vector<RobotListEntry>> ReadRobotList(const std::filesystem::path& file,
                                                                 bool numericKeys);

// The ranges of "p_robots" (all visits of a group), then of "p_robots2" (the lowest network of
// a group, the listed visits only), for the given visits, each file's ranges in first-address
// order. Entries that are no address are skipped.
std::vector<ProposedSpiderRange> ProposeSpidersFromRobotList(const std::filesystem::path& folder,
                                                             const std::vector<std::int32_t>& visits);
std::vector<ProposedSpiderRange> ProposeSpidersFromRobotList2(const std::filesystem::path& folder,
                                                              const std::vector<std::int32_t>& visits);

} // namespace quarn
