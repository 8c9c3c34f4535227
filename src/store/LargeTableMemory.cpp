#include "store/LargeTableMemory.h"

#include <sys/mman.h>

#include <cstdint>

namespace quarn {
namespace {

constexpr std::size_t kLargePage = std::size_t{2} << 20;

std::size_t Rounded(std::size_t bytes) { return (bytes + kLargePage - 1) & ~(kLargePage - 1); }

} // namespace

void* AllocateLargeTable(std::size_t bytes) {
    if (bytes < kLargePage) return ::operator new(bytes);
    const std::size_t size = Rounded(bytes);
    if (size < bytes) throw std::bad_alloc();
    // One large page more than asked for, so that an aligned range fits; the rest goes back.
    const std::size_t mapped = size + kLargePage;
    if (mapped < size) throw std::bad_alloc();
    void* m = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (m == MAP_FAILED) throw std::bad_alloc();
    const auto start = reinterpret_cast<std::uintptr_t>(m);
    const std::uintptr_t aligned = (start + kLargePage - 1) & ~(std::uintptr_t{kLargePage} - 1);
    if (aligned > start) munmap(m, aligned - start);
    const std::uintptr_t end = aligned + size;
    if (start + mapped > end) munmap(reinterpret_cast<void*>(end), start + mapped - end);
    void* table = reinterpret_cast<void*>(aligned);
#ifdef MADV_HUGEPAGE
    madvise(table, size, MADV_HUGEPAGE); // only a hint: small pages serve as well
#endif
    return table;
}

void FreeLargeTable(void* p, std::size_t bytes) noexcept {
    if (!p) return;
    if (bytes < kLargePage) {
        ::operator delete(p);
        return;
    }
    munmap(p, Rounded(bytes));
}

} // namespace quarn
