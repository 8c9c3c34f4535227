#include "reports/AheadTasks.h"

#include <algorithm>

namespace quarn {

int ReportThreadsFor(int requested) {
    if (requested > 0) return requested;
    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    return std::clamp(cores, 1, 4);
}

} // namespace quarn
