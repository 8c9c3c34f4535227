// Memory figures of the machine, for the memory rules of long runs.
#pragma once

#include <cstdint>

namespace quarn {

// Bytes the system can still give without swapping (MemAvailable of /proc/meminfo);
// 0 when it cannot be read.
std::uint64_t FreePhysicalMemory();
std::uint64_t TotalPhysicalMemory();

// The allocator's arena that serves the calling thread; -1 when there is none to name (another
// allocator, or one that cannot tell).
int ThisThreadsArena();

// Hands the pages of memory freed so far back to the system at once: the allocator would keep
// them a while for reuse by the thread that freed them, and a run that frees a large part of
// its data on one thread and goes on on others would hold both. Nothing without an allocator
// that can.
// The arena `goesOn` (of the thread that handed the data over and allocates on) keeps up to
// kReusedFreedBytes of its freed pages (less on a machine short of memory: a sixteenth of what
// the system can still give): that thread takes them again for its next work, and pages handed
// back would only be faulted in anew. Beyond that they go too.
// Throws nothing: the freeing threads call it last, where an exception would end the program.
void ReturnFreedMemory(int goesOn = -1) noexcept;
constexpr std::uint64_t kReusedFreedBytes = 48ull << 20;

// Hands the pages freed so far into the calling thread's own arena back to the system, for a
// thread that ends and leaves its arena to no one. Throws nothing.
void ReturnThisThreadsFreedMemory() noexcept;

// While it lives, every arena of the allocator hands the pages freed into it back to the system
// within `milliseconds` (jemalloc keeps them ten seconds for reuse). A report run frees on many
// threads what other threads made, into arenas that no thread of the run allocates from again:
// kept, those pages were a tenth of the run's peak. The arenas' earlier settings come back when
// it goes. Nothing without an allocator that can.
class FreedPagesKeptBriefly {
  public:
    explicit FreedPagesKeptBriefly(long milliseconds) noexcept;
    ~FreedPagesKeptBriefly();
    FreedPagesKeptBriefly(const FreedPagesKeptBriefly&) = delete;
    FreedPagesKeptBriefly& operator=(const FreedPagesKeptBriefly&) = delete;

  private:
    static constexpr unsigned kMostArenas = 256; // settings kept of the first arenas
    long earlier_[kMostArenas] = {};
    long earlierDefault_ = 0;
    unsigned arenas_ = 0;
    bool set_ = false;
};

} // namespace quarn
