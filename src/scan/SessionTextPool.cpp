#include "scan/SessionTextPool.h"

#include <functional>
#include <stdexcept>

#include "util/OpenTable.h"

namespace quarn {

namespace {

constexpr std::size_t kChunkSize = 64 * 1024;

std::uint32_t HashOf(std::string_view text) {
    return static_cast<std::uint32_t>(std::hash<std::string_view>{}(text));
}

} // namespace

SessionTextPool::SessionTextPool() : pages_(std::make_unique<std::unique_ptr<const char*[]>[]>(kPages)) {
    Add("");
    Add("-");
}

std::size_t SessionTextPool::Size() const {
    std::lock_guard lock(mutex_);
    return next_;
}

std::size_t SessionTextPool::Probe(std::string_view text, std::uint32_t hash) const {
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
        const Slot& s = slots_[at];
        if (s.id == kEmpty || (s.hash == hash && KeptText(s.data) == text)) return at;
    }
}

void SessionTextPool::Grow() {
    RehashOpenTable(slots_, slots_.empty() ? 1024 : slots_.size() * 2,
                    [](const Slot& s) { return s.id == kEmpty; });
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
    const std::uint32_t hash = HashOf(text);
    std::lock_guard lock(mutex_);
    if ((static_cast<std::size_t>(next_) + 1) * 4 > slots_.size() * 3) Grow();
    Slot& slot = slots_[Probe(text, hash)];
    if (slot.id == kEmpty) {
        const SessionTextId id = Add(text);
        slot = Slot{View(id).data(), hash, id};
    }
    return slot.id;
}

} // namespace quarn
