#include "scan/VisitorKeyMap.h"

#include <algorithm>
#include <utility>

#include "util/OpenTable.h"

namespace quarn {

namespace {
constexpr std::size_t kChunkSize = 64 * 1024;
} // namespace

VisitorKeyMap::VisitorKeyMap(VisitorKeyMap&& other) noexcept
    : slots_(std::move(other.slots_)), count_(std::exchange(other.count_, 0)),
      chunks_(std::move(other.chunks_)), free_(std::exchange(other.free_, nullptr)),
      freeSize_(std::exchange(other.freeSize_, 0)) {
    other.slots_.clear();
    other.chunks_.clear();
}

const char* VisitorKeyMap::Keep(std::string_view key) {
    if (key.size() > kChunkSize / 4) {
        chunks_.emplace_back(new char[key.size()]);
        std::memcpy(chunks_.back().get(), key.data(), key.size());
        return chunks_.back().get();
    }
    if (freeSize_ < key.size()) {
        chunks_.emplace_back(new char[kChunkSize]);
        free_ = chunks_.back().get();
        freeSize_ = kChunkSize;
    }
    char* at = free_;
    std::memcpy(at, key.data(), key.size());
    free_ += key.size();
    freeSize_ -= key.size();
    return at;
}

void VisitorKeyMap::Grow() {
    RehashOpenTable(slots_, std::max<std::size_t>(64, slots_.size() * 2),
                    [](const Slot& s) { return s.table == nullptr; });
}

void VisitorKeyMap::Emplace(std::string_view key, TableVectorOfFields* table) {
    if ((count_ + 1) * 2 > slots_.size()) Grow();
    const std::uint32_t hash = HashOf(key);
    Slot& s = slots_[Probe(key, hash)];
    if (s.table != nullptr) return;
    s.hash = hash;
    s.size = static_cast<std::uint32_t>(key.size());
    if (key.size() <= kInline)
        std::memcpy(s.inline_, key.data(), key.size());
    else
        s.kept = Keep(key);
    s.table = table;
    ++count_;
}

void VisitorKeyMap::Erase(std::string_view key) {
    if (slots_.empty()) return;
    const std::size_t mask = slots_.size() - 1;
    std::size_t hole = Probe(key, HashOf(key));
    if (slots_[hole].table == nullptr) return;
    // Later places of the same run move back into the hole when their home lies at or before
    // it, so that no key ends up behind a free place it would never be looked for past.
    for (std::size_t at = (hole + 1) & mask; slots_[at].table != nullptr; at = (at + 1) & mask) {
        const std::size_t home = slots_[at].hash & mask;
        const bool homeInRun = hole <= at ? (home > hole && home <= at) : (home > hole || home <= at);
        if (homeInRun) continue;
        slots_[hole] = slots_[at];
        hole = at;
    }
    slots_[hole] = Slot{};
    --count_;
}

} // namespace quarn
