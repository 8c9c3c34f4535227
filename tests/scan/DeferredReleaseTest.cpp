#include "scan/DeferredRelease.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace quarn {
namespace {

// Counts its destructions and the threads they ran on.
struct Counted {
    std::atomic<int>* freed;
    std::mutex* mutex;
    std::set<std::thread::id>* threads;
    ~Counted() {
        ++*freed;
        const std::lock_guard<std::mutex> lock(*mutex);
        threads->insert(std::this_thread::get_id());
    }
};

TEST(DeferredRelease, EveryItemIsFreedOnceWhateverTheSlices) {
    for (const std::size_t count : {0u, 1u, 1023u, 1024u, 5000u, 10001u}) {
        for (const std::size_t threads : {1u, 3u, 4u}) {
            std::atomic<int> freed{0};
            std::mutex mutex;
            std::set<std::thread::id> seen;
            std::vector<std::unique_ptr<Counted>> items;
            for (std::size_t i = 0; i < count; ++i)
                items.push_back(std::unique_ptr<Counted>(new Counted{&freed, &mutex, &seen}));
            ReleaseInParallel(items, threads);
            EXPECT_TRUE(items.empty());
            EXPECT_EQ(freed.load(), static_cast<int>(count)) << count << " items, " << threads << " threads";
            // Small lists stay on the caller's thread; large ones use the threads asked for.
            if (count >= 5000) EXPECT_EQ(seen.size(), threads) << count << " items";
            if (count <= 1023 && count > 0) EXPECT_EQ(seen.size(), 1u) << count << " items";
        }
    }
}

TEST(DeferredRelease, WaitingReturnsOnlyOnceEverythingHandedOverIsFreed) {
    std::atomic<int> freed{0};
    std::mutex mutex;
    std::set<std::thread::id> seen;
    for (int k = 0; k < 3; ++k) {
        auto held = std::make_shared<std::vector<std::unique_ptr<Counted>>>();
        for (int i = 0; i < 2000; ++i)
            held->push_back(std::unique_ptr<Counted>(new Counted{&freed, &mutex, &seen}));
        ReleaseLater([held] { ReleaseInParallel(*held, 2); });
    }
    WaitForDeferredReleases();
    EXPECT_EQ(freed.load(), 6000);
    EXPECT_EQ(seen.count(std::this_thread::get_id()), 0u); // none on the thread that handed them over
    WaitForDeferredReleases();                             // nothing left: returns at once
}

} // namespace
} // namespace quarn
