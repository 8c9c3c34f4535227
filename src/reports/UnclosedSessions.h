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
// only when the file exists but cannot be read. Malformed lines (no time, a time beyond 32 bits,
// no identity) are passed over; an identity repeated keeps its latest end. The identity and the
// address are written escaped by the rule of reports/WorkFileText.h (EscapeFieldText with the
// tab), so a tab or a line break in them does not cut the line.
bool ReadUnclosedSessions(const std::filesystem::path& file,
                          std::unordered_map<std::string, std::int32_t>& ends);

} // namespace quarn
