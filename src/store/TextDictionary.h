// Texts numbered in the order they are first met (pages, queries, referrers, search phrases,
// word sets, cookies, user names), with both directions and the next free number; each text is
// kept once. The scan numbers every hit's texts through it, so a known text costs one probe and
// no allocation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "store/LargeTableMemory.h"

namespace quarn {

// One numbered text as a dictionary table stores it.
struct NumberedText {
    std::int32_t number = 0;
    std::string_view text;
};

class TextDictionary {
  public:
    static constexpr std::size_t kNoLimit = std::numeric_limits<std::size_t>::max();

    // maxTexts: an unknown text gets no number once the dictionary holds that many texts.
    explicit TextDictionary(std::size_t maxTexts = kNoLimit) : maxTexts_(maxTexts), epoch_(NewEpoch()) {}
    TextDictionary(const TextDictionary&) = delete;
    TextDictionary& operator=(const TextDictionary&) = delete;

    // The text's number. An unknown text gets the next number (which then grows by one), or -1
    // when the dictionary is full.
    std::int32_t Number(std::string_view text) {
        // Room first, so that one probe finds the text or the place it goes to.
        if (Full()) Grow();
        const std::uint32_t hash = HashOf(text);
        Slot& s = slots_[Probe(text, hash)];
        return s.size != kFreeSlot ? s.number : NumberNew(s, text, hash);
    }
    // Enters a stored row: a text keeps its first number and a number its first text; the next
    // number moves past number. Rows beyond the limit are entered too (they are numbered already).
    void Insert(std::string_view text, std::int32_t number);
    // Empties both directions; the next number becomes 0.
    void Clear();
    // Prepares room for n texts.
    void Reserve(std::size_t n);

    // -1 when the text is unknown.
    std::int32_t Find(std::string_view text) const;
    // Empty when the number is unknown; the text lives as long as the dictionary is not cleared.
    std::optional<std::string_view> Text(std::int32_t number) const {
        if (number >= 0 && static_cast<std::size_t>(number) < byNumber_.size()) {
            const char* kept = byNumber_[static_cast<std::size_t>(number)];
            if (kept != nullptr) return KeptText(kept);
        }
        return farNumbers_.empty() ? std::nullopt : FarText(number);
    }

    // A value no other dictionary of the process and no earlier state of this one had: a number
    // a caller kept for a text holds while the epoch stays the same (a new dictionary and an
    // emptied one take a new epoch).
    std::uint64_t Epoch() const { return epoch_; }

    std::int32_t NextNumber() const { return next_; }
    void SetNextNumber(std::int32_t next) { next_ = next; }
    // The number of distinct texts; a dictionary that only numbers (never Insert) holds the
    // numbers 0 .. Size() - 1.
    std::size_t Size() const { return count_; }
    bool Empty() const { return count_ == 0; }
    std::size_t MaxTexts() const { return maxTexts_; }

    // The entries whose number lies above `after` and below `before`, in ascending number.
    std::vector<NumberedText>
    EntriesBetween(std::int32_t after, std::int32_t before = std::numeric_limits<std::int32_t>::max()) const;

  private:
    // One place of the open-addressing table, 32 bytes. A text of up to kInline bytes (nearly
    // every page and many queries) is held in the place itself, so that a probe compares it
    // without reading the kept copy, which is a second cache miss; a longer one keeps its first
    // kHead bytes there, then the address of its kept copy.
    static constexpr std::uint32_t kFreeSlot = std::numeric_limits<std::uint32_t>::max();
    static constexpr std::size_t kInline = 20;
    static constexpr std::size_t kHead = kInline - sizeof(const char*);
    struct Slot {
        std::uint32_t hash = 0;
        std::int32_t number = -1;
        std::uint32_t size = kFreeSlot;
        char bytes[kInline] = {};

        const char* Far() const {
            const char* data;
            std::memcpy(&data, bytes + kHead, sizeof data);
            return data;
        }
        bool Holds(std::string_view text, std::uint32_t h) const {
            if (hash != h || size != text.size()) return false;
            if (text.size() <= kInline) return std::memcmp(bytes, text.data(), text.size()) == 0;
            return std::memcmp(bytes, text.data(), kHead) == 0 &&
                   std::memcmp(Far() + kHead, text.data() + kHead, text.size() - kHead) == 0;
        }
        void Set(std::string_view kept, std::uint32_t h, std::int32_t n) {
            hash = h;
            number = n;
            size = static_cast<std::uint32_t>(kept.size());
            if (kept.size() <= kInline) {
                std::memcpy(bytes, kept.data(), kept.size());
            } else {
                std::memcpy(bytes, kept.data(), kHead);
                const char* data = kept.data();
                std::memcpy(bytes + kHead, &data, sizeof data);
            }
        }
    };
    static_assert(sizeof(Slot) == 32);

    static std::uint64_t NewEpoch();
    static std::uint32_t HashOf(std::string_view text) {
        return static_cast<std::uint32_t>(std::hash<std::string_view>{}(text));
    }
    // The place of text, or the free place where it belongs.
    std::size_t Probe(std::string_view text, std::uint32_t hash) const {
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
            const Slot& s = slots_[at];
            if (s.size == kFreeSlot || s.Holds(text, hash)) return at;
        }
    }
    // True when one more text would fill the table past three quarters.
    bool Full() const { return (count_ + 1) * 4 > slots_.size() * 3; }
    // Numbers text, which the free place s is waiting for.
    std::int32_t NumberNew(Slot& s, std::string_view text, std::uint32_t hash);
    std::optional<std::string_view> FarText(std::int32_t number) const;
    void Grow();
    // A lasting copy of text in the dictionary's own storage, its length in the 4 bytes before
    // it; never a null data pointer, so that a numbered empty text differs from an unused number.
    std::string_view Keep(std::string_view text);
    static std::string_view KeptText(const char* kept) {
        std::uint32_t size;
        std::memcpy(&size, kept - sizeof size, sizeof size);
        return {kept, size};
    }
    // Files kept under number unless the number has a text already.
    void FileText(std::int32_t number, std::string_view kept);

    std::vector<Slot, LargeTableAllocator<Slot>> slots_; // size a power of two, at most 3/4 full
    std::size_t count_ = 0;
    // Texts by number: numbers near the ones in use index a vector (the ones a scan hands out
    // are 0, 1, 2, ...); a far or negative number from a damaged store goes to the map so that
    // it cannot make the vector huge. A kept text's address alone: its length is kept before it.
    std::vector<const char*> byNumber_;
    std::unordered_map<std::int32_t, std::string_view> farNumbers_;
    std::int32_t next_ = 0;
    std::size_t maxTexts_;
    std::uint64_t epoch_;

    std::vector<std::unique_ptr<char[]>> chunks_;
    char* free_ = nullptr;
    std::size_t freeSize_ = 0;
};

} // namespace quarn
