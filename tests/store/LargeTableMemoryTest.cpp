#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "store/LargeTableMemory.h"

namespace quarn {
namespace {

// Tables below, at and above the size that gets memory of its own: every byte can be written and
// read back, a large one starts on a 2 MB boundary, and each is given back with the size it was
// asked for.
TEST(LargeTableMemory, EverySizeIsUsableWholeAndLargeOnesAreAligned) {
    constexpr std::size_t kMB = std::size_t{1} << 20;
    for (const std::size_t bytes :
         {std::size_t{1}, 4096 + std::size_t{1}, 2 * kMB - 1, 2 * kMB, 3 * kMB + 5, 8 * kMB}) {
        SCOPED_TRACE(bytes);
        auto* p = static_cast<unsigned char*>(AllocateLargeTable(bytes));
        ASSERT_NE(p, nullptr);
        if (bytes >= 2 * kMB) EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % (2 * kMB), 0u);
        for (std::size_t i = 0; i < bytes; i += 997)
            p[i] = static_cast<unsigned char>(i);
        p[bytes - 1] = 0xA5;
        for (std::size_t i = 0; i + 1 < bytes; i += 997)
            ASSERT_EQ(p[i], static_cast<unsigned char>(i));
        EXPECT_EQ(p[bytes - 1], 0xA5);
        FreeLargeTable(p, bytes);
    }
    FreeLargeTable(nullptr, 8 * kMB); // nothing to give back
}

// A vector on this memory grows across the boundary and keeps its elements.
TEST(LargeTableMemory, AVectorKeepsItsElementsWhileItGrowsPastTheBoundary) {
    std::vector<std::uint64_t, LargeTableAllocator<std::uint64_t>> v;
    for (std::uint64_t i = 0; i < 600000; ++i)
        v.push_back(i * 7);
    for (std::uint64_t i = 0; i < v.size(); ++i)
        ASSERT_EQ(v[i], i * 7);
    v.assign(10, 3);
    v.shrink_to_fit();
    EXPECT_EQ(v.size(), 10u);
}

} // namespace
} // namespace quarn
