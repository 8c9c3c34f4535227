#include "scan/DeferredRelease.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <utility>

#include "platform/SystemMemory.h"

namespace quarn {

namespace {

// The freeing threads stay for the next release: a new thread for each would cost the run's
// thread its start every time, and its end would hand its cached pages back only after the
// purge. A release finding every thread busy gets a new one, so no release waits for another.
class Releases {
  public:
    ~Releases() {
        End();
        Wait();
        std::vector<std::thread> threads;
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
            threads.swap(threads_);
        }
        work_.notify_all();
        for (std::thread& t : threads)
            t.join();
    }
    void Start(std::function<void()> release) {
        if (ended_) {
            LeaveToTheSystem(std::make_shared<std::function<void()>>(std::move(release)));
            return;
        }
        // The caller's arena keeps what it will take again for its next work.
        const int goesOn = ThisThreadsArena();
        std::unique_lock<std::mutex> lock(mutex_);
        jobs_.push_back(Job{std::move(release), goesOn});
        ++pending_;
        if (jobs_.size() <= idle_) {
            lock.unlock();
            work_.notify_one();
            return;
        }
        try {
            threads_.emplace_back([this] { Serve(); });
        } catch (...) {
            // No thread (none can start, or no room to keep one): freed here. Left queued with
            // no thread to serve it, the release would make every wait wait for ever.
            Job job = std::move(jobs_.back());
            jobs_.pop_back();
            lock.unlock();
            Free(job);
            lock.lock();
            if (--pending_ == 0) done_.notify_all();
        }
    }
    // A release not begun yet is left to the system; one under way is waited for, as it uses
    // what is torn down here.
    void End() {
        const std::lock_guard<std::mutex> lock(mutex_);
        ended_ = true;
        for (Job& job : jobs_)
            LeaveToTheSystem(std::make_shared<std::function<void()>>(std::move(job.release)));
        pending_ -= jobs_.size();
        jobs_.clear();
        if (pending_ == 0) done_.notify_all();
    }
    bool Ended() const noexcept { return ended_; }
    void Wait() {
        std::unique_lock<std::mutex> lock(mutex_);
        done_.wait(lock, [this] { return pending_ == 0; });
    }

  private:
    struct Job {
        std::function<void()> release;
        int goesOn = -1;
    };

    void Serve() {
        std::unique_lock<std::mutex> lock(mutex_);
        ++idle_;
        for (;;) {
            work_.wait(lock, [this] { return stop_ || !jobs_.empty(); });
            --idle_;
            if (jobs_.empty()) return; // stopped
            Job job = std::move(jobs_.front());
            jobs_.pop_front();
            lock.unlock();
            Free(job);
            lock.lock();
            // Idle again before anyone learns the release is done: a release handed over next
            // finds this thread.
            ++idle_;
            if (--pending_ == 0) done_.notify_all();
        }
    }

    void Free(Job& job) {
        job.release();
        if (ended_) {
            LeaveToTheSystem(std::make_shared<std::function<void()>>(std::move(job.release)));
            return;
        }
        job.release = nullptr; // what it held goes here too, before the pages are handed back
        ReturnFreedMemory(job.goesOn);
    }

    std::mutex mutex_;
    std::condition_variable work_, done_;
    std::deque<Job> jobs_;
    std::vector<std::thread> threads_;
    std::size_t idle_ = 0;
    std::size_t pending_ = 0;
    bool stop_ = false;
    std::atomic<bool> ended_ = false;
};

Releases& TheReleases() {
    static Releases releases;
    return releases;
}

} // namespace

void ReleaseLater(std::function<void()> release) { TheReleases().Start(std::move(release)); }

void WaitForDeferredReleases() { TheReleases().Wait(); }

void EndDeferredReleases() { TheReleases().End(); }

bool DeferredReleasesEnded() noexcept { return TheReleases().Ended(); }

void LeaveToTheSystem(std::shared_ptr<void> held) {
    // Never freed: reachable from here to the end, so no leak checker counts it either.
    static auto* const mutex = new std::mutex;
    static auto* const kept = new std::vector<std::shared_ptr<void>>;
    const std::lock_guard<std::mutex> lock(*mutex);
    kept->push_back(std::move(held));
}

} // namespace quarn
