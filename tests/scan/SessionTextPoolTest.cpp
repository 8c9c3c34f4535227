#include "scan/SessionTextPool.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

namespace quarn {
namespace {

TEST(SessionTextPool, EqualTextsShareOneCopyThatOutlivesTheCallersText) {
    SessionTextPool pool;
    struct Case {
        const char* what;
        std::string text;
    } cases[] = {
        {"empty", ""},
        {"dash", "-"},
        {"short", "10.0.0.1"},
        {"zero byte inside", std::string("a\0b", 3)},
        {"long referrer", "http://www.search.example/results?q=" + std::string(300, 'x')},
        {"larger than a storage chunk", std::string(100000, 'p')},
    };
    std::vector<SessionTextId> kept;
    for (const Case& c : cases) {
        std::string copy = c.text;
        kept.push_back(pool.Keep(copy));
        copy.assign(copy.size(), '#'); // the caller's text changes: the kept one must not
        EXPECT_EQ(pool.View(kept.back()), c.text) << c.what;
        EXPECT_EQ(pool.Keep(c.text), kept.back()) << c.what;
    }
    EXPECT_EQ(pool.Size(), std::size(cases)); // "" and "-" are there from the start
    EXPECT_EQ(pool.Keep(""), SessionTextPool::kEmpty);
    EXPECT_EQ(pool.View(SessionTextPool::kDash), "-");
    std::set<SessionTextId> distinct(kept.begin(), kept.end());
    EXPECT_EQ(distinct.size(), std::size(cases));
}

TEST(SessionTextPool, HandlesStayValidWhileThePoolGrowsFromSeveralThreads) {
    SessionTextPool pool;
    const SessionTextId first = pool.Keep("first-text");
    constexpr int kThreads = 4;
    constexpr int kTexts = 70000; // more than a page of numbers; grows the table, fills many chunks
    std::vector<std::vector<SessionTextId>> kept(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            // Every thread keeps the same texts: each must come back as the one shared copy.
            for (int i = 0; i < kTexts; ++i)
                kept[t].push_back(pool.Keep("address-" + std::to_string(i)));
        });
    for (std::thread& th : threads)
        th.join();
    EXPECT_EQ(pool.Size(), kTexts + 3u);
    EXPECT_EQ(pool.View(first), "first-text");
    for (int i = 0; i < kTexts; ++i) {
        ASSERT_EQ(pool.View(kept[0][i]), "address-" + std::to_string(i));
        for (int t = 1; t < kThreads; ++t)
            ASSERT_EQ(kept[t][i], kept[0][i]);
    }
}

} // namespace
} // namespace quarn
