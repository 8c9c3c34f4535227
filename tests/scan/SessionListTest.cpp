#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "scan/SessionList.h"
#include "scan/SessionRecords.h"

namespace quarn::test {
namespace {

std::vector<std::int32_t> Times(const SessionList<SessionHitRecord>& list) {
    std::vector<std::int32_t> times;
    for (const SessionHitRecord& h : list)
        times.push_back(h.time);
    return times;
}

// Lists of every length that matters (none, below and at the first room, and one larger than a
// shared block's share, which gets a block of its own) keep their records through settling,
// growing again and settling once more, beside one another in one arena.
TEST(SessionList, SettledListsKeepTheirRecordsWhetherTheyGrowAgainOrNot) {
    SessionListArena arena;
    const std::size_t lengths[] = {0, 1, 3, 4, 5, 37, 20000};
    std::vector<SessionList<SessionHitRecord>> lists(std::size(lengths));
    std::vector<std::vector<std::int32_t>> expected(std::size(lengths));
    for (std::size_t k = 0; k < lists.size(); ++k)
        for (std::size_t i = 0; i < lengths[k]; ++i) {
            const auto time = static_cast<std::int32_t>(k * 100000 + i);
            lists[k].push_back(SessionHitRecord{.time = time});
            expected[k].push_back(time);
        }
    for (auto& list : lists)
        list.Settle(arena);
    for (std::size_t k = 0; k < lists.size(); ++k) {
        EXPECT_EQ(Times(lists[k]), expected[k]) << lengths[k];
        EXPECT_EQ(lists[k].capacity(), lists[k].size()) << lengths[k];
    }
    // Emptied and refilled within its room, a settled list stays where it was (page views are
    // rebuilt so); one that grows moves out and keeps what it held.
    SessionList<SessionHitRecord>& refilled = lists[5];
    const SessionHitRecord* place = refilled.data();
    refilled.clear();
    for (std::int32_t t : expected[5])
        refilled.push_back(SessionHitRecord{.time = t});
    EXPECT_EQ(refilled.data(), place);
    EXPECT_EQ(Times(refilled), expected[5]);
    for (std::size_t k = 0; k < lists.size(); ++k) {
        lists[k].push_back(SessionHitRecord{.time = -7});
        expected[k].push_back(-7);
        lists[k].Settle(arena);
        lists[k].Settle(arena);
    }
    for (std::size_t k = 0; k < lists.size(); ++k) {
        EXPECT_EQ(Times(lists[k]), expected[k]) << lengths[k];
        const SessionList<SessionHitRecord> copy = lists[k];
        EXPECT_EQ(Times(copy), expected[k]) << lengths[k];
    }
    EXPECT_THROW(lists[0].at(lists[0].size()), std::out_of_range);
}

// Room of any length is whole (written to its last byte) and leaves the next one aligned; the last
// room taken grows where it is by any length, also one that leaves a word part-used.
TEST(SessionListArena, RoomOfAnyLengthIsWholeAndKeepsTheNextAligned) {
    SessionListArena arena;
    for (const std::size_t bytes : {1u, 5u, 12u, 8u, 65537u, 70001u, 3u}) {
        auto* at = static_cast<unsigned char*>(arena.Take(bytes));
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(at) % 8, 0u) << bytes;
        std::memset(at, 0xAB, bytes);
    }
    auto* run = static_cast<unsigned char*>(arena.Take(12));
    std::memset(run, 1, 12);
    ASSERT_TRUE(arena.Extend(run, 12, 3));
    ASSERT_TRUE(arena.Extend(run, 15, 10));
    std::memset(run, 2, 25);
    auto* next = static_cast<unsigned char*>(arena.Take(1));
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(next) % 8, 0u);
    EXPECT_GE(next, run + 25);
    EXPECT_FALSE(arena.Extend(run, 25, 1)); // no longer the last room taken
}

} // namespace
} // namespace quarn::test
