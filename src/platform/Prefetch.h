// A hint that the bytes at an address are read soon, so that the cache line is on its way while
// the work before it goes on.
#pragma once

namespace quarn {

// GCC takes __builtin_prefetch for an operation without effect and drops a loop that holds only
// such hints (a loop over a record's cache lines, or over the sessions of the rows ahead): the
// asm keeps every hint. It never faults, whatever the address.
inline void PrefetchLine(const void* p) noexcept {
#if defined(__x86_64__) || defined(__i386__)
    asm volatile("prefetcht0 %0" : : "m"(*static_cast<const char*>(p)));
#elif defined(__aarch64__)
    asm volatile("prfm pldl1keep, %0" : : "Q"(*static_cast<const char*>(p)));
#else
    __builtin_prefetch(p);
#endif
}

} // namespace quarn
