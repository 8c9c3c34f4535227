// Computations of the report run started ahead of their turn: worker threads take the tasks in
// the order they were added, and the run's own thread takes each result when the run reaches
// it (computing it there when no worker has started it yet). A task only reads what no step
// before its turn changes; whatever a task writes to a store is written at its turn, by the
// run's own thread, so the stores see the same writes in the same order as on one thread.
#pragma once

#include <atomic>
#include <exception>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

namespace quarn {

// The most threads a report run takes of itself: beyond eight the steps that wait for their
// longest task gain nothing more, while every thread adds its own tallies and arena.
inline constexpr int kMostReportThreads = 8;

// The threads a report run uses for the count its setup asks: 1 computes every report at its
// turn on the run's thread; 0 (the default) takes the machine's cores, at most kMostReportThreads.
int ReportThreadsFor(int requested);

// Where each of up to `stretches` stretches of count items ends, cut so that the stretches
// weigh about the same (weights[i] of item i); at least one stretch, the last ending at count.
std::vector<std::size_t> StretchEnds(const std::vector<std::size_t>& weights, int stretches);
// Runs work(k, begin, end) for each stretch k: the first on the caller's thread, the others on
// threads of their own (on the caller's when no thread can be had); the first runs whatever
// became of the others, so a stretch may wait for it. Returns once all are done; the first
// error is thrown then.
void RunStretches(const std::vector<std::size_t>& ends,
                  const std::function<void(std::size_t k, std::size_t begin, std::size_t end)>& work);
// Runs work(worker, piece) for every piece below count, each piece once: the caller is worker 0
// and takes pieces in turn with up to workers - 1 helper threads. A helper kept off its core holds
// up only a piece it took: the caller does the rest itself and never waits for a helper that took
// none. Returns once every piece is done; the first error is thrown then.
void RunPieces(std::size_t count, std::size_t workers,
               const std::function<void(std::size_t worker, std::size_t piece)>& work);
// Work on a thread of its own that reads the sessions of a pass (whose entry table is `root`)
// while the run's thread does work that does not read them (the referrer statistics). Whatever
// reads or changes those sessions next calls WaitForSessionReaders first.
void AddSessionReader(const void* root, std::shared_future<void> done);
void WaitForSessionReaders(const void* root);

template <typename Result> class AheadTasks {
  public:
    using Task = std::function<Result()>;

    AheadTasks() = default;
    AheadTasks(const AheadTasks&) = delete;
    AheadTasks& operator=(const AheadTasks&) = delete;
    // Waits for the workers: a task never outlives what it reads.
    ~AheadTasks() {
        for (std::thread& t : workers_)
            t.join();
    }

    void Add(int key, Task task) {
        auto e = std::make_unique<Entry>();
        e->task = std::move(task);
        e->result = e->done.get_future();
        byKey_[key] = e.get();
        entries_.push_back(std::move(e));
    }
    // A task that may only begin once every task added before Start is computed (it changes
    // what they read): the thread that ends the last of them goes on with it, or it is computed
    // at its turn. At most one; added before Start.
    void AddAfterAll(int key, Task task) {
        last_ = std::make_unique<Entry>();
        last_->task = std::move(task);
        last_->result = last_->done.get_future();
        byKey_[key] = last_.get();
    }
    // Starts up to `workers` threads on the tasks added so far. When no more threads can be had,
    // the tasks left are computed at their turn.
    void Start(int workers) {
        unfinished_.store(entries_.size());
        try {
            for (int i = 0; i < workers && static_cast<std::size_t>(i) < entries_.size(); ++i)
                workers_.emplace_back([this] { Work(); });
        } catch (const std::system_error&) {
        }
    }
    bool Has(int key) const { return byKey_.count(key) != 0; }
    // The task's result (once); its error is thrown here.
    Result Take(int key) {
        Entry& e = *byKey_.at(key);
        byKey_.erase(key);
        if (!e.claimed.exchange(true)) Run(e);
        return e.result.get();
    }

  private:
    struct Entry {
        Task task;
        std::atomic<bool> claimed{false};
        std::promise<Result> done;
        std::future<Result> result;
    };
    void Run(Entry& e) {
        try {
            e.done.set_value(e.task());
        } catch (...) {
            e.done.set_exception(std::current_exception());
        }
        if (!last_ || &e == last_.get() || unfinished_.fetch_sub(1) != 1) return;
        // Before the task's result is taken at its turn: the entry stays until the destructor,
        // which waits for the workers.
        if (!last_->claimed.exchange(true)) Run(*last_);
    }
    void Work() {
        for (;;) {
            const std::size_t i = next_.fetch_add(1);
            if (i >= entries_.size()) return;
            Entry& e = *entries_[i];
            if (!e.claimed.exchange(true)) Run(e);
        }
    }

    std::vector<std::unique_ptr<Entry>> entries_;
    std::unique_ptr<Entry> last_; // AddAfterAll's
    // The tasks added before Start not yet computed; before Start, none counts.
    std::atomic<std::size_t> unfinished_{0};
    std::map<int, Entry*> byKey_;
    std::atomic<std::size_t> next_{0};
    std::vector<std::thread> workers_;
};

} // namespace quarn
