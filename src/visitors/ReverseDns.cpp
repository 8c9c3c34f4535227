#include "visitors/ReverseDns.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstring>
#include <exception>
#include <system_error>

#include "platform/Messages.h"

namespace quarn {

std::string ResolveHostName(const std::string& address) {
    if (address.empty() || address.size() >= INET6_ADDRSTRLEN) {
        return {};
    }
    char host[NI_MAXHOST] = {};
    int rc = EAI_NONAME;
    if (address.find(':') != std::string::npos) {
        sockaddr_in6 sa{};
        sa.sin6_family = AF_INET6;
        if (inet_pton(AF_INET6, address.c_str(), &sa.sin6_addr) != 1) {
            return {};
        }
        rc = getnameinfo(reinterpret_cast<const sockaddr*>(&sa), sizeof sa, host, sizeof host, nullptr, 0,
                         NI_NAMEREQD);
    } else {
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        if (inet_pton(AF_INET, address.c_str(), &sa.sin_addr) != 1) {
            return {};
        }
        rc = getnameinfo(reinterpret_cast<const sockaddr*>(&sa), sizeof sa, host, sizeof host, nullptr, 0,
                         NI_NAMEREQD);
    }
    if (rc != 0) {
        return {};
    }
    host[sizeof host - 1] = '\0';
    return host;
}

std::string LookUpWithTimeout(const std::string& address, std::chrono::milliseconds timeout,
                              const NameResolver& resolver) {
    // The look-up runs on a thread of its own that nobody waits for beyond the time-out: a name
    // server that never answers then only keeps that thread.
    struct State {
        std::mutex mutex;
        std::condition_variable answered;
        bool done = false;
        std::string name;
    };
    auto state = std::make_shared<State>();
    try {
        std::thread([state, address, resolver] {
            std::string name;
            try {
                name = resolver(address);
            } catch (...) {
            }
            {
                std::lock_guard lock(state->mutex);
                state->name = std::move(name);
                state->done = true;
            }
            state->answered.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        return kUnresolvedHost;
    }
    std::unique_lock lock(state->mutex);
    if (!state->answered.wait_for(lock, timeout, [&] { return state->done; })) {
        return kUnresolvedHost;
    }
    if (state->name.empty() || state->name == address) {
        return kUnresolvedHost;
    }
    return state->name;
}

void DnsSlotPool::Fill(std::uint16_t first, std::size_t count) {
    {
        std::lock_guard lock(mutex_);
        for (std::size_t i = 0; i < count && first + i <= 0xFFFF; ++i) {
            free_.insert(static_cast<std::uint16_t>(first + i));
        }
    }
    freed_.notify_all();
}

bool DnsSlotPool::TryTake(std::uint16_t& slot) {
    std::lock_guard lock(mutex_);
    if (free_.empty()) {
        return false;
    }
    slot = *free_.begin();
    free_.erase(free_.begin());
    return true;
}

std::uint16_t DnsSlotPool::Take() {
    std::unique_lock lock(mutex_);
    while (free_.empty()) {
        freed_.wait_for(lock, std::chrono::milliseconds(100));
    }
    const std::uint16_t slot = *free_.begin();
    free_.erase(free_.begin());
    return slot;
}

void DnsSlotPool::Give(std::uint16_t slot) {
    {
        std::lock_guard lock(mutex_);
        free_.insert(slot);
    }
    freed_.notify_one();
}

std::size_t DnsSlotPool::FreeCount() const {
    std::lock_guard lock(mutex_);
    return free_.size();
}

void DnsResultQueue::Push(std::shared_ptr<DnsLookupJob> job) {
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    pushed_.notify_all();
}

std::vector<std::shared_ptr<DnsLookupJob>> DnsResultQueue::TakeAll(std::chrono::milliseconds wait) {
    std::unique_lock lock(mutex_);
    pushed_.wait_for(lock, wait, [&] { return !jobs_.empty(); });
    std::vector<std::shared_ptr<DnsLookupJob>> out(jobs_.begin(), jobs_.end());
    jobs_.clear();
    return out;
}

void ResolveAddressThread(const std::shared_ptr<DnsLookupJob>& job, DnsResultQueue& queue,
                          std::chrono::milliseconds timeout, const NameResolver& resolver) {
    // The job comes back whatever happens, or the collector would wait for it for ever.
    try {
        job->result = LookUpWithTimeout(job->address, timeout, resolver);
    } catch (...) {
        job->result = kUnresolvedHost;
    }
    queue.Push(job);
}

void CollectDnsResults(DnsCounters& counters, DnsResultQueue& queue, DnsSlotPool& pool,
                       const std::function<void(const std::shared_ptr<DnsLookupJob>&)>& finished) {
    while (counters.done.load() < counters.expected) {
        for (const auto& job : queue.TakeAll(std::chrono::milliseconds(100))) {
            try {
                if (finished) {
                    finished(job);
                }
            } catch (...) {
                // The address keeps "Unresolved"; its slot and count still come back.
            }
            pool.Give(job->slot);
            ++counters.done;
        }
    }
}

ReverseDnsBatch::ReverseDnsBatch(std::vector<std::string> addresses, DnsSlotPool& pool,
                                 std::chrono::milliseconds timeout, NameResolver resolver)
    : addresses_(std::move(addresses)), pool_(pool), timeout_(timeout), resolver_(std::move(resolver)),
      queue_(std::make_shared<DnsResultQueue>()), results_(addresses_.size(), kUnresolvedHost) {
    counters_.expected = addresses_.size();
}

ReverseDnsBatch::~ReverseDnsBatch() {
    if (thread_.joinable()) {
        thread_.join();
    }
}

bool ReverseDnsBatch::Start(std::function<void()> onFinished) {
    if (thread_.joinable() || finished_.load()) {
        return false;
    }
    if (!addresses_.empty() && pool_.FreeCount() == 0) {
        // An unfilled pool would never hand out a slot: the results stay "Unresolved".
        finished_ = true;
        {
            std::lock_guard lock(doneMutex_);
            completed_ = true;
        }
        doneSignal_.notify_all();
        return false;
    }
    try {
        thread_ =
            std::thread([this, onFinished = std::move(onFinished)]() mutable { Run(std::move(onFinished)); });
    } catch (const std::system_error&) {
        finished_ = true;
        {
            std::lock_guard lock(doneMutex_);
            completed_ = true;
        }
        doneSignal_.notify_all();
        return false;
    }
    return true;
}

void ReverseDnsBatch::Run(std::function<void()> onFinished) {
    // The batch's own thread: what it may throw ends the batch with a message, never the process.
    try {
        RunLookUps(std::move(onFinished));
    } catch (const std::exception& e) {
        ShowMessage(std::string("The host-name look-up stopped: ") + e.what());
    } catch (...) {
        ShowMessage("The host-name look-up stopped on an unexpected error.");
    }
    finished_ = true;
    {
        std::lock_guard lock(doneMutex_);
        completed_ = true;
    }
    doneSignal_.notify_all();
}

void ReverseDnsBatch::RunLookUps(std::function<void()> onFinished) {
    std::thread collector;
    try {
        collector = std::thread([this] {
            CollectDnsResults(counters_, *queue_, pool_, [this](const std::shared_ptr<DnsLookupJob>& job) {
                results_[job->index] = job->result;
            });
        });
    } catch (const std::system_error&) {
        // Without a collector no slot would come back: every address stays "Unresolved".
        counters_.done = counters_.expected;
    }
    for (std::size_t i = 0; collector.joinable() && i < addresses_.size(); ++i) {
        std::shared_ptr<DnsLookupJob> job;
        try {
            job = std::make_shared<DnsLookupJob>();
            job->address = addresses_[i];
        } catch (...) {
            // No job to hand out: the address stays "Unresolved" and the collector counts it.
            ++counters_.done;
            continue;
        }
        job->index = i;
        job->slot = pool_.Take();
        // The resolver thread shares the queue, so that it never depends on the batch's lifetime.
        std::shared_ptr<DnsResultQueue> queue = queue_;
        try {
            std::thread([job, queue, timeout = timeout_, resolver = resolver_] {
                ResolveAddressThread(job, *queue, timeout, resolver);
            }).detach();
        } catch (...) {
            job->result = kUnresolvedHost;
            queue->Push(job);
        }
    }
    if (collector.joinable()) {
        collector.join();
    }
    finished_ = true;
    if (onFinished) {
        onFinished();
    }
}

void ReverseDnsBatch::Wait() {
    std::unique_lock lock(doneMutex_);
    doneSignal_.wait(lock, [&] { return completed_; });
}

} // namespace quarn
