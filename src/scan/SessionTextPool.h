// The texts of a pass's sessions (referrers, entry pages, addresses, identities, spider and
// system names), each kept once for the whole pass. Most of them repeat across sessions, and a
// session holds a 4-byte number per text instead of a string of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include "store/LargeTableMemory.h"

namespace quarn {

// A kept text's number in its pool; valid as long as the pool that gave it.
using SessionTextId = std::uint32_t;

class SessionTextPool {
  public:
    static constexpr SessionTextId kEmpty = 0;
    static constexpr SessionTextId kDash = 1; // "-", the texts' usual stand-in for "none"

    SessionTextPool();
    SessionTextPool(const SessionTextPool&) = delete;
    SessionTextPool& operator=(const SessionTextPool&) = delete;

    // The number of text (the same for equal texts); safe from any thread.
    SessionTextId Keep(std::string_view text);
    // Reading needs no lock: report threads read the sessions' texts while another thread
    // adds to the pool (a number's place is filled before the number is handed out and never
    // moves).
    std::string_view View(SessionTextId id) const {
        return KeptText(pages_[id >> kPageBits][id & kPageMask]);
    }
    // The number of texts kept, "" and "-" included.
    std::size_t Size() const;

  private:
    static constexpr unsigned kPageBits = 16;
    static constexpr SessionTextId kPageMask = (SessionTextId{1} << kPageBits) - 1;
    static constexpr std::size_t kPages = std::size_t{1} << 15;

    // One place of the table by text: the text's hash and where it is kept beside its number,
    // so that a probe passing other texts reads no text and a found one only its own.
    struct Slot {
        const char* data = nullptr;
        std::uint32_t hash = 0;
        SessionTextId id = kEmpty; // kEmpty: a free place
    };
    static std::string_view KeptText(const char* data) {
        std::uint32_t size;
        std::memcpy(&size, data - sizeof size, sizeof size);
        return {data, size};
    }
    std::size_t Probe(std::string_view text, std::uint32_t hash) const;
    void Grow();
    const char* Copy(std::string_view text);
    SessionTextId Add(std::string_view text);

    mutable std::mutex mutex_;
    // Texts by number: kPages fixed places, each a page of 2^kPageBits texts made when needed.
    std::unique_ptr<std::unique_ptr<const char*[]>[]> pages_;
    SessionTextId next_ = 0;
    std::vector<Slot, LargeTableAllocator<Slot>>
        slots_; // open addressing by text, a power of two, at most 3/4 full
    std::vector<std::unique_ptr<char[]>> chunks_;
    char* free_ = nullptr;
    std::size_t freeSize_ = 0;
};

} // namespace quarn
