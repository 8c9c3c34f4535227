#include "reports/ValueStats.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace quarn {
namespace {

struct Run {
    std::int32_t value;
    std::int32_t times;
};

struct DistributionCase {
    const char* name;
    std::vector<Run> values;
    double average; // after ComputeAverage(count)
    std::vector<ValueStats::Range> ranges;
};

void PrintTo(const DistributionCase& c, std::ostream* os) { *os << c.name; }

std::vector<Run> Ascending(std::int32_t from, std::int32_t to) {
    std::vector<Run> runs;
    for (std::int32_t v = from; v <= to; ++v)
        runs.push_back({v, 1});
    return runs;
}

std::vector<DistributionCase> Distributions() {
    return {
        {"empty", {}, -1.0, {}},
        {"one value", {{7, 1}}, 7.0, {{"7", 1}}},
        {"all equal", {{3, 100}}, 3.0, {{"3", 100}}},
        // Fewer than ten values: the step is 0, every distinct value is its own range.
        {"few distinct", {{2, 1}, {5, 2}, {9, 1}}, 5.25, {{"2", 1}, {"5", 2}, {"9", 1}}},
        {"one to a hundred",
         Ascending(1, 100),
         50.5,
         {{"1-10", 10},
          {"11-20", 10},
          {"21-30", 10},
          {"31-40", 10},
          {"41-50", 10},
          {"51-60", 10},
          {"61-70", 10},
          {"71-80", 10},
          {"81-90", 10},
          {"91-100", 10}}},
        // Most sessions at one value: the step shrinks to what is left over the ranges left,
        // the tail is split one value a range and the last range takes the rest.
        {"skewed",
         [] {
             std::vector<Run> runs{{1, 90}};
             for (const Run& r : Ascending(2, 11))
                 runs.push_back(r);
             return runs;
         }(),
         (90.0 + 65.0) / 100.0,
         {{"1", 90},
          {"2", 1},
          {"3", 1},
          {"4", 1},
          {"5", 1},
          {"6", 1},
          {"7", 1},
          {"8", 1},
          {"9", 1},
          {"10-11", 2}}},
        // Fifteen values: single ranges first, then pairs once the step rises to 2.
        {"step rises",
         Ascending(1, 15),
         8.0,
         {{"1", 1},
          {"2", 1},
          {"3", 1},
          {"4", 1},
          {"5", 1},
          {"6-7", 2},
          {"8-9", 2},
          {"10-11", 2},
          {"12-13", 2},
          {"14-15", 2}}},
    };
}

class ValueStatsDistribution : public ::testing::TestWithParam<DistributionCase> {};

TEST_P(ValueStatsDistribution, AverageRangesLabelsAndCounts) {
    const DistributionCase& c = GetParam();
    ValueStats stats;
    std::int32_t total = 0;
    std::int32_t count = 0;
    // Values are added in a shuffled order: the ranges follow the values, not the additions.
    for (auto it = c.values.rbegin(); it != c.values.rend(); ++it)
        for (std::int32_t i = 0; i < it->times; ++i) {
            stats.AddValue(it->value);
            total += it->value;
            ++count;
        }
    EXPECT_EQ(stats.count, count);
    EXPECT_EQ(stats.total, total);
    EXPECT_EQ(stats.Frequencies().size(), c.values.size());

    stats.ComputeAverage(stats.count);
    EXPECT_DOUBLE_EQ(stats.sum, c.average);
    stats.BuildRanges();
    EXPECT_EQ(stats.Ranges(), c.ranges);

    std::vector<std::string> labels;
    std::vector<float> counts;
    for (const auto& r : c.ranges) {
        labels.push_back(r.first);
        counts.push_back(static_cast<float>(r.second));
    }
    EXPECT_EQ(stats.GetRangeLabels(), labels);
    EXPECT_EQ(stats.GetRangeCounts(), counts);
}

INSTANTIATE_TEST_SUITE_P(Table, ValueStatsDistribution, ::testing::ValuesIn(Distributions()),
                         [](const auto& info) {
                             std::string n = info.param.name;
                             for (char& ch : n)
                                 if (ch == ' ') ch = '_';
                             return n;
                         });

TEST(ValueStats, NoAverageBuildsNoRanges) {
    ValueStats stats;
    for (std::int32_t v : {1, 2, 3})
        stats.AddValue(v);
    stats.ResetAverage();
    stats.BuildRanges();
    EXPECT_TRUE(stats.Ranges().empty());
    stats.ComputeAverage(0);
    EXPECT_EQ(stats.sum, -1.0);
    stats.BuildRanges();
    EXPECT_TRUE(stats.Ranges().empty());
}

TEST(ValueStats, GettersKeepTheirFirstResultAndRebuildDoesNotDuplicate) {
    ValueStats stats;
    stats.AddValue(4);
    stats.BuildRanges();
    const std::vector<std::string> firstLabels = stats.GetRangeLabels();
    const std::vector<float> firstCounts = stats.GetRangeCounts();

    stats.AddValue(8);
    stats.BuildRanges();
    const std::vector<ValueStats::Range> rebuilt{{"4", 1}, {"8", 1}};
    EXPECT_EQ(stats.Ranges(), rebuilt);
    EXPECT_EQ(stats.GetRangeLabels(), firstLabels);
    EXPECT_EQ(stats.GetRangeCounts(), firstCounts);
}

} // namespace
} // namespace quarn
