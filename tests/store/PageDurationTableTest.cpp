#include "store/PageDurationTable.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <tuple>
#include <vector>

namespace quarn {
namespace {

std::vector<std::tuple<std::int32_t, long, long, long, long>> Rows(const PageDurationTable& table) {
    std::vector<std::tuple<std::int32_t, long, long, long, long>> rows;
    for (const auto& [page, d] : table)
        rows.emplace_back(page, d.totalSeconds, d.count, d.flaggedSeconds, d.flaggedCount);
    return rows;
}

// The pages are read in id order, gaps left out, each once however often its stays were added;
// a page asked for and given no stay is still one of them, as in an ordered map.
TEST(PageDurationTable, PagesComeInIdOrderWithTheirSums) {
    PageDurationTable table;
    table[40].AddStay(30, false);
    table[3].AddStay(10, true);
    table[40].AddStay(5, true);
    table[7];
    using Row = std::tuple<std::int32_t, long, long, long, long>;
    EXPECT_EQ(Rows(table), (std::vector<Row>{{3, 10, 1, 10, 1}, {7, 0, 0, 0, 0}, {40, 35, 2, 5, 1}}));
    EXPECT_EQ(table.size(), 3u);
    EXPECT_EQ(table.Find(8), nullptr);
    EXPECT_EQ(table.Find(1000), nullptr);
    EXPECT_EQ(table.Find(-1), nullptr);
    EXPECT_THROW(table.at(8), std::out_of_range);
    EXPECT_THROW(table[-1], std::out_of_range);
    EXPECT_EQ(table.at(40).totalSeconds, 35);
}

TEST(PageDurationTable, AddSumsPageByPage) {
    PageDurationTable a, b;
    a[2].AddStay(10, false);
    b[2].AddStay(20, true);
    b[9].AddStay(4, false);
    a.Add(b);
    using Row = std::tuple<std::int32_t, long, long, long, long>;
    EXPECT_EQ(Rows(a), (std::vector<Row>{{2, 30, 2, 20, 1}, {9, 4, 1, 0, 0}}));
    a.clear();
    EXPECT_TRUE(a.empty());
    EXPECT_TRUE(Rows(a).empty());
}

} // namespace
} // namespace quarn
