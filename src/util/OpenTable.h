#pragma once

#include <cstddef>
#include <vector>

namespace quarn {

// Makes an open-addressed table (linear probing from each slot's `hash`) newSize slots long, a
// power of two, and places its used slots again. A default slot must be a free one.
template <class Slot, class Alloc, class IsFree>
void RehashOpenTable(std::vector<Slot, Alloc>& slots, std::size_t newSize, IsFree isFree) {
    std::vector<Slot, Alloc> old(newSize);
    old.swap(slots);
    const std::size_t mask = slots.size() - 1;
    for (const Slot& s : old) {
        if (isFree(s)) continue;
        std::size_t at = s.hash & mask;
        while (!isFree(slots[at]))
            at = (at + 1) & mask;
        slots[at] = s;
    }
}

} // namespace quarn
