// The texts of a pass's sessions (referrers, entry pages, addresses, identities, spider and
// system names), each kept once for the whole pass. Most of them repeat across sessions, and a
// session holds an 8-byte handle per text instead of a string of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

namespace quarn {

// A kept text: reading it needs neither the pool nor a lock, so report threads read the
// sessions' texts while another thread adds to the pool. Valid as long as the pool that made it.
class SessionText {
  public:
    constexpr SessionText() = default;
    std::string_view View() const {
        if (data_ == nullptr) return {};
        std::uint32_t size;
        std::memcpy(&size, data_ - sizeof size, sizeof size);
        return {data_, size};
    }
    // "-", the texts' usual stand-in for "none", kept outside any pool.
    static SessionText Dash();

  private:
    friend class SessionTextPool;
    explicit constexpr SessionText(const char* data) : data_(data) {}
    const char* data_ = nullptr; // the text, its 32-bit length in front; null: the empty text
};

class SessionTextPool {
  public:
    SessionTextPool() = default;
    SessionTextPool(const SessionTextPool&) = delete;
    SessionTextPool& operator=(const SessionTextPool&) = delete;

    // The kept copy of text (the same handle for equal texts); safe from any thread.
    SessionText Keep(std::string_view text);
    std::size_t Size() const;

  private:
    std::size_t Probe(std::string_view text, std::size_t hash) const;
    void Grow();
    const char* Copy(std::string_view text);

    mutable std::mutex mutex_;
    std::vector<const char*> slots_; // open addressing, a power of two, at most half full
    std::size_t count_ = 0;
    std::vector<std::unique_ptr<char[]>> chunks_;
    char* free_ = nullptr;
    std::size_t freeSize_ = 0;
};

} // namespace quarn
