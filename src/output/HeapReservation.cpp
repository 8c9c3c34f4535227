#include "output/HeapReservation.h"

namespace quarn {

// Without a walk of the free heap entries no block is ever taken, so there is nothing to count
// or to give back.
std::int32_t ReserveSmallHeapBlocks(int) { return 0; }

void ReleaseReservedHeapBlocks(std::int32_t) {}

} // namespace quarn
