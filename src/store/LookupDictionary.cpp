#include "store/LookupDictionary.h"

#include <algorithm>
#include <cstring>

namespace quarn {

namespace {
constexpr std::size_t kChunkSize = 64 * 1024;
constexpr std::int32_t kMaxNumber = std::numeric_limits<std::int32_t>::max();
} // namespace

std::string_view LookupDictionary::Keep(std::string_view text) {
    if (text.empty()) return {};
    if (text.size() > kChunkSize / 4) {
        // A long text gets a block of its own so that the current block keeps its free room.
        chunks_.emplace_back(new char[text.size()]);
        std::memcpy(chunks_.back().get(), text.data(), text.size());
        return {chunks_.back().get(), text.size()};
    }
    if (freeSize_ < text.size()) {
        chunks_.emplace_back(new char[kChunkSize]);
        free_ = chunks_.back().get();
        freeSize_ = kChunkSize;
    }
    std::memcpy(free_, text.data(), text.size());
    const std::string_view kept(free_, text.size());
    free_ += text.size();
    freeSize_ -= text.size();
    return kept;
}

std::int32_t LookupDictionary::Number(std::string_view text) {
    if (auto it = numbers_.find(text); it != numbers_.end()) return it->second;
    if (numbers_.size() >= maxTexts_ || next_ < 0 || next_ == kMaxNumber) return -1;
    const std::int32_t number = next_++;
    const std::string_view kept = Keep(text);
    numbers_.emplace(kept, number);
    texts_.insert_or_assign(number, kept);
    return number;
}

void LookupDictionary::Insert(std::string_view text, std::int32_t number) {
    std::string_view kept;
    if (auto it = numbers_.find(text); it != numbers_.end()) {
        kept = it->first;
    } else {
        kept = Keep(text);
        numbers_.emplace(kept, number);
    }
    texts_.emplace(number, kept);
    if (number >= next_ && number < kMaxNumber) next_ = number + 1;
}

void LookupDictionary::Clear() {
    numbers_.clear();
    texts_.clear();
    chunks_.clear();
    free_ = nullptr;
    freeSize_ = 0;
    next_ = 0;
}

void LookupDictionary::Reserve(std::size_t n) {
    numbers_.reserve(n);
    texts_.reserve(n);
}

std::int32_t LookupDictionary::Find(std::string_view text) const {
    auto it = numbers_.find(text);
    return it == numbers_.end() ? -1 : it->second;
}

const std::string_view* LookupDictionary::Text(std::int32_t number) const {
    auto it = texts_.find(number);
    return it == texts_.end() ? nullptr : &it->second;
}

std::vector<NumberedText> LookupDictionary::EntriesBetween(std::int32_t after, std::int32_t before) const {
    std::vector<NumberedText> rows;
    for (const auto& [number, text] : texts_)
        if (number > after && number < before) rows.push_back({number, text});
    std::sort(rows.begin(), rows.end(),
              [](const NumberedText& a, const NumberedText& b) { return a.number < b.number; });
    return rows;
}

} // namespace quarn
