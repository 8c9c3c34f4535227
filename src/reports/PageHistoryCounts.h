// The counts of a page history (per page and day, a count and a count per key) as the charts
// read them back from a file, and as a run counts them: flat.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <vector>

namespace quarn {

// Per page and day, where visitors went next (key: next page id, -1 the visit ended, -2 the
// branch ended but the visit went on).
struct PageDayCounts {
    std::int32_t count = 0;
    std::map<std::int32_t, std::int32_t> keys;
    bool operator==(const PageDayCounts&) const = default;
};
using PageHistoryMap = std::map<std::int32_t, std::map<std::int32_t, PageDayCounts>>;

// One count of a history: a page on a day with one key.
struct PageDayKey {
    std::int32_t page, day, key;
    bool operator<(const PageDayKey& o) const {
        return page != o.page ? page < o.page : day != o.day ? day < o.day : key < o.key;
    }
};

// A page history in three flat arrays: the pages ascending, each page's days ascending, each
// day's keys ascending. A run counts one per page view and keeps it until the history file is
// written; as nested maps it took a node per day and per key, five times the room.
class PageHistory {
  public:
    struct Key {
        std::int32_t key, count;
    };
    struct Day {
        std::int32_t day, count;
        std::uint32_t firstKey; // its keys run up to the next day's first
    };
    struct Page {
        std::int32_t page;
        std::uint32_t firstDay; // its days run up to the next page's first
    };

    static PageHistory FromMap(const PageHistoryMap& map);
    PageHistoryMap ToMap() const;

    bool empty() const { return pages_.empty(); }
    std::size_t size() const { return pages_.size(); } // pages
    // The pages, and the days and keys of one of them: spans of this history's own arrays, so
    // page and day must be elements of them.
    std::span<const Page> Pages() const { return pages_; }
    std::span<const Day> Days(const Page& page) const {
        const std::size_t end = &page == &pages_.back() ? days_.size() : (&page + 1)->firstDay;
        return {days_.data() + page.firstDay, end - page.firstDay};
    }
    std::span<const Key> Keys(const Day& day) const {
        const std::size_t end = &day == &days_.back() ? keys_.size() : (&day + 1)->firstKey;
        return {keys_.data() + day.firstKey, end - day.firstKey};
    }
    void clear() { *this = PageHistory(); }

    // Adds the counts (sorted here, then emptied): each adds one to its page and day and one to
    // its key.
    void Add(std::vector<PageDayKey>& counts);
    // Adds a history counted apart: the counts of a page, day and key in both are summed.
    void Add(PageHistory&& counted);
    // As Add(counts), for counts laid out in ranges ending at `ends`, every page of a range below
    // every page of the next: the ranges are sorted and counted side by side, then joined.
    void AddRanges(std::vector<PageDayKey>& counts, const std::vector<std::size_t>& ends);

  private:
    // Puts sorted counts in place from the page, day and key at these indices on (the arrays
    // are made to size before).
    void Fill(std::span<const PageDayKey> counts, std::size_t page, std::size_t day, std::size_t key);
    void OpenPage(std::int32_t page) { pages_.push_back({page, static_cast<std::uint32_t>(days_.size())}); }
    void OpenDay(std::int32_t day, std::int32_t count) {
        days_.push_back({day, count, static_cast<std::uint32_t>(keys_.size())});
    }
    static PageHistory Merged(const PageHistory& a, const PageHistory& b);

    std::vector<Page> pages_;
    std::vector<Day> days_;
    std::vector<Key> keys_;
};

} // namespace quarn
