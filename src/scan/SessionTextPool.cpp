#include "scan/SessionTextPool.h"

#include <functional>

namespace quarn {

namespace {

constexpr std::size_t kChunkSize = 64 * 1024;

std::size_t HashOf(std::string_view text) { return std::hash<std::string_view>{}(text); }

} // namespace

SessionText SessionText::Dash() {
    static constexpr char kDash[] = {1, 0, 0, 0, '-'};
    static_assert(sizeof(std::uint32_t) == 4);
    return SessionText(kDash + 4);
}

std::size_t SessionTextPool::Size() const {
    std::lock_guard lock(mutex_);
    return count_;
}

std::size_t SessionTextPool::Probe(std::string_view text, std::size_t hash) const {
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
        const char* kept = slots_[at];
        if (kept == nullptr || SessionText(kept).View() == text) return at;
    }
}

void SessionTextPool::Grow() {
    std::vector<const char*> old(slots_.empty() ? 1024 : slots_.size() * 2, nullptr);
    old.swap(slots_);
    for (const char* kept : old)
        if (kept != nullptr) slots_[Probe(SessionText(kept).View(), HashOf(SessionText(kept).View()))] = kept;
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

SessionText SessionTextPool::Keep(std::string_view text) {
    if (text.empty()) return SessionText();
    if (text == "-") return SessionText::Dash();
    const std::size_t hash = HashOf(text);
    std::lock_guard lock(mutex_);
    if ((count_ + 1) * 2 > slots_.size()) Grow();
    const char*& slot = slots_[Probe(text, hash)];
    if (slot == nullptr) {
        slot = Copy(text);
        ++count_;
    }
    return SessionText(slot);
}

} // namespace quarn
