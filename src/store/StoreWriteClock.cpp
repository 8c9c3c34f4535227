#include "store/StoreWriteClock.h"

#include <atomic>

namespace quarn {

namespace {

std::atomic<std::int64_t> g_writeNs{0};
thread_local int t_depth = 0;

} // namespace

std::int64_t StoreWriteNanoseconds() { return g_writeNs.load(std::memory_order_relaxed); }

StoreWriteTimer::StoreWriteTimer() : outermost_(t_depth++ == 0) {
    if (outermost_) start_ = std::chrono::steady_clock::now();
}

StoreWriteTimer::~StoreWriteTimer() {
    --t_depth;
    if (!outermost_) return;
    const auto ns =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start_);
    g_writeNs.fetch_add(ns.count(), std::memory_order_relaxed);
}

} // namespace quarn
