// Reverse DNS of client addresses: getnameinfo on worker threads, a pool of look-up slots that
// bounds how many run at once, a collector that gives the slots back, and a batch that runs a
// whole list off the caller's thread. Every look-up ends within its time-out.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace quarn {

inline constexpr char kUnresolvedHost[] = "Unresolved";
inline constexpr std::uint16_t kFirstDnsSlot = 27015;
inline constexpr std::size_t kDnsSlotCount = 50;
inline constexpr std::chrono::milliseconds kDefaultDnsTimeout{5000};

// The host name of an address, or "" when there is none. Must be safe to call from any thread
// and after the batch that used it is gone.
using NameResolver = std::function<std::string(const std::string& address)>;

// getnameinfo on the address (IPv6 when the text holds ':'); "" when the text is no address or
// no name is registered.
std::string ResolveHostName(const std::string& address);

// The host name, or "Unresolved" when the look-up fails, gives the address back, or takes longer
// than timeout (the late answer is then dropped).
std::string LookUpWithTimeout(const std::string& address, std::chrono::milliseconds timeout,
                              const NameResolver& resolver = ResolveHostName);

// The free look-up slots (ordered 16-bit numbers) with their lock.
class DnsSlotPool {
  public:
    // Adds count numbers from first (the command puts 27015 to 27064).
    void Fill(std::uint16_t first = kFirstDnsSlot, std::size_t count = kDnsSlotCount);
    // The smallest free number; false when none is free.
    bool TryTake(std::uint16_t& slot);
    // Waits until a number is free, checking at least every 100 ms.
    std::uint16_t Take();
    void Give(std::uint16_t slot);
    std::size_t FreeCount() const;

  private:
    mutable std::mutex mutex_;
    std::condition_variable freed_;
    std::set<std::uint16_t> free_;
};

struct DnsLookupJob {
    std::string address;
    std::string result; // the host name or "Unresolved"
    std::uint16_t slot = 0;
    std::size_t index = 0; // the target's position in its batch
};

// Finished jobs waiting for the collector, with the service's own lock.
class DnsResultQueue {
  public:
    void Push(std::shared_ptr<DnsLookupJob> job);
    // Every job finished so far; waits up to wait for the first one.
    std::vector<std::shared_ptr<DnsLookupJob>> TakeAll(std::chrono::milliseconds wait);

  private:
    std::mutex mutex_;
    std::condition_variable pushed_;
    std::deque<std::shared_ptr<DnsLookupJob>> jobs_;
};

// A resolver thread's work: resolves the job's address within timeout, writes the result into
// the job and queues it.
void ResolveAddressThread(const std::shared_ptr<DnsLookupJob>& job, DnsResultQueue& queue,
                          std::chrono::milliseconds timeout, const NameResolver& resolver);

struct DnsCounters {
    std::size_t expected = 0;
    std::atomic<std::size_t> done{0};
};

// The collector's work: takes finished jobs, gives each job's slot back to the pool and counts
// it done, until done reaches expected. Every finished job is also handed to finished.
void CollectDnsResults(DnsCounters& counters, DnsResultQueue& queue, DnsSlotPool& pool,
                       const std::function<void(const std::shared_ptr<DnsLookupJob>&)>& finished = {});

// One list of addresses resolved in the background: at most as many look-ups at once as the
// pool has slots. Start returns at once; the caller's thread never waits on a name server.
class ReverseDnsBatch {
  public:
    ReverseDnsBatch(std::vector<std::string> addresses, DnsSlotPool& pool,
                    std::chrono::milliseconds timeout = kDefaultDnsTimeout,
                    NameResolver resolver = ResolveHostName);
    // Waits for the batch's own thread (at most about one time-out per round of slots).
    ~ReverseDnsBatch();
    ReverseDnsBatch(const ReverseDnsBatch&) = delete;
    ReverseDnsBatch& operator=(const ReverseDnsBatch&) = delete;

    // onFinished runs on the batch's thread once every address has its result. False when the
    // batch was started before, the pool holds no free slot, or no thread could be made.
    bool Start(std::function<void()> onFinished = {});
    bool Finished() const { return finished_.load(); }
    // Returns once the batch is finished and onFinished has returned.
    void Wait();
    std::size_t Expected() const { return addresses_.size(); }
    std::size_t Done() const { return counters_.done.load(); }
    // The result of every address, in the order given; complete once Finished() is true.
    const std::vector<std::string>& Results() const { return results_; }

  private:
    void Run(std::function<void()> onFinished);
    void RunLookUps(std::function<void()> onFinished);

    std::vector<std::string> addresses_;
    DnsSlotPool& pool_;
    std::chrono::milliseconds timeout_;
    NameResolver resolver_;
    std::shared_ptr<DnsResultQueue> queue_;
    DnsCounters counters_;
    std::vector<std::string> results_;
    std::atomic<bool> finished_{false};
    std::mutex doneMutex_;
    bool completed_ = false;
    std::condition_variable doneSignal_;
    std::thread thread_;
};

} // namespace quarn
