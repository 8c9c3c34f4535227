// Session numbers as one sorted vector: a tenth of a node set's room, read in the order every
// report wants.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace quarn {

// Session numbers (indexes in the scan's entry table) in ascending order, each once. The scan
// hands sessions over in ascending order, so adding is an append in the usual case.
class SessionSet {
  public:
    // True when the session was not in the set yet.
    bool Add(std::int32_t session) {
        if (numbers_.empty() || session > numbers_.back()) {
            numbers_.push_back(session);
            return true;
        }
        if (session == numbers_.back()) return false;
        auto it = std::lower_bound(numbers_.begin(), numbers_.end(), session);
        if (it != numbers_.end() && *it == session) return false;
        numbers_.insert(it, session);
        return true;
    }
    // Merging many sets: append them all, then Normalize once.
    void AppendUnordered(const SessionSet& other) {
        numbers_.insert(numbers_.end(), other.numbers_.begin(), other.numbers_.end());
    }
    void AppendUnordered(std::int32_t session) { numbers_.push_back(session); }
    void Reserve(std::size_t n) { numbers_.reserve(n); }
    void Normalize() {
        if (!std::is_sorted(numbers_.begin(), numbers_.end())) std::sort(numbers_.begin(), numbers_.end());
        numbers_.erase(std::unique(numbers_.begin(), numbers_.end()), numbers_.end());
    }
    bool Contains(std::int32_t session) const {
        return std::binary_search(numbers_.begin(), numbers_.end(), session);
    }
    std::size_t Size() const { return numbers_.size(); }
    bool Empty() const { return numbers_.empty(); }
    void Clear() { numbers_.clear(); }
    const std::vector<std::int32_t>& Numbers() const { return numbers_; }
    auto begin() const { return numbers_.begin(); }
    auto end() const { return numbers_.end(); }

  private:
    std::vector<std::int32_t> numbers_;
};

} // namespace quarn
