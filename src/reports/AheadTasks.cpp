#include "reports/AheadTasks.h"

#include <algorithm>
#include <mutex>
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

int ReportThreadsFor(int requested) {
    if (requested > 0) return requested;
    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    return std::clamp(cores, 1, 4);
}

} // namespace quarn
