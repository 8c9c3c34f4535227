#include "scan/SessionTextPool.h"

#include <gtest/gtest.h>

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
    std::vector<SessionText> kept;
    for (const Case& c : cases) {
        std::string copy = c.text;
        kept.push_back(pool.Keep(copy));
        copy.assign(copy.size(), '#'); // the caller's text changes: the kept one must not
        EXPECT_EQ(kept.back().View(), c.text) << c.what;
        EXPECT_EQ(pool.Keep(c.text).View().data(), kept.back().View().data()) << c.what;
    }
    // Neither the empty text nor "-" takes room in the pool.
    EXPECT_EQ(pool.Size(), std::size(cases) - 2);
    EXPECT_TRUE(SessionText().View().empty());
    EXPECT_EQ(SessionText::Dash().View(), "-");
}

TEST(SessionTextPool, HandlesStayValidWhileThePoolGrowsFromSeveralThreads) {
    SessionTextPool pool;
    const SessionText first = pool.Keep("first-text");
    constexpr int kThreads = 4;
    constexpr int kTexts = 20000; // enough to grow the table and fill many storage chunks
    std::vector<std::vector<SessionText>> kept(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            // Every thread keeps the same texts: each must come back as the one shared copy.
            for (int i = 0; i < kTexts; ++i)
                kept[t].push_back(pool.Keep("address-" + std::to_string(i)));
        });
    for (std::thread& th : threads)
        th.join();
    EXPECT_EQ(pool.Size(), kTexts + 1u);
    EXPECT_EQ(first.View(), "first-text");
    for (int i = 0; i < kTexts; ++i) {
        ASSERT_EQ(kept[0][i].View(), "address-" + std::to_string(i));
        for (int t = 1; t < kThreads; ++t)
            ASSERT_EQ(kept[t][i].View().data(), kept[0][i].View().data());
    }
}

} // namespace
} // namespace quarn
