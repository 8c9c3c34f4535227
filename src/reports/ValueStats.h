// The distribution of one integer value over many sessions (pages per visit, for example): its
// average and at most ten ranges of roughly equal population, each with a label and a count.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace quarn {

class ValueStats {
  public:
    // (label, population) of one range.
    using Range = std::pair<std::string, std::int32_t>;

    void AddValue(std::int32_t v);
    // sum becomes the average of n values; n == 0 gives -1 (no average).
    void ComputeAverage(std::int32_t n);
    void ResetAverage() { sum = -1.0; }
    // Rebuilds the ranges from the frequencies; nothing when there is no average (sum == -1).
    void BuildRanges();

    // Built on the first call and kept: later calls return that first result even when the
    // ranges were rebuilt since (the report's chart and its table read the same snapshot).
    const std::vector<std::string>& GetRangeLabels();
    const std::vector<float>& GetRangeCounts();

    const std::vector<Range>& Ranges() const { return ranges; }
    const std::map<std::int32_t, std::int32_t>& Frequencies() const { return frequencies; }

    std::string name;
    double sum = 0.0;       // sum of the values; after ComputeAverage the average, -1 none
    std::int32_t count = 0; // number of values added
    std::int32_t total = 0; // integer sum of the values

  private:
    std::unique_ptr<std::vector<float>> rangeCounts_;
    std::vector<std::string> rangeLabels_;
    std::map<std::int32_t, std::int32_t> frequencies;
    std::vector<Range> ranges;
};

} // namespace quarn
