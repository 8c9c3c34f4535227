// The pages the sessions of a robot-session row asked for, read back from the click-path
// store, one record per hit on a known page, in session order and hit order.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace quarn {

struct SpiderPageRecord {
    std::string page;         // the page text, "?" and the query text when the hit had one
    std::int32_t timeIn = -1; // calendar seconds; -1 no time
};

// Reloads the page table from the click-path store and reads the hits of every session (a
// session without hits adds nothing; a hit on a page missing from the table is not listed).
// nullopt when the store cannot be opened or a select fails.
std::optional<std::vector<SpiderPageRecord>> CollectSessionPages(const std::filesystem::path& clickPathStore,
                                                                 const std::vector<std::int32_t>& sessionIds);

// "%d/%02d/%02d %02d:%02d:%02d" of a calendar time; "?" for -1.
std::string SpiderTimeText(std::int32_t timeIn);

} // namespace quarn
