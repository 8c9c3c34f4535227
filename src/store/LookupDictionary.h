// A hash dictionary that numbers texts (pages, queries, referrer pages) in the order they are
// first met, with both directions and the next free number; each text is kept once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quarn {

// One numbered text as a dictionary table stores it.
struct NumberedText {
    std::int32_t number = 0;
    std::string_view text;
};

class LookupDictionary {
  public:
    static constexpr std::size_t kNoLimit = std::numeric_limits<std::size_t>::max();

    // maxTexts: an unknown text gets no number once the dictionary holds that many texts.
    explicit LookupDictionary(std::size_t maxTexts = kNoLimit) : maxTexts_(maxTexts) {}
    LookupDictionary(const LookupDictionary&) = delete;
    LookupDictionary& operator=(const LookupDictionary&) = delete;

    // The text's number. An unknown text gets the next number (which then grows by one), or -1
    // when the dictionary is full. A known text costs one hash look-up and no allocation.
    std::int32_t Number(std::string_view text);
    // Enters a stored row: a text keeps its first number and a number its first text; the next
    // number moves past number. Rows beyond the limit are entered too (they are numbered already).
    void Insert(std::string_view text, std::int32_t number);
    // Empties both directions; the next number becomes 0.
    void Clear();
    // Prepares room for n texts.
    void Reserve(std::size_t n);

    // -1 when the text is unknown.
    std::int32_t Find(std::string_view text) const;
    // Null when the number is unknown; the text lives as long as the dictionary is not cleared.
    const std::string_view* Text(std::int32_t number) const;

    std::int32_t NextNumber() const { return next_; }
    void SetNextNumber(std::int32_t next) { next_ = next; }
    std::size_t Size() const { return count_; }
    bool Empty() const { return count_ == 0; }
    std::size_t MaxTexts() const { return maxTexts_; }

    // The entries whose number lies above `after` and below `before`, in ascending number.
    std::vector<NumberedText>
    EntriesBetween(std::int32_t after, std::int32_t before = std::numeric_limits<std::int32_t>::max()) const;

  private:
    // One place of the open-addressing table; hash 0 marks a free place.
    struct Slot {
        std::size_t hash = 0;
        const char* data = nullptr;
        std::uint32_t size = 0;
        std::int32_t number = -1;
    };

    static std::size_t HashOf(std::string_view text);
    // The place of text, or the free place where it belongs.
    std::size_t Probe(std::string_view text, std::size_t hash) const;
    void Grow();
    // A lasting copy of text in the dictionary's own storage.
    std::string_view Keep(std::string_view text);
    void Add(std::size_t at, std::size_t hash, std::string_view kept, std::int32_t number);

    std::vector<Slot> slots_; // size a power of two, at most 7/8 full
    std::size_t count_ = 0;
    std::unordered_map<std::int32_t, std::string_view> texts_;
    std::int32_t next_ = 0;
    std::size_t maxTexts_;

    std::vector<std::unique_ptr<char[]>> chunks_;
    char* free_ = nullptr;
    std::size_t freeSize_ = 0;
};

} // namespace quarn
