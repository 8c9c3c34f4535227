#include "store/TextDictionary.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <stdexcept>

#include "util/OpenTable.h"

namespace quarn {

namespace {
constexpr std::size_t kChunkSize = 64 * 1024;
constexpr std::int32_t kMaxNumber = std::numeric_limits<std::int32_t>::max();
// Numbers up to twice the texts held (and this many more) index the vector directly.
constexpr std::size_t kNearNumbers = 1024;
} // namespace

std::string_view TextDictionary::Keep(std::string_view text) {
    if (text.size() > std::numeric_limits<std::uint32_t>::max()) throw std::length_error("text too long");
    const std::size_t need = text.size() + sizeof(std::uint32_t);
    char* at;
    if (need > kChunkSize / 4) {
        // A long text gets a block of its own so that the current block keeps its free room.
        chunks_.emplace_back(new char[need]);
        at = chunks_.back().get();
    } else {
        // An empty text also gets a place in a block: its data pointer is never null.
        if (free_ == nullptr || freeSize_ < need) {
            chunks_.emplace_back(new char[kChunkSize]);
            free_ = chunks_.back().get();
            freeSize_ = kChunkSize;
        }
        at = free_;
        free_ += need;
        freeSize_ -= need;
    }
    const auto size = static_cast<std::uint32_t>(text.size());
    std::memcpy(at, &size, sizeof size);
    at += sizeof size;
    if (!text.empty()) std::memcpy(at, text.data(), text.size());
    return {at, text.size()};
}

void TextDictionary::Grow() {
    RehashOpenTable(slots_, std::max<std::size_t>(64, slots_.size() * 2),
                    [](const Slot& s) { return s.size == kFreeSlot; });
}

std::int32_t TextDictionary::NumberNew(Slot& s, std::string_view text, std::uint32_t hash) {
    if (count_ >= maxTexts_ || next_ < 0 || next_ == kMaxNumber) return -1;
    const std::int32_t number = next_++;
    const std::string_view kept = Keep(text);
    s.Set(kept, hash, number);
    ++count_;
    FileText(number, kept);
    return number;
}

void TextDictionary::Insert(std::string_view text, std::int32_t number) {
    if (Full()) Grow();
    const std::uint32_t hash = HashOf(text);
    Slot& s = slots_[Probe(text, hash)];
    std::string_view kept;
    if (s.size != kFreeSlot) {
        // A short text's place does not hold its kept copy: its number's text is that copy,
        // unless a damaged store gave that number to another text first.
        if (s.size > kInline)
            kept = {s.Far(), s.size};
        else if (const auto filed = Text(s.number); filed && *filed == text)
            kept = *filed;
        else
            kept = Keep(text);
    } else {
        kept = Keep(text);
        s.Set(kept, hash, number);
        ++count_;
    }
    FileText(number, kept);
    if (number >= next_ && number < kMaxNumber) next_ = number + 1;
}

std::uint64_t TextDictionary::NewEpoch() {
    static std::atomic<std::uint64_t> epochs{0};
    return epochs.fetch_add(1, std::memory_order_relaxed) + 1;
}

void TextDictionary::Clear() {
    epoch_ = NewEpoch();
    slots_.clear();
    count_ = 0;
    byNumber_.clear();
    farNumbers_.clear();
    chunks_.clear();
    free_ = nullptr;
    freeSize_ = 0;
    next_ = 0;
}

void TextDictionary::Reserve(std::size_t n) {
    while (n * 4 > slots_.size() * 3)
        Grow();
    byNumber_.reserve(n);
}

std::int32_t TextDictionary::Find(std::string_view text) const {
    if (slots_.empty()) return -1;
    const Slot& s = slots_[Probe(text, HashOf(text))];
    return s.size == kFreeSlot ? -1 : s.number;
}

void TextDictionary::FileText(std::int32_t number, std::string_view kept) {
    if (!farNumbers_.empty() && farNumbers_.count(number) != 0) return;
    if (number >= 0) {
        const auto at = static_cast<std::size_t>(number);
        if (at < byNumber_.size()) {
            if (byNumber_[at] == nullptr) byNumber_[at] = kept.data();
            return;
        }
        if (at <= 2 * count_ + kNearNumbers) {
            if (at == byNumber_.size())
                byNumber_.push_back(kept.data());
            else {
                byNumber_.resize(at + 1, nullptr);
                byNumber_[at] = kept.data();
            }
            return;
        }
    }
    farNumbers_.emplace(number, kept);
}

std::optional<std::string_view> TextDictionary::FarText(std::int32_t number) const {
    auto it = farNumbers_.find(number);
    if (it == farNumbers_.end()) return std::nullopt;
    return it->second;
}

std::vector<NumberedText> TextDictionary::EntriesBetween(std::int32_t after, std::int32_t before) const {
    std::vector<NumberedText> rows;
    const std::int64_t from = std::max<std::int64_t>(std::int64_t{after} + 1, 0);
    const std::int64_t to = std::min<std::int64_t>(before, static_cast<std::int64_t>(byNumber_.size()));
    for (std::int64_t n = from; n < to; ++n) {
        const char* kept = byNumber_[static_cast<std::size_t>(n)];
        if (kept != nullptr) rows.push_back({static_cast<std::int32_t>(n), KeptText(kept)});
    }
    if (farNumbers_.empty()) return rows;
    for (const auto& [number, text] : farNumbers_)
        if (number > after && number < before) rows.push_back({number, text});
    std::sort(rows.begin(), rows.end(),
              [](const NumberedText& a, const NumberedText& b) { return a.number < b.number; });
    return rows;
}

} // namespace quarn
