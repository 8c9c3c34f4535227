#include "reports/AheadTasks.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <future>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace quarn {

namespace {

struct SessionReaders {
    std::mutex mutex;
    std::vector<std::pair<const void*, std::shared_future<void>>> running;
};

SessionReaders& Readers() {
    static SessionReaders readers;
    return readers;
}

} // namespace

void AddSessionReader(const void* root, std::shared_future<void> done) {
    SessionReaders& r = Readers();
    const std::lock_guard<std::mutex> lock(r.mutex);
    r.running.emplace_back(root, std::move(done));
}

void WaitForSessionReaders(const void* root) {
    SessionReaders& r = Readers();
    std::vector<std::shared_future<void>> waits;
    {
        const std::lock_guard<std::mutex> lock(r.mutex);
        for (auto it = r.running.begin(); it != r.running.end();) {
            if (it->first == root) {
                waits.push_back(std::move(it->second));
                it = r.running.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (const std::shared_future<void>& done : waits)
        done.wait();
}

void RunPieces(std::size_t count, std::size_t workers,
               const std::function<void(std::size_t worker, std::size_t piece)>& work) {
    // Held by the helpers too: one that starts once every piece is taken finds the count reached
    // and touches nothing else, after the caller may have returned.
    struct Shared {
        std::atomic<std::size_t> next{0};
        std::size_t count = 0;
        const std::function<void(std::size_t, std::size_t)>* work = nullptr;
        std::mutex mutex;
        std::condition_variable allDone;
        std::size_t done = 0;
        std::exception_ptr failure;
    };
    const auto shared = std::make_shared<Shared>();
    shared->count = count;
    shared->work = &work;
    const auto take = [](Shared& s, std::size_t worker) {
        for (std::size_t piece = s.next++; piece < s.count; piece = s.next++) {
            std::exception_ptr failure;
            try {
                (*s.work)(worker, piece);
            } catch (...) {
                failure = std::current_exception();
            }
            const std::lock_guard<std::mutex> lock(s.mutex);
            if (failure && !s.failure) s.failure = failure;
            if (++s.done == s.count) s.allDone.notify_all();
        }
    };
    for (std::size_t w = 1; w < std::min(workers, count); ++w) {
        try {
            std::thread([shared, take, w] { take(*shared, w); }).detach();
        } catch (const std::system_error&) {
            break; // the caller and the helpers started take the pieces
        }
    }
    take(*shared, 0);
    std::unique_lock<std::mutex> lock(shared->mutex);
    shared->allDone.wait(lock, [&shared] { return shared->done == shared->count; });
    if (shared->failure) std::rethrow_exception(shared->failure);
}

int ReportThreadsFor(int requested) {
    if (requested > 0) return requested;
    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    return std::clamp(cores, 1, kMostReportThreads);
}

std::vector<std::size_t> StretchEnds(const std::vector<std::size_t>& weights, int stretches) {
    std::size_t total = 0;
    for (const std::size_t w : weights)
        total += w;
    const std::size_t count = std::max<std::size_t>(
        1, std::min<std::size_t>(static_cast<std::size_t>(std::max(stretches, 1)), weights.size()));
    // Stretch k ends where the weights before it reach k / count of all.
    std::vector<std::size_t> ends;
    std::size_t seen = 0;
    for (std::size_t i = 0; i < weights.size() && ends.size() + 1 < count; ++i) {
        seen += weights[i];
        if (seen * count >= total * (ends.size() + 1)) ends.push_back(i + 1);
    }
    ends.push_back(weights.size());
    return ends;
}

void RunStretches(const std::vector<std::size_t>& ends,
                  const std::function<void(std::size_t k, std::size_t begin, std::size_t end)>& work) {
    const auto run = [&](std::size_t k) { work(k, k == 0 ? 0 : ends[k - 1], ends[k]); };
    std::vector<std::future<void>> others;
    std::exception_ptr failure;
    try {
        others.reserve(ends.size()); // room first: no push fails once a stretch has started
        for (std::size_t k = 1; k < ends.size(); ++k) {
            try {
                others.push_back(std::async(std::launch::async, run, k));
            } catch (const std::system_error&) {
                others.push_back(std::async(std::launch::deferred, run, k));
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // The first stretch runs also when the others could not all be started: a stretch that did
    // start may wait for it.
    try {
        if (!ends.empty()) run(0);
    } catch (...) {
        if (!failure) failure = std::current_exception();
    }
    for (std::future<void>& f : others) {
        try {
            f.get();
        } catch (...) {
            if (!failure) failure = std::current_exception();
        }
    }
    if (failure) std::rethrow_exception(failure);
}

} // namespace quarn
