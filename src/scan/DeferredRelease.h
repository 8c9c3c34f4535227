// What a finished pass no longer needs is freed on threads of their own while the run goes on
// (freeing a million lines' sessions takes a good part of a second). Whatever starts a new pass
// waits for the freeing first, so the memory is back before anything needs it; the program's
// end waits for it too.
#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <thread>
#include <vector>

namespace quarn {

// Runs release on a freeing thread of its own, kept for later releases (in place when no thread
// can be started).
void ReleaseLater(std::function<void()> release);
// Waits until everything handed to ReleaseLater is freed.
void WaitForDeferredReleases();

// Empties items, freeing its elements on up to `threads` threads (slices in order).
template <typename T> void ReleaseInParallel(std::vector<T>& items, std::size_t threads) {
    const std::size_t n = items.size();
    threads = std::max<std::size_t>(1, std::min(threads, n / 1024 + 1));
    std::vector<std::thread> helpers;
    const std::size_t slice = (n + threads - 1) / threads;
    auto freeSlice = [&items](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i)
            T().swap(items[i]);
    };
    std::size_t from = slice;
    for (std::size_t t = 1; t < threads && from < n; ++t, from += slice) {
        try {
            helpers.emplace_back(freeSlice, from, std::min(n, from + slice));
        } catch (...) {
            break; // no thread: the rest is freed here
        }
    }
    freeSlice(0, std::min(n, slice));
    for (std::thread& h : helpers)
        h.join();
    freeSlice(std::min(n, slice + helpers.size() * slice), n);
    items.clear();
}

} // namespace quarn
