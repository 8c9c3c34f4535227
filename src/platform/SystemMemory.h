// Memory figures of the machine, for the memory rules of long runs.
#pragma once

#include <cstdint>

namespace quarn {

// Bytes the system can still give without swapping (MemAvailable of /proc/meminfo);
// 0 when it cannot be read.
std::uint64_t FreePhysicalMemory();
std::uint64_t TotalPhysicalMemory();

// Hands the pages of memory freed so far back to the system at once: the allocator would keep
// them a while for reuse by the thread that freed them, and a run that frees a large part of
// its data on one thread and goes on on others would hold both. Nothing without an allocator
// that can.
void ReturnFreedMemory();

} // namespace quarn
