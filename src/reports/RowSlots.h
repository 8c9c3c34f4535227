// Flat row tables for the session-based generators: each row key (a text id) gets a slot in a
// vector of tallies, and a row's sessions are a sorted vector of entry indexes. The generators
// meet the sessions in entry order, so a session joins a row at its end or is its last already:
// no node container is built per row, and the cost stays linear in the requests.
#pragma once

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <unordered_map>
#include <utility>
#include <vector>

namespace quarn {

// Entry indexes of the sessions of one row, ascending and each once.
class RowSessions {
  public:
    void Add(std::int32_t entry) {
        if (entries_.empty() || entries_.back() < entry) {
            entries_.push_back(entry);
        } else if (entries_.back() != entry) {
            // Out of entry order: the rare case keeps the list sorted all the same.
            const auto at = std::lower_bound(entries_.begin(), entries_.end(), entry);
            if (*at != entry) entries_.insert(at, entry);
        }
    }
    std::size_t size() const { return entries_.size(); }
    const std::vector<std::int32_t>& Entries() const { return entries_; }

  private:
    std::vector<std::int32_t> entries_;
};

// Slot numbers of row keys, in the order the keys were first met. Ids of the run's text tables
// are small and dense and get a direct index; any other id is hashed.
class IdSlots {
  public:
    struct Found {
        std::int32_t slot;
        bool fresh; // the id was not met before; the caller adds its row
    };
    Found Find(std::int32_t id) {
        if (id >= 0 && id < kDenseLimit) {
            const auto at = static_cast<std::size_t>(id);
            if (at >= dense_.size()) dense_.resize(std::max(at + 1, dense_.size() * 2), -1);
            std::int32_t& slot = dense_[at];
            if (slot >= 0) return {slot, false};
            slot = static_cast<std::int32_t>(ids_.size());
            ids_.push_back(id);
            return {slot, true};
        }
        const auto [it, fresh] = other_.try_emplace(id, static_cast<std::int32_t>(ids_.size()));
        if (fresh) ids_.push_back(id);
        return {it->second, fresh};
    }
    std::size_t size() const { return ids_.size(); }
    // Frees the lookup once every id is in: IdOf and the orders stay, Find may not be called again.
    void DropLookup() {
        std::vector<std::int32_t>().swap(dense_);
        std::unordered_map<std::int32_t, std::int32_t>().swap(other_);
    }
    std::int32_t IdOf(std::int32_t slot) const { return ids_[static_cast<std::size_t>(slot)]; }
    // Every slot, by ascending id (the order of an ordered map of the ids).
    std::vector<std::int32_t> SlotsByAscendingId() const { return SortedByIds(ids_); }
    // The given slots (of ids that are all different), by ascending id.
    static std::vector<std::int32_t> SortedByIds(const std::vector<std::int32_t>& ids) {
        std::vector<std::int32_t> slots(ids.size());
        std::iota(slots.begin(), slots.end(), 0);
        std::sort(slots.begin(), slots.end(), [&ids](std::int32_t a, std::int32_t b) {
            return ids[static_cast<std::size_t>(a)] < ids[static_cast<std::size_t>(b)];
        });
        return slots;
    }

  private:
    static constexpr std::int32_t kDenseLimit = 1 << 24;
    std::vector<std::int32_t> dense_;
    std::vector<std::int32_t> ids_;
    std::unordered_map<std::int32_t, std::int32_t> other_;
};

// Slot numbers of pairs of 32-bit keys (a row and a sub-row key), in the order the pairs were
// first met: one open-addressed table, a probe or two per lookup.
class PairSlots {
  public:
    struct Found {
        std::int32_t slot;
        bool fresh;
    };
    Found Find(std::uint32_t a, std::uint32_t b) {
        if ((count_ + 1) * 2 > keys_.size()) Grow();
        const std::uint64_t key = static_cast<std::uint64_t>(a) << 32 | b;
        for (std::size_t at = Home(key);; at = (at + 1) & (keys_.size() - 1)) {
            if (slots_[at] < 0) {
                keys_[at] = key;
                slots_[at] = static_cast<std::int32_t>(count_++);
                return {slots_[at], true};
            }
            if (keys_[at] == key) return {slots_[at], false};
        }
    }
    std::size_t size() const { return count_; }

  private:
    std::size_t Home(std::uint64_t key) const {
        return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> shift_);
    }
    void Grow() {
        std::vector<std::uint64_t> keys = std::move(keys_);
        std::vector<std::int32_t> slots = std::move(slots_);
        const std::size_t size = std::max<std::size_t>(64, keys.size() * 2);
        keys_.assign(size, 0);
        slots_.assign(size, -1);
        shift_ = 64;
        for (std::size_t n = size; n > 1; n >>= 1)
            --shift_;
        for (std::size_t k = 0; k < keys.size(); ++k) {
            if (slots[k] < 0) continue;
            std::size_t at = Home(keys[k]);
            while (slots_[at] >= 0)
                at = (at + 1) & (size - 1);
            keys_[at] = keys[k];
            slots_[at] = slots[k];
        }
    }

    std::vector<std::uint64_t> keys_;
    std::vector<std::int32_t> slots_;
    std::size_t count_ = 0;
    int shift_ = 64;
};

} // namespace quarn
