// "unclosedSess" of a cumulative project: the sessions that may still be open at the end of a
// run, one line "end\tidentity\tkind\taddress" each, which the next run reads to mark the
// sessions that continue them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <unordered_map>

namespace quarn {

// identity -> end time of its open session. A missing file gives an empty map (true); false
// only when the file exists but cannot be read. Malformed lines are passed over.
bool ReadUnclosedSessions(const std::filesystem::path& file, std::unordered_map<std::string, std::int32_t>& ends);

} // namespace quarn
