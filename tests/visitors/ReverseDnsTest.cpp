// Reverse DNS: names of local addresses, time-outs on name servers that never answer, and
// batches that bound their look-ups by the slot pool without making the caller wait.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ScriptedMessages.h"
#include "visitors/ReverseDns.h"

namespace quarn {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A name server that answers only once the test opens the gate.
struct Gate {
    std::mutex mutex;
    std::condition_variable opened;
    bool open = false;
    void Open() {
        {
            std::lock_guard lock(mutex);
            open = true;
        }
        opened.notify_all();
    }
    void Pass() {
        std::unique_lock lock(mutex);
        opened.wait(lock, [&] { return open; });
    }
};

TEST(ReverseDnsTest, LoopbackAddressHasAName) {
    const auto start = Clock::now();
    const std::string name = LookUpWithTimeout("127.0.0.1", 5s);
    EXPECT_NE(name, kUnresolvedHost);
    EXPECT_FALSE(name.empty());
    EXPECT_LT(Clock::now() - start, 6s);
    struct Case {
        const char* address;
    } none[] = {{""}, {"not an address"}, {"999.1.1.1"}, {"1.2.3"}, {"fe80::1%eth0"}, {"::ffff:::1"}};
    for (const Case& c : none) {
        EXPECT_EQ(ResolveHostName(c.address), "") << c.address;
        EXPECT_EQ(LookUpWithTimeout(c.address, 2s), kUnresolvedHost) << c.address;
    }
    EXPECT_EQ(ResolveHostName(std::string(5000, '1')), "");
}

TEST(ReverseDnsTest, UnansweredLookUpEndsAtItsTimeOut) {
    auto gate = std::make_shared<Gate>();
    const auto start = Clock::now();
    const std::string name = LookUpWithTimeout("192.0.2.1", 100ms, [gate](const std::string&) {
        gate->Pass();
        return std::string("late.example");
    });
    EXPECT_EQ(name, kUnresolvedHost);
    EXPECT_LT(Clock::now() - start, 2s);
    gate->Open();

    // A name server that gives the address back, or nothing, resolves nothing.
    EXPECT_EQ(LookUpWithTimeout("192.0.2.1", 1s, [](const std::string& a) { return a; }), kUnresolvedHost);
    EXPECT_EQ(LookUpWithTimeout("192.0.2.1", 1s, [](const std::string&) { return std::string(); }),
              kUnresolvedHost);
    EXPECT_EQ(LookUpWithTimeout("192.0.2.1", 1s, [](const std::string&) -> std::string { throw 1; }),
              kUnresolvedHost);
}

TEST(ReverseDnsTest, BatchRunsOffTheCallersThreadWithinThePool) {
    auto gate = std::make_shared<Gate>();
    auto running = std::make_shared<std::atomic<int>>(0);
    auto peak = std::make_shared<std::atomic<int>>(0);
    NameResolver resolver = [gate, running, peak](const std::string& address) {
        if (address == "10.0.0.7") {
            gate->Pass(); // never answers within the time-out
            return std::string("late.example");
        }
        const int now = ++*running;
        for (int seen = peak->load(); now > seen && !peak->compare_exchange_weak(seen, now);) {
        }
        std::this_thread::sleep_for(10ms);
        --*running;
        return "host-" + address;
    };
    std::vector<std::string> addresses;
    for (int i = 0; i < 120; ++i) {
        addresses.push_back("10.0.0." + std::to_string(i));
    }
    DnsSlotPool pool;
    pool.Fill();
    ReverseDnsBatch batch(addresses, pool, 1500ms, resolver);
    std::atomic<int> finishedCalls{0};
    ASSERT_TRUE(batch.Start([&] { ++finishedCalls; }));
    EXPECT_FALSE(batch.Finished()); // Start does not wait: one look-up alone takes the 1.5 s time-out
    EXPECT_FALSE(batch.Start());
    batch.Wait();
    EXPECT_TRUE(batch.Finished());
    EXPECT_EQ(finishedCalls.load(), 1);
    EXPECT_EQ(batch.Done(), batch.Expected());
    EXPECT_LE(peak->load(), static_cast<int>(kDnsSlotCount));
    EXPECT_EQ(pool.FreeCount(), kDnsSlotCount); // every slot came back
    ASSERT_EQ(batch.Results().size(), addresses.size());
    for (std::size_t i = 0; i < addresses.size(); ++i) {
        const std::string expected = addresses[i] == "10.0.0.7" ? kUnresolvedHost : "host-" + addresses[i];
        EXPECT_EQ(batch.Results()[i], expected) << addresses[i];
    }
    gate->Open();
}

TEST(ReverseDnsTest, BatchOfRealLookUps) {
    DnsSlotPool pool;
    pool.Fill();
    ReverseDnsBatch batch({"127.0.0.1", "no address", "127.0.0.1"}, pool, 5s);
    ASSERT_TRUE(batch.Start());
    batch.Wait();
    EXPECT_NE(batch.Results()[0], kUnresolvedHost);
    EXPECT_EQ(batch.Results()[1], kUnresolvedHost);
    EXPECT_EQ(batch.Results()[2], batch.Results()[0]);

    ReverseDnsBatch empty({}, pool);
    ASSERT_TRUE(empty.Start());
    empty.Wait();
    EXPECT_TRUE(empty.Results().empty());
}

TEST(ReverseDnsTest, WhatTheBatchThreadThrowsEndsTheBatchWithAMessage) {
    test::ScriptedMessages messages;
    DnsSlotPool pool;
    pool.Fill();
    NameResolver failing = [](const std::string&) -> std::string {
        throw std::runtime_error("resolver broke");
    };
    ReverseDnsBatch batch({"10.0.0.1", "10.0.0.2"}, pool, 1s, failing);
    ASSERT_TRUE(batch.Start([] { throw std::runtime_error("the window is gone"); }));
    batch.Wait();
    EXPECT_EQ(batch.Results(), (std::vector<std::string>{kUnresolvedHost, kUnresolvedHost}));
    EXPECT_TRUE(messages.Saw("the window is gone"));
}

TEST(ReverseDnsTest, SlotPoolHandsOutTheSmallestFreeNumber) {
    DnsSlotPool pool;
    pool.Fill();
    EXPECT_EQ(pool.FreeCount(), 50u);
    std::uint16_t a = 0, b = 0;
    ASSERT_TRUE(pool.TryTake(a));
    ASSERT_TRUE(pool.TryTake(b));
    EXPECT_EQ(a, 27015);
    EXPECT_EQ(b, 27016);
    pool.Give(a);
    EXPECT_EQ(pool.Take(), 27015);
    DnsSlotPool none;
    std::uint16_t s = 0;
    EXPECT_FALSE(none.TryTake(s));
    ReverseDnsBatch unfilled({"127.0.0.1"}, none);
    EXPECT_FALSE(unfilled.Start());
    unfilled.Wait();
    EXPECT_EQ(unfilled.Results()[0], kUnresolvedHost);
}

} // namespace
} // namespace quarn
