// Memory for the large open-addressed look-up tables of the scan (dictionaries, text pools,
// visitor keys). Their slots are read at random, one cold line per look-up, so a table of many
// megabytes spends much of each look-up on address translation. A table from 2 MB up gets memory
// of its own, aligned to 2 MB and offered to the kernel for large pages; a smaller one comes from
// the heap as before. The tables are written whole when made, so large pages add no resident
// memory to them.
#pragma once

#include <cstddef>
#include <new>

namespace quarn {

// At least bytes of memory for a table; throws std::bad_alloc when there is none.
void* AllocateLargeTable(std::size_t bytes);
// Gives back what AllocateLargeTable(bytes) returned.
void FreeLargeTable(void* p, std::size_t bytes) noexcept;

template <class T> struct LargeTableAllocator {
    using value_type = T;
    LargeTableAllocator() = default;
    template <class U> LargeTableAllocator(const LargeTableAllocator<U>&) noexcept {}
    T* allocate(std::size_t n) {
        if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_alloc();
        return static_cast<T*>(AllocateLargeTable(n * sizeof(T)));
    }
    void deallocate(T* p, std::size_t n) noexcept { FreeLargeTable(p, n * sizeof(T)); }
    template <class U> bool operator==(const LargeTableAllocator<U>&) const noexcept { return true; }
};

} // namespace quarn
