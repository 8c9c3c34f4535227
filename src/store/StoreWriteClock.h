// The time spent writing to stores (tables made, records inserted or updated, indexes built),
// summed over every thread that writes, so that a benchmark can show it apart from the work that
// produced the records. A write that calls another write is counted once. A write handed to the
// store's writer thread counts until it is handed over, and a wait for that thread counts; the
// writer's own time is storewriter::WriterNanoseconds (store/StoreWriter.h).
#pragma once

#include <chrono>
#include <cstdint>

namespace quarn {

// Nanoseconds spent in store writes since the process began.
std::int64_t StoreWriteNanoseconds();

class StoreWriteTimer {
  public:
    StoreWriteTimer();
    ~StoreWriteTimer();
    StoreWriteTimer(const StoreWriteTimer&) = delete;
    StoreWriteTimer& operator=(const StoreWriteTimer&) = delete;

  private:
    std::chrono::steady_clock::time_point start_;
    bool outermost_;
};

} // namespace quarn
