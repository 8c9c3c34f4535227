// Work cut into stretches of about equal weight: every item in exactly one stretch, in order, and
// every stretch run once whatever thread it gets.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <stdexcept>
#include <string>
#include <vector>

#include "reports/AheadTasks.h"

namespace quarn {
namespace {

TEST(Stretches, EndsCutTheItemsByWeightAndCoverThemAll) {
    struct Case {
        const char* name;
        std::vector<std::size_t> weights;
        int stretches;
        std::vector<std::size_t> ends;
    };
    const std::vector<Case> cases = {
        {"no items", {}, 4, {0}},
        {"one stretch", {3, 1, 4}, 1, {3}},
        {"no thread asked for", {3, 1, 4}, 0, {3}},
        {"equal weights", {1, 1, 1, 1}, 2, {2, 4}},
        {"one heavy item first", {100, 1, 1, 1}, 2, {1, 4}},
        {"more stretches than items", {5, 5}, 4, {1, 2}},
        {"weightless items", {0, 0, 0}, 3, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(StretchEnds(c.weights, c.stretches), c.ends);
    }
}

TEST(Stretches, EveryStretchRunsOnceAndTheFirstErrorComesBack) {
    const std::vector<std::size_t> ends = StretchEnds(std::vector<std::size_t>(1000, 1), 4);
    ASSERT_EQ(ends.size(), 4u);
    std::vector<std::atomic<int>> seen(1000);
    RunStretches(ends, [&](std::size_t, std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i)
            ++seen[i];
    });
    for (std::size_t i = 0; i < seen.size(); ++i)
        EXPECT_EQ(seen[i].load(), 1) << i;

    std::atomic<int> finished{0};
    EXPECT_THROW(RunStretches(ends,
                              [&](std::size_t k, std::size_t, std::size_t) {
                                  if (k == 2) throw std::runtime_error("stretch 2");
                                  ++finished;
                              }),
                 std::runtime_error);
    EXPECT_EQ(finished.load(), 3) << "the other stretches still ran to their end";
}

TEST(Stretches, EveryPieceRunsOnceOnAWorkerInRangeAndTheFirstErrorComesBack) {
    struct Case {
        std::size_t count, workers;
    };
    for (const Case c : {Case{0, 4}, Case{1, 4}, Case{3, 8}, Case{500, 1}, Case{500, 4}}) {
        SCOPED_TRACE(std::to_string(c.count) + " pieces, " + std::to_string(c.workers) + " workers");
        std::vector<std::atomic<int>> seen(c.count);
        std::atomic<bool> outOfRange{false};
        RunPieces(c.count, c.workers, [&](std::size_t worker, std::size_t piece) {
            if (worker >= std::max<std::size_t>(1, c.workers)) outOfRange = true;
            ++seen[piece];
        });
        EXPECT_FALSE(outOfRange.load());
        for (std::size_t i = 0; i < c.count; ++i)
            EXPECT_EQ(seen[i].load(), 1) << i;
    }
    std::atomic<int> finished{0};
    EXPECT_THROW(RunPieces(40, 4,
                           [&](std::size_t, std::size_t piece) {
                               if (piece == 7) throw std::runtime_error("piece 7");
                               ++finished;
                           }),
                 std::runtime_error);
    EXPECT_EQ(finished.load(), 39) << "the other pieces still ran";
}

// The task after all the others: it begins only once each of them is computed, whoever computes
// them, and its result (or error) comes back at its turn like theirs.
TEST(AheadTasks, TheTaskAfterAllBeginsOnceEveryOtherIsComputed) {
    for (const int workers : {0, 1, 4}) {
        SCOPED_TRACE(std::to_string(workers) + " workers");
        AheadTasks<int> ahead;
        std::atomic<int> computed{0};
        for (int i = 0; i < 20; ++i)
            ahead.Add(i, [&computed, i] {
                // Counted as each task's last act.
                if (i == 3) {
                    ++computed;
                    throw std::runtime_error("task 3");
                }
                ++computed;
                return i;
            });
        std::atomic<int> computedBefore{-1};
        ahead.AddAfterAll(20, [&] {
            computedBefore = computed.load();
            return 100;
        });
        ahead.Start(workers);
        for (int i = 0; i < 20; ++i)
            if (i == 3)
                EXPECT_THROW(ahead.Take(i), std::runtime_error);
            else
                EXPECT_EQ(ahead.Take(i), i);
        EXPECT_EQ(ahead.Take(20), 100);
        EXPECT_EQ(computedBefore.load(), 20);
    }
    // With workers it runs ahead of its turn: here none of the results is taken before it ran.
    AheadTasks<int> ahead;
    for (int i = 0; i < 8; ++i)
        ahead.Add(i, [i] { return i; });
    std::promise<void> ran;
    ahead.AddAfterAll(8, [&ran] {
        ran.set_value();
        return 8;
    });
    ahead.Start(2);
    EXPECT_EQ(ran.get_future().wait_for(std::chrono::seconds(60)), std::future_status::ready);
    EXPECT_EQ(ahead.Take(8), 8);
    EXPECT_EQ(ahead.Take(0), 0);
}

} // namespace
} // namespace quarn
