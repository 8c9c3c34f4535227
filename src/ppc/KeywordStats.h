// The statistics of one search phrase as the keyword optimiser keeps them: the 26 stored
// counters (the order of KWOptimizer.db), the 48 reserved bytes and the derived ratios.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace quarn {

struct KeywordStats {
    // The stored counters, in file order.
    std::int32_t sessions = 0;
    std::int32_t aolSessions = 0;
    std::int32_t visitors = 0;
    std::int32_t organicVisitors = 0;
    std::int32_t paidVisitors = 0;
    std::int32_t organicSessions = 0;
    std::int32_t paidSessions = 0;
    std::int32_t paidHits = 0;
    std::int32_t organicHits = 0;
    std::int32_t organicConversions = 0;
    std::int32_t paidConversions = 0;
    std::int32_t organicConversions2 = 0; // a second target; never added to
    std::int32_t paidConversions2 = 0;
    std::int32_t mixedSessions = 0;
    std::int32_t pages = 0;
    std::int32_t organicSessionPages = 0;
    std::int32_t paidSessionPages = 0;
    std::int32_t organicRebounds = 0;
    std::int32_t paidRebounds = 0;
    std::int32_t organicContinuations = 0;
    std::int32_t paidContinuations = 0;
    std::int32_t organicPagesAfterEntry = 0;
    std::int32_t paidPagesAfterEntry = 0;
    std::int32_t reserved1 = 0;
    std::int32_t reserved2 = 0;
    std::int32_t reserved3 = 0;
    std::array<unsigned char, 48> reservedBytes{};

    // Derived; -1.0 when the divisor is below 1.
    double paidPagesPerHit = 0;
    double organicPagesPerHit = 0;
    double paidPagesAfterPerHit = 0;
    double organicPagesAfterPerHit = 0;
    double paidReboundRate = 0;
    double organicReboundRate = 0;
    double reboundRate = 0;
    double paidConversionRate = 0;
    double organicConversionRate = 0;
    double conversionRate = 0;
    double paidConversionsPerVisitor = 0;
    double organicConversionsPerVisitor = 0;
    double mixedSessionPercent = 0;
    double organicHitPercent = 0;

    static constexpr int kCounterCount = 26;
    // The counters in file order (index 0 = sessions).
    std::int32_t& Counter(int i);
    std::int32_t Counter(int i) const { return const_cast<KeywordStats*>(this)->Counter(i); }

    // The stored counters and the reserved bytes back to zero (the ratios stay).
    void Clear();
    // All 14 ratios from the counters.
    void ComputeAllRatios();
    // The six ratios a word's summary reads (conversion, pages, pages after, rebound, mixed,
    // organic share).
    void ComputeSummaryRatios();
    // Adds the counters that carry meaning in a sum (all but the second-target and reserved ones).
    void AddSummed(const KeywordStats& other);
};

// a + b, held at the bounds of int32 (a damaged file's counters never overflow a sum).
std::int32_t SaturatedAdd(std::int32_t a, std::int64_t b);

// numerator / divisor, or -1.0 when the divisor is below 1.
double KeywordRatio(double numerator, std::int64_t divisor);

// One scored phrase of the ranking.
struct ScoredKeyword {
    double score = 0;
    std::string phrase;
    KeywordStats stats;
};

} // namespace quarn
