// The visitor tables by visitor key (client address, cookie, user name). Every record of a scan
// looks its visitor up here, so the map is one flat open-addressing table: a place keeps the
// key's hash and, for a key of up to 16 bytes (every client address), the key itself, so that a
// look-up nearly always reads one cache line and no node or heap text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "store/LargeTableMemory.h"

namespace quarn {

class TableVectorOfFields;

class VisitorKeyMap {
  public:
    VisitorKeyMap() = default;
    VisitorKeyMap(const VisitorKeyMap&) = delete;
    VisitorKeyMap& operator=(const VisitorKeyMap&) = delete;
    // Leaves other empty (the tables move out to be freed elsewhere).
    VisitorKeyMap(VisitorKeyMap&& other) noexcept;
    VisitorKeyMap& operator=(VisitorKeyMap&&) = delete;

    // Null when no table is filed under key.
    TableVectorOfFields* Find(std::string_view key) const {
        if (slots_.empty()) return nullptr;
        return slots_[Probe(key, HashOf(key))].table;
    }
    std::size_t Count(std::string_view key) const { return Find(key) != nullptr ? 1 : 0; }
    // Files table (not null) under key; a key that has a table keeps it.
    void Emplace(std::string_view key, TableVectorOfFields* table);
    // Takes key's table out of the map (nothing when there is none).
    void Erase(std::string_view key);
    std::size_t Size() const { return count_; }

  private:
    static constexpr std::size_t kInline = 16;
    // A place with a null table is free.
    struct Slot {
        std::uint32_t hash = 0;
        std::uint32_t size = 0;
        union {
            char inline_[kInline] = {};
            const char* kept; // a key longer than kInline, in the map's own storage
        };
        TableVectorOfFields* table = nullptr;
        std::string_view Key() const { return {size <= kInline ? inline_ : kept, size}; }
    };

    static std::uint32_t HashOf(std::string_view key) {
        return static_cast<std::uint32_t>(std::hash<std::string_view>{}(key));
    }
    // The place of key, or the free place where it belongs.
    std::size_t Probe(std::string_view key, std::uint32_t hash) const {
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
            const Slot& s = slots_[at];
            if (s.table == nullptr) return at;
            if (s.hash == hash && s.size == key.size() && s.Key() == key) return at;
        }
    }
    void Grow();
    const char* Keep(std::string_view key);

    std::vector<Slot, LargeTableAllocator<Slot>> slots_; // size a power of two, at most half full
    std::size_t count_ = 0;
    // Long keys; an erased one keeps its bytes until the map goes (erasing is rare: an address
    // that joins an identity).
    std::vector<std::unique_ptr<char[]>> chunks_;
    char* free_ = nullptr;
    std::size_t freeSize_ = 0;
};

} // namespace quarn
