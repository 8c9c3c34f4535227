#include "visitors/TextDictionary.h"

#include <cstdint>

namespace quarn {

std::int32_t TextDictionary::Add(std::string_view text) {
    auto it = numbers_.find(text);
    if (it != numbers_.end()) {
        return it->second;
    }
    const std::int32_t number = next_++;
    numbers_.emplace(std::string(text), number);
    texts_[number] = std::string(text);
    return number;
}

void TextDictionary::Insert(std::string_view text, std::int32_t number) {
    auto it = numbers_.find(text);
    if (it == numbers_.end()) {
        numbers_.emplace(std::string(text), number);
    }
    texts_.emplace(number, std::string(text));
    if (number >= next_ && number < INT32_MAX) {
        next_ = number + 1;
    }
}

void TextDictionary::Clear() {
    numbers_.clear();
    texts_.clear();
    next_ = 0;
}

std::int32_t TextDictionary::Find(std::string_view text) const {
    auto it = numbers_.find(text);
    return it == numbers_.end() ? -1 : it->second;
}

const std::string* TextDictionary::Text(std::int32_t number) const {
    auto it = texts_.find(number);
    return it == texts_.end() ? nullptr : &it->second;
}

} // namespace quarn
