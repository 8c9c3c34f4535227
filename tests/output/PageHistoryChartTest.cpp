#include "output/PageHistoryChart.h"

#include <gtest/gtest.h>

#include <ctime>

#include "store/Calendar.h"

namespace quarn {
namespace {

std::int32_t FirstOfJanuary2008() {
    std::tm date{};
    date.tm_year = 108;
    date.tm_mday = 1;
    return DateToSeconds(date);
}
const std::int32_t kDay0 = FirstOfJanuary2008();

PageDayCounts Day(std::int32_t count, std::map<std::int32_t, std::int32_t> keys) { return {count, std::move(keys)}; }

TEST(PageHistoryChart, DaysReferrersAndTargets) {
    const PageDayMap inbound = {
        {kDay0, Day(10, {{1, 4}, {2, 3}, {3, 1}, {4, 1}, {5, 1}})},
        {kDay0 + 3 * kSecondsPerDay + 600, Day(10, {{2, 6}, {6, 2}, {1, 2}})}, // three days later, not at midnight
    };
    const PageDayMap outbound = {{kDay0 + kSecondsPerDay, Day(0, {{9, 5}})}};
    const PageHistoryChart chart = MakePageHistoryChart(inbound, outbound, "/index.html", [](std::int32_t key) {
        return "page" + std::to_string(key);
    });
    ASSERT_TRUE(chart.drawable);
    EXPECT_EQ(chart.pointCount, 4);
    EXPECT_EQ(chart.startYear, 2008);
    EXPECT_EQ(chart.startMonth, 1);
    EXPECT_EQ(chart.startDay, 1);
    ASSERT_EQ(chart.inbound.size(), 1u + kPageHistoryReferrers);
    EXPECT_EQ(chart.inbound[0], (std::vector<double>{10, 0, 0, 10}));
    EXPECT_EQ(chart.inbound[1], (std::vector<double>{3, 0, 0, 6})); // key 2: 9 clicks, the strongest
    EXPECT_EQ(chart.inboundNames[0], "Inbound clicks (100.00 %)");
    EXPECT_EQ(chart.inboundNames[1], "page2 (45.00 %)");
    EXPECT_EQ(chart.inboundNames[2], "page1 (30.00 %)");
    ASSERT_EQ(chart.outbound.size(), 1u);
    EXPECT_EQ(chart.outbound[0], (std::vector<double>{0, 5, 0, 0}));
    EXPECT_EQ(chart.outboundTitle, "Outbound clicks from /index.html");
    EXPECT_EQ(chart.inboundSecondLine, "with its 5 most important referrers");
    EXPECT_EQ(chart.outboundSecondLine, "(total may be greater than 100%, see help)");

    EXPECT_FALSE(MakePageHistoryChart({}, outbound, "/index.html", nullptr).drawable);
}

} // namespace
} // namespace quarn
