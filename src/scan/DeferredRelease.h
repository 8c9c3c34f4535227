// What a finished pass no longer needs is freed on threads of their own while the run goes on
// (freeing a million lines' sessions takes a good part of a second). Whatever starts a new pass
// waits for the freeing first, so the memory is back before anything needs it; the program's
// end waits only for a freeing already under way, and that stops between items: the system takes
// the whole memory back at once.
#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace quarn {

// Runs release on a freeing thread of its own, kept for later releases (in place when no thread
// can be started).
void ReleaseLater(std::function<void()> release);
// Waits until everything handed to ReleaseLater is freed.
void WaitForDeferredReleases();
// The program ends (the end of static objects calls it): from now on nothing more is freed and
// no freeing thread hands pages back; what is still held is kept, never touched again, till the
// system takes the memory back.
void EndDeferredReleases();
bool DeferredReleasesEnded() noexcept;
void LeaveToTheSystem(std::shared_ptr<void> held);

// Empties items, freeing its elements on up to `threads` threads (slices in order).
template <typename T> void ReleaseInParallel(std::vector<T>& items, std::size_t threads) {
    const std::size_t n = items.size();
    threads = std::max<std::size_t>(1, std::min(threads, n / 1024 + 1));
    std::vector<std::thread> helpers;
    const std::size_t slice = (n + threads - 1) / threads;
    auto freeSlice = [&items](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) {
            if ((i - from) % 128 == 0 && DeferredReleasesEnded()) return;
            T().swap(items[i]);
        }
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
    if (DeferredReleasesEnded()) LeaveToTheSystem(std::make_shared<std::vector<T>>(std::move(items)));
    items.clear();
}

} // namespace quarn
