// The timed page views of a report, page id by page id.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <utility>
#include <vector>

namespace quarn {

// The sums of one page's timed views: all of them, and those of visits flagged as referred.
// (A run's views of one page number far fewer than 2^31.)
struct PageDuration {
    std::int64_t totalSeconds = 0;
    std::int64_t flaggedSeconds = 0;
    std::int32_t count = 0;
    std::int32_t flaggedCount = 0;

    void AddStay(std::int64_t seconds, bool flagged) {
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
            return {static_cast<std::int32_t>(at_), table_->sums_[at_]};
        }
        const_iterator& operator++() {
            ++at_;
            Skip();
            return *this;
        }
        bool operator==(const const_iterator& other) const { return at_ == other.at_; }

      private:
        void Skip() {
            while (at_ < table_->sums_.size() && !table_->present_[at_])
                ++at_;
        }
        const PageDurationTable* table_;
        std::size_t at_;
    };

    // The page's sums, made empty on first use. A negative id is no page.
    PageDuration& operator[](std::int32_t page) {
        if (page < 0) throw std::out_of_range("page duration of no page");
        const auto at = static_cast<std::size_t>(page);
        if (at >= sums_.size()) {
            sums_.resize(at + 1);
            present_.resize(at + 1, false);
        }
        if (!present_[at]) {
            present_[at] = true;
            ++size_;
        }
        return sums_[at];
    }
    const PageDuration* Find(std::int32_t page) const {
        const auto at = static_cast<std::size_t>(page);
        return page >= 0 && at < sums_.size() && present_[at] ? &sums_[at] : nullptr;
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
        std::vector<PageDuration>().swap(sums_);
        std::vector<bool>().swap(present_);
        size_ = 0;
    }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, sums_.size()}; }

  private:
    // Each report thread keeps a table as long as the dictionary of pages: the sums stay small,
    // and whether a page has any is a bit beside them.
    std::vector<PageDuration> sums_;
    std::vector<bool> present_;
    std::size_t size_ = 0;
};

} // namespace quarn
