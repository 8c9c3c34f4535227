#include "scan/DeferredRelease.h"

#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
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

// The freeing threads are kept for later releases, yet a release never waits for another one:
// one that can only end once a later one has run still gets its own thread.
TEST(DeferredRelease, ThreadsAreKeptAndNoReleaseWaitsForAnother) {
    std::mutex mutex;
    std::set<long> seen; // the system's thread numbers: a new thread may get an old thread's id
    for (int k = 0; k < 4; ++k) {
        ReleaseLater([&] {
            const std::lock_guard<std::mutex> lock(mutex);
            seen.insert(static_cast<long>(::syscall(SYS_gettid)));
        });
        WaitForDeferredReleases();
    }
    // One after the other: a thread kept from before takes each (the earlier tests left a few).
    EXPECT_LT(seen.size(), 4u);

    std::mutex m;
    std::condition_variable cv;
    bool secondRan = false, firstSawIt = false;
    ReleaseLater([&] {
        std::unique_lock<std::mutex> lock(m);
        // Bounded only so that a broken build fails instead of hanging.
        firstSawIt = cv.wait_for(lock, std::chrono::seconds(60), [&] { return secondRan; });
    });
    ReleaseLater([&] {
        {
            const std::lock_guard<std::mutex> lock(m);
            secondRan = true;
        }
        cv.notify_all();
    });
    WaitForDeferredReleases();
    EXPECT_TRUE(firstSawIt);
}

// At the program's end the system takes the memory back whole: a freeing under way stops between
// items, a release not begun or handed over later is never run, and nothing waits for them. Run
// in a child process, as the end holds for the rest of the process.
TEST(DeferredReleaseDeathTest, AtTheProgramsEndNothingMoreIsFreed) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::atomic<int> freed{0};
            std::mutex mutex;
            std::set<std::thread::id> seen;
            auto held = std::make_shared<std::vector<std::unique_ptr<Counted>>>();
            for (int i = 0; i < 5000; ++i)
                held->push_back(std::unique_ptr<Counted>(new Counted{&freed, &mutex, &seen}));
            // Under way when the end comes.
            ReleaseLater([held] {
                EndDeferredReleases();
                ReleaseInParallel(*held, 4);
            });
            WaitForDeferredReleases();
            bool ran = false;
            ReleaseLater([&ran] { ran = true; });
            WaitForDeferredReleases();
            std::fprintf(stderr, "freed=%d left=%zu ran=%d\n", freed.load(), held->size(), int(ran));
            std::exit(0);
        },
        testing::ExitedWithCode(0), "freed=0 left=0 ran=0");
}

} // namespace
} // namespace quarn
