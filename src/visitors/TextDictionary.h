// A dictionary that numbers texts in the order they are first added (0, 1, 2, ...), with both
// directions and the next free number: search phrases, word sets, short referrers, user numbers.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>

namespace quarn {

class TextDictionary {
  public:
    // The text's number; a text not yet known gets the next number, which then grows by one.
    // Never fails.
    std::int32_t Add(std::string_view text);
    // Enters a text under a number given by a store (TABLE_COOKIES, TABLE_REG_USERS); the first
    // number of a text keeps it. The next number moves past the given one.
    void Insert(std::string_view text, std::int32_t number);
    // Empties both maps; the next number becomes 0.
    void Clear();

    // -1 when the text is unknown.
    std::int32_t Find(std::string_view text) const;
    // Null when the number is unknown.
    const std::string* Text(std::int32_t number) const;

    std::int32_t NextNumber() const { return next_; }
    void SetNextNumber(std::int32_t next) { next_ = next; }
    std::size_t Size() const { return numbers_.size(); }
    bool Empty() const { return numbers_.empty(); }
    const std::map<std::string, std::int32_t, std::less<>>& Numbers() const { return numbers_; }
    const std::unordered_map<std::int32_t, std::string>& Texts() const { return texts_; }

  private:
    std::map<std::string, std::int32_t, std::less<>> numbers_;
    std::unordered_map<std::int32_t, std::string> texts_;
    std::int32_t next_ = 0;
};

} // namespace quarn
