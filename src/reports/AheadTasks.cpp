#include "reports/AheadTasks.h"

#include <algorithm>

namespace quarn {

namespace {
std::atomic<int> gReportThreads{0};
}

void SetReportThreads(int threads) { gReportThreads = std::max(0, threads); }

int ReportThreads() {
    const int set = gReportThreads;
    if (set > 0) return set;
    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    return std::clamp(cores, 1, 4);
}

} // namespace quarn
