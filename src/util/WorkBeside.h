// One piece of work computed on a thread of its own beside the caller's.
#pragma once

#include <exception>
#include <functional>
#include <system_error>
#include <thread>
#include <utility>

namespace quarn {

// Finish (or the end of its scope) waits for the work, and Finish throws what the work threw.
// When no thread can be had the work runs at Start, on the caller's thread.
class WorkBeside {
  public:
    WorkBeside() = default;
    WorkBeside(const WorkBeside&) = delete;
    WorkBeside& operator=(const WorkBeside&) = delete;
    ~WorkBeside() {
        if (thread_.joinable()) thread_.join();
    }
    // The work is kept here rather than copied into the thread (it may hold large state).
    void Start(std::function<void()> work) {
        work_ = std::move(work);
        try {
            thread_ = std::thread([this] {
                try {
                    work_();
                } catch (...) {
                    failure_ = std::current_exception();
                }
            });
        } catch (const std::system_error&) {
            work_(); // no thread to be had: here and now
        }
    }
    void Finish() {
        if (thread_.joinable()) thread_.join();
        if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
    }

  private:
    std::function<void()> work_;
    std::thread thread_;
    std::exception_ptr failure_;
};

} // namespace quarn
