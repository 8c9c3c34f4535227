#include "ppc/KeywordStats.h"

#include <cstdint>

namespace quarn {

namespace {

using Member = std::int32_t KeywordStats::*;
constexpr Member kOrder[KeywordStats::kCounterCount] = {
    &KeywordStats::sessions,
    &KeywordStats::aolSessions,
    &KeywordStats::visitors,
    &KeywordStats::organicVisitors,
    &KeywordStats::paidVisitors,
    &KeywordStats::organicSessions,
    &KeywordStats::paidSessions,
    &KeywordStats::paidHits,
    &KeywordStats::organicHits,
    &KeywordStats::organicConversions,
    &KeywordStats::paidConversions,
    &KeywordStats::organicConversions2,
    &KeywordStats::paidConversions2,
    &KeywordStats::mixedSessions,
    &KeywordStats::pages,
    &KeywordStats::organicSessionPages,
    &KeywordStats::paidSessionPages,
    &KeywordStats::organicRebounds,
    &KeywordStats::paidRebounds,
    &KeywordStats::organicContinuations,
    &KeywordStats::paidContinuations,
    &KeywordStats::organicPagesAfterEntry,
    &KeywordStats::paidPagesAfterEntry,
    &KeywordStats::reserved1,
    &KeywordStats::reserved2,
    &KeywordStats::reserved3,
};

// The counters a sum leaves out: they carry no meaning over several phrases.
bool SummedCounter(Member m) {
    return m != &KeywordStats::organicConversions2 && m != &KeywordStats::paidConversions2 &&
           m != &KeywordStats::reserved1 && m != &KeywordStats::reserved2 && m != &KeywordStats::reserved3;
}

} // namespace

std::int32_t SaturatedAdd(std::int32_t a, std::int64_t b) {
    const std::int64_t sum = std::int64_t{a} + b;
    if (sum > INT32_MAX) return INT32_MAX;
    if (sum < INT32_MIN) return INT32_MIN;
    return static_cast<std::int32_t>(sum);
}

std::int32_t& KeywordStats::Counter(int i) { return this->*kOrder[i]; }

void KeywordStats::Clear() {
    for (Member m : kOrder) this->*m = 0;
    reservedBytes.fill(0);
}

double KeywordRatio(double numerator, std::int64_t divisor) {
    return divisor < 1 ? -1.0 : numerator / static_cast<double>(divisor);
}

void KeywordStats::ComputeSummaryRatios() {
    const std::int64_t hits = std::int64_t{paidHits} + organicHits;
    paidConversionRate = KeywordRatio(paidConversions, paidHits);
    paidPagesPerHit = KeywordRatio(paidSessionPages, paidHits);
    paidPagesAfterPerHit = KeywordRatio(paidPagesAfterEntry, paidHits);
    paidReboundRate = KeywordRatio(paidRebounds, paidHits);
    mixedSessionPercent = KeywordRatio(mixedSessions * 100.0, sessions);
    organicHitPercent = KeywordRatio(organicHits * 100.0, hits);
}

void KeywordStats::ComputeAllRatios() {
    ComputeSummaryRatios();
    const std::int64_t hits = std::int64_t{paidHits} + organicHits;
    organicPagesPerHit = KeywordRatio(organicSessionPages, organicHits);
    organicPagesAfterPerHit = KeywordRatio(organicPagesAfterEntry, organicHits);
    organicReboundRate = KeywordRatio(organicRebounds, organicHits);
    reboundRate = KeywordRatio(static_cast<double>(organicRebounds) + paidRebounds, hits);
    organicConversionRate = KeywordRatio(organicConversions, organicHits);
    conversionRate = KeywordRatio(static_cast<double>(organicConversions) + paidConversions, hits);
    paidConversionsPerVisitor = KeywordRatio(paidConversions, paidVisitors);
    organicConversionsPerVisitor = KeywordRatio(organicConversions, organicVisitors);
}

void KeywordStats::AddSummed(const KeywordStats& other) {
    for (Member m : kOrder)
        if (SummedCounter(m)) this->*m = SaturatedAdd(this->*m, other.*m);
}

} // namespace quarn
