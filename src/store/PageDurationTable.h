// The timed page views of a report, page id by page id.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <utility>
#include <vector>

namespace quarn {

// The sums of one page's timed views: all of them, and those of visits flagged as referred.
struct PageDuration {
    long totalSeconds = 0;
    long flaggedSeconds = 0;
    long count = 0;
    long flaggedCount = 0;

    void AddStay(long seconds, bool flagged) {
        totalSeconds += seconds;
        ++count;
        if (flagged) {
            flaggedSeconds += seconds;
            ++flaggedCount;
        }
    }
};

// Page ids are dictionary numbers, dense from 0: every session's every stay lands in a slot of
// one flat array rather than a tree node of its own, which the duration pass adds to millions
// of times. Reads walk the pages in id order, as an ordered map would.
class PageDurationTable {
  public:
    class const_iterator {
      public:
        const_iterator(const PageDurationTable* table, std::size_t at) : table_(table), at_(at) { Skip(); }
        std::pair<std::int32_t, const PageDuration&> operator*() const {
            return {static_cast<std::int32_t>(at_), table_->slots_[at_].duration};
        }
        const_iterator& operator++() {
            ++at_;
            Skip();
            return *this;
        }
        bool operator==(const const_iterator& other) const { return at_ == other.at_; }

      private:
        void Skip() {
            while (at_ < table_->slots_.size() && !table_->slots_[at_].present)
                ++at_;
        }
        const PageDurationTable* table_;
        std::size_t at_;
    };

    // The page's sums, made empty on first use. A negative id is no page.
    PageDuration& operator[](std::int32_t page) {
        if (page < 0) throw std::out_of_range("page duration of no page");
        const auto at = static_cast<std::size_t>(page);
        if (at >= slots_.size()) slots_.resize(at + 1);
        Slot& slot = slots_[at];
        if (!slot.present) {
            slot.present = true;
            ++size_;
        }
        return slot.duration;
    }
    const PageDuration* Find(std::int32_t page) const {
        const auto at = static_cast<std::size_t>(page);
        return page >= 0 && at < slots_.size() && slots_[at].present ? &slots_[at].duration : nullptr;
    }
    const PageDuration& at(std::int32_t page) const {
        const PageDuration* d = Find(page);
        if (!d) throw std::out_of_range("no duration of the page");
        return *d;
    }
    // Adds every page's sums of another table to this one's.
    void Add(const PageDurationTable& other) {
        for (const auto& [page, d] : other) {
            PageDuration& sum = (*this)[page];
            sum.totalSeconds += d.totalSeconds;
            sum.flaggedSeconds += d.flaggedSeconds;
            sum.count += d.count;
            sum.flaggedCount += d.flaggedCount;
        }
    }

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    void clear() {
        std::vector<Slot>().swap(slots_);
        size_ = 0;
    }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, slots_.size()}; }

  private:
    struct Slot {
        PageDuration duration;
        bool present = false;
    };
    std::vector<Slot> slots_;
    std::size_t size_ = 0;
};

} // namespace quarn
