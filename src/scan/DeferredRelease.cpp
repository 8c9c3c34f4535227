#include "scan/DeferredRelease.h"

#include <condition_variable>
#include <deque>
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

    static void Free(Job& job) {
        job.release();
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
};

Releases& TheReleases() {
    static Releases releases;
    return releases;
}

} // namespace

void ReleaseLater(std::function<void()> release) { TheReleases().Start(std::move(release)); }

void WaitForDeferredReleases() { TheReleases().Wait(); }

} // namespace quarn
