#include "store/LookupDictionary.h"

#include <algorithm>
#include <cstring>
#include <functional>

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

std::size_t LookupDictionary::HashOf(std::string_view text) {
    const std::size_t h = std::hash<std::string_view>{}(text);
    return h == 0 ? 1 : h;
}

std::size_t LookupDictionary::Probe(std::string_view text, std::size_t hash) const {
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
        const Slot& s = slots_[at];
        if (s.hash == 0) return at;
        if (s.hash == hash && s.size == text.size() &&
            (text.empty() || std::memcmp(s.data, text.data(), text.size()) == 0))
            return at;
    }
}

void LookupDictionary::Grow() {
    std::vector<Slot> old(std::max<std::size_t>(64, slots_.size() * 2));
    old.swap(slots_);
    const std::size_t mask = slots_.size() - 1;
    for (const Slot& s : old) {
        if (s.hash == 0) continue;
        std::size_t at = s.hash & mask;
        while (slots_[at].hash != 0)
            at = (at + 1) & mask;
        slots_[at] = s;
    }
}

void LookupDictionary::Add(std::size_t at, std::size_t hash, std::string_view kept, std::int32_t number) {
    slots_[at] = {hash, kept.data(), static_cast<std::uint32_t>(kept.size()), number};
    ++count_;
}

std::int32_t LookupDictionary::Number(std::string_view text) {
    const std::size_t hash = HashOf(text);
    if (!slots_.empty()) {
        const Slot& s = slots_[Probe(text, hash)];
        if (s.hash != 0) return s.number;
    }
    if (count_ >= maxTexts_ || next_ < 0 || next_ == kMaxNumber) return -1;
    if ((count_ + 1) * 8 > slots_.size() * 7) Grow();
    const std::int32_t number = next_++;
    const std::string_view kept = Keep(text);
    Add(Probe(kept, hash), hash, kept, number);
    texts_.insert_or_assign(number, kept);
    return number;
}

void LookupDictionary::Insert(std::string_view text, std::int32_t number) {
    const std::size_t hash = HashOf(text);
    if ((count_ + 1) * 8 > slots_.size() * 7) Grow();
    const std::size_t at = Probe(text, hash);
    std::string_view kept;
    if (slots_[at].hash != 0) {
        kept = {slots_[at].data, slots_[at].size};
    } else {
        kept = Keep(text);
        Add(at, hash, kept, number);
    }
    texts_.emplace(number, kept);
    if (number >= next_ && number < kMaxNumber) next_ = number + 1;
}

void LookupDictionary::Clear() {
    slots_.clear();
    count_ = 0;
    texts_.clear();
    chunks_.clear();
    free_ = nullptr;
    freeSize_ = 0;
    next_ = 0;
}

void LookupDictionary::Reserve(std::size_t n) {
    while (n * 8 > slots_.size() * 7)
        Grow();
    texts_.reserve(n);
}

std::int32_t LookupDictionary::Find(std::string_view text) const {
    if (slots_.empty()) return -1;
    const Slot& s = slots_[Probe(text, HashOf(text))];
    return s.hash == 0 ? -1 : s.number;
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
