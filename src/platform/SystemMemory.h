// Memory figures of the machine, for the memory rules of long runs.
#pragma once

#include <cstdint>

namespace quarn {

// Bytes the system can still give without swapping (MemAvailable of /proc/meminfo);
// 0 when it cannot be read.
std::uint64_t FreePhysicalMemory();
std::uint64_t TotalPhysicalMemory();

} // namespace quarn
