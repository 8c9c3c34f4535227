#include "scan/SessionTextPool.h"

#include <functional>
#include <stdexcept>

namespace quarn {

namespace {

constexpr std::size_t kChunkSize = 64 * 1024;

std::size_t HashOf(std::string_view text) { return std::hash<std::string_view>{}(text); }

} // namespace

SessionTextPool::SessionTextPool() : pages_(std::make_unique<std::unique_ptr<const char*[]>[]>(kPages)) {
    Add("");
    Add("-");
}

std::size_t SessionTextPool::Size() const {
    std::lock_guard lock(mutex_);
    return next_;
}

std::size_t SessionTextPool::Probe(std::string_view text, std::size_t hash) const {
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
        const SessionTextId id = slots_[at];
        if (id == kEmpty || View(id) == text) return at;
    }
}

void SessionTextPool::Grow() {
    std::vector<SessionTextId> old(slots_.empty() ? 1024 : slots_.size() * 2, kEmpty);
    old.swap(slots_);
    for (const SessionTextId id : old)
        if (id != kEmpty) slots_[Probe(View(id), HashOf(View(id)))] = id;
}

const char* SessionTextPool::Copy(std::string_view text) {
    const std::size_t need = text.size() + sizeof(std::uint32_t);
    char* at;
    if (need > kChunkSize / 4) {
        chunks_.push_back(std::make_unique<char[]>(need));
        at = chunks_.back().get();
    } else {
        if (need > freeSize_) {
            chunks_.push_back(std::make_unique<char[]>(kChunkSize));
            free_ = chunks_.back().get();
            freeSize_ = kChunkSize;
        }
        at = free_;
        free_ += need;
        freeSize_ -= need;
    }
    const auto size = static_cast<std::uint32_t>(text.size());
    std::memcpy(at, &size, sizeof size);
    std::memcpy(at + sizeof size, text.data(), text.size());
    return at + sizeof size;
}

SessionTextId SessionTextPool::Add(std::string_view text) {
    const std::size_t page = next_ >> kPageBits;
    if (page >= kPages || text.size() > UINT32_MAX) throw std::length_error("session text pool full");
    if (pages_[page] == nullptr) pages_[page] = std::make_unique<const char*[]>(std::size_t{1} << kPageBits);
    pages_[page][next_ & kPageMask] = Copy(text);
    return next_++;
}

SessionTextId SessionTextPool::Keep(std::string_view text) {
    if (text.empty()) return kEmpty;
    if (text == "-") return kDash;
    const std::size_t hash = HashOf(text);
    std::lock_guard lock(mutex_);
    if ((static_cast<std::size_t>(next_) + 1) * 2 > slots_.size()) Grow();
    SessionTextId& slot = slots_[Probe(text, hash)];
    if (slot == kEmpty) slot = Add(text);
    return slot;
}

} // namespace quarn
