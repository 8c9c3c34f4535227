#include "scan/DeferredRelease.h"

#include <mutex>
#include <system_error>

#include "platform/SystemMemory.h"

namespace quarn {

namespace {

class Releases {
  public:
    ~Releases() { Wait(); }
    void Start(const std::function<void()>& release) {
        // The caller's arena keeps what it will take again for its next work.
        const int goesOn = ThisThreadsArena();
        const std::lock_guard<std::mutex> lock(mutex_);
        try {
            threads_.emplace_back([release, goesOn] {
                release();
                ReturnFreedMemory(goesOn);
            });
        } catch (const std::system_error&) {
            release();
        }
    }
    void Wait() {
        std::vector<std::thread> running;
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            running.swap(threads_);
        }
        for (std::thread& t : running)
            t.join();
    }

  private:
    std::mutex mutex_;
    std::vector<std::thread> threads_;
};

Releases& TheReleases() {
    static Releases releases;
    return releases;
}

} // namespace

void ReleaseLater(std::function<void()> release) { TheReleases().Start(release); }

void WaitForDeferredReleases() { TheReleases().Wait(); }

} // namespace quarn
