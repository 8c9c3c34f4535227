#include "scan/VisitorKeyMap.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace quarn {
namespace {

// Stands in for the visitor tables: the map only keeps their addresses.
TableVectorOfFields* TableNo(std::size_t n) {
    return reinterpret_cast<TableVectorOfFields*>(0x1000 + 16 * n);
}

// Keys of every kind the scan files under: addresses (kept in the place), a key of exactly the
// inline size, longer cookies (kept outside), the empty text.
std::string KeyNo(std::size_t n) {
    switch (n % 4) {
    case 0:
        return "10.0." + std::to_string(n / 256) + "." + std::to_string(n % 256);
    case 1:
        return "uid=" + std::to_string(1000000000000 + n); // 17 bytes
    case 2:
        return std::string(16 - std::to_string(n).size(), 'k') + std::to_string(n);
    default:
        return n == 3 ? std::string() : "session-cookie-" + std::to_string(n) + "-abcdefghijklmnop";
    }
}

TEST(VisitorKeyMap, AgreesWithAnOrderedMapThroughGrowthAndErasing) {
    VisitorKeyMap map;
    std::map<std::string, TableVectorOfFields*> model;
    // Erasing every third key after each batch leaves holes in the middle of probe runs; a key
    // behind such a hole must still be found, and re-filing an erased key must work.
    for (std::size_t round = 0; round < 3; ++round) {
        for (std::size_t n = 0; n < 2000; ++n) {
            const std::string key = KeyNo(n + round * 700);
            map.Emplace(key, TableNo(n + round * 5000));
            model.emplace(key, TableNo(n + round * 5000));
        }
        for (std::size_t n = round; n < 2600; n += 3) {
            const std::string key = KeyNo(n);
            map.Erase(key);
            model.erase(key);
        }
        map.Erase("never filed");
        ASSERT_EQ(map.Size(), model.size());
        for (std::size_t n = 0; n < 3500; ++n) {
            const std::string key = KeyNo(n);
            const auto it = model.find(key);
            EXPECT_EQ(map.Find(key), it == model.end() ? nullptr : it->second) << key << " round " << round;
        }
    }
}

TEST(VisitorKeyMap, AKeyKeepsItsFirstTableAndSimilarKeysDiffer) {
    VisitorKeyMap map;
    EXPECT_EQ(map.Find("10.0.0.1"), nullptr);
    map.Erase("10.0.0.1"); // on an empty map
    map.Emplace("10.0.0.1", TableNo(1));
    map.Emplace("10.0.0.1", TableNo(2));
    map.Emplace(std::string(16, 'a'), TableNo(3));
    map.Emplace(std::string(17, 'a'), TableNo(4));
    EXPECT_EQ(map.Find("10.0.0.1"), TableNo(1));
    EXPECT_EQ(map.Find("10.0.0.10"), nullptr);
    EXPECT_EQ(map.Find("10.0.0."), nullptr);
    EXPECT_EQ(map.Find(std::string(16, 'a')), TableNo(3));
    EXPECT_EQ(map.Find(std::string(17, 'a')), TableNo(4));
    EXPECT_EQ(map.Count(std::string(15, 'a')), 0u);
    EXPECT_EQ(map.Size(), 3u);
}

TEST(VisitorKeyMap, AMovedMapKeepsEveryKeyAndLeavesAnEmptyOneThatStillWorks) {
    VisitorKeyMap from;
    for (std::size_t n = 0; n < 300; ++n)
        from.Emplace(KeyNo(n), TableNo(n));
    VisitorKeyMap to(std::move(from));
    EXPECT_EQ(to.Size(), 300u);
    for (std::size_t n = 0; n < 300; ++n)
        EXPECT_EQ(to.Find(KeyNo(n)), TableNo(n)) << KeyNo(n);
    EXPECT_EQ(from.Size(), 0u);
    EXPECT_EQ(from.Find(KeyNo(5)), nullptr);
    from.Emplace(KeyNo(7), TableNo(9)); // a long key: kept in fresh storage
    EXPECT_EQ(from.Find(KeyNo(7)), TableNo(9));
    EXPECT_EQ(to.Find(KeyNo(7)), TableNo(7));
}

} // namespace
} // namespace quarn
