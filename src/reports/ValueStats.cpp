#include "reports/ValueStats.h"

namespace quarn {

void ValueStats::AddValue(std::int32_t v) {
    total += v;
    ++count;
    ++frequencies[v];
    sum += v;
}

void ValueStats::ComputeAverage(std::int32_t n) { sum = n != 0 ? sum / n : -1.0; }

void ValueStats::BuildRanges() {
    if (sum == -1.0) return;
    // A second call starts over instead of appending a second copy of every range.
    ranges.clear();
    std::int32_t step = count / 10;
    int left = 9;
    std::int32_t passed = 0;
    bool open = false;
    std::int32_t first = 0;
    std::int32_t population = 0;
    for (const auto& [value, times] : frequencies) {
        if (!open) {
            open = true;
            first = value;
            population = 0;
        }
        population += times;
        passed += times;
        if (population < step) continue;
        if (left != 0) step = (count - passed) / left;
        std::string label =
            value == first ? std::to_string(first) : std::to_string(first) + "-" + std::to_string(value);
        ranges.emplace_back(std::move(label), population);
        open = false;
        if (--left < 0) break;
    }
}

const std::vector<std::string>& ValueStats::GetRangeLabels() {
    if (rangeLabels_.empty())
        for (const auto& r : ranges)
            rangeLabels_.push_back(r.first);
    return rangeLabels_;
}

const std::vector<float>& ValueStats::GetRangeCounts() {
    if (!rangeCounts_) {
        rangeCounts_ = std::make_unique<std::vector<float>>();
        for (const auto& r : ranges)
            rangeCounts_->push_back(static_cast<float>(r.second));
    }
    return *rangeCounts_;
}

} // namespace quarn
