#include "platform/SystemMemory.h"

#include <dlfcn.h>
#include <sys/types.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>

namespace quarn {
namespace {

std::uint64_t MeminfoField(const char* name) {
    std::FILE* f = std::fopen("/proc/meminfo", "r");
    if (!f) return 0;
    char line[256];
    std::uint64_t kb = 0;
    const size_t len = std::strlen(name);
    while (std::fgets(line, sizeof line, f)) {
        if (std::strncmp(line, name, len) == 0 && line[len] == ':') {
            unsigned long long v = 0;
            if (std::sscanf(line + len + 1, "%llu", &v) == 1) kb = v;
            break;
        }
    }
    std::fclose(f);
    return kb * 1024;
}

} // namespace

std::uint64_t FreePhysicalMemory() { return MeminfoField("MemAvailable"); }
std::uint64_t TotalPhysicalMemory() { return MeminfoField("MemTotal"); }

namespace {

// jemalloc's control entry, when the program runs on it.
using Control = int (*)(const char*, void*, std::size_t*, void*, std::size_t);
Control AllocatorControl() {
    static const auto control = reinterpret_cast<Control>(dlsym(RTLD_DEFAULT, "mallctl"));
    return control;
}

// Bytes of freed pages the arena still holds; false when its figures cannot be read.
bool ArenaFreedBytes(Control control, int arena, std::uint64_t& bytes) {
    std::uint64_t epoch = 1;
    std::size_t size = sizeof epoch;
    if (control("epoch", &epoch, &size, &epoch, size) != 0) return false; // refreshes the figures
    std::size_t pages = 0, pageSize = 0;
    size = sizeof pages;
    char dirty[48];
    std::snprintf(dirty, sizeof dirty, "stats.arenas.%d.pdirty", arena);
    if (control(dirty, &pages, &size, nullptr, 0) != 0) return false;
    size = sizeof pageSize;
    if (control("arenas.page", &pageSize, &size, nullptr, 0) != 0) return false;
    bytes = static_cast<std::uint64_t>(pages) * pageSize;
    return true;
}

} // namespace

int ThisThreadsArena() {
    const Control control = AllocatorControl();
    unsigned arena = 0;
    std::size_t size = sizeof arena;
    if (!control || control("thread.arena", &arena, &size, nullptr, 0) != 0) return -1;
    return static_cast<int>(arena);
}

void ReturnFreedMemory(int goesOn) noexcept {
    const Control control = AllocatorControl();
    if (!control) return;
    // What this thread freed last may still sit in its own cache, out of every arena's reach.
    control("thread.tcache.flush", nullptr, nullptr, nullptr, 0);
    unsigned arenas = 0;
    std::size_t size = sizeof arenas;
    std::uint64_t kept = 0;
    if (goesOn < 0 || control("arenas.narenas", &arenas, &size, nullptr, 0) != 0 ||
        static_cast<unsigned>(goesOn) >= arenas || !ArenaFreedBytes(control, goesOn, kept) ||
        kept > std::min(kReusedFreedBytes, FreePhysicalMemory() / 16)) {
        control("arena.4096.purge", nullptr, nullptr, nullptr, 0); // every arena's unused pages
        return;
    }
    for (unsigned i = 0; i < arenas; ++i) {
        if (static_cast<int>(i) == goesOn) continue;
        char purge[32];
        std::snprintf(purge, sizeof purge, "arena.%u.purge", i);
        control(purge, nullptr, nullptr, nullptr, 0); // an arena never used refuses: no matter
    }
}

void ReturnThisThreadsFreedMemory() noexcept {
    const Control control = AllocatorControl();
    const int arena = ThisThreadsArena();
    if (!control || arena < 0) return;
    control("thread.tcache.flush", nullptr, nullptr, nullptr, 0);
    char purge[32];
    std::snprintf(purge, sizeof purge, "arena.%d.purge", arena);
    control(purge, nullptr, nullptr, nullptr, 0);
}

namespace {

// An arena's (or, at arena -1, a new arena's) time in milliseconds before it hands freed pages
// back; false when it cannot be read or set (an arena never used refuses).
bool DecayOf(Control control, int arena, long& value, const long* set) {
    char name[48];
    if (arena < 0)
        std::snprintf(name, sizeof name, "arenas.dirty_decay_ms");
    else
        std::snprintf(name, sizeof name, "arena.%d.dirty_decay_ms", arena);
    ssize_t old = 0;
    std::size_t size = sizeof old;
    ssize_t next = set ? static_cast<ssize_t>(*set) : 0;
    if (control(name, &old, &size, set ? &next : nullptr, set ? sizeof next : 0) != 0) return false;
    value = static_cast<long>(old);
    return true;
}

} // namespace

FreedPagesKeptBriefly::FreedPagesKeptBriefly(long milliseconds) noexcept {
    const Control control = AllocatorControl();
    std::size_t size = sizeof arenas_;
    if (!control || control("arenas.narenas", &arenas_, &size, nullptr, 0) != 0) return;
    if (!DecayOf(control, -1, earlierDefault_, &milliseconds)) return;
    set_ = true;
    for (unsigned i = 0; i < arenas_; ++i) {
        long earlier = earlierDefault_;
        DecayOf(control, static_cast<int>(i), earlier, &milliseconds);
        if (i < kMostArenas) earlier_[i] = earlier;
    }
}

FreedPagesKeptBriefly::~FreedPagesKeptBriefly() {
    if (!set_) return;
    const Control control = AllocatorControl();
    long ignored = 0;
    DecayOf(control, -1, ignored, &earlierDefault_);
    // Arenas first used meanwhile took the brief setting as new ones: they go back to the default.
    unsigned arenas = arenas_;
    std::size_t size = sizeof arenas;
    control("arenas.narenas", &arenas, &size, nullptr, 0);
    for (unsigned i = 0; i < arenas; ++i)
        DecayOf(control, static_cast<int>(i), ignored,
                i < kMostArenas && i < arenas_ ? &earlier_[i] : &earlierDefault_);
}

} // namespace quarn
