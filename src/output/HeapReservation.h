// Reservation of the small free holes of the process heap around a run's progress dialog, so
// that the run's many small allocations do not fragment it further. The C library of this
// platform offers no walk of its free heap entries: nothing is reserved, and a run works the
// same without it.
#pragma once

#include <cstdint>

namespace quarn {

// The number of blocks reserved by this call (always 0 here). reset 0: the count starts again.
std::int32_t ReserveSmallHeapBlocks(int reset);
// Frees the last n reserved blocks, all of them when n is 0.
void ReleaseReservedHeapBlocks(std::int32_t n);

} // namespace quarn
