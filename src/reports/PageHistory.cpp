#include "reports/PageHistory.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/AtomicFile.h"
#include "platform/Bytes.h"

namespace quarn {

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const {
        if (f) std::fclose(f);
    }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

// Reads a file strictly inside its size as the file system gave it.
class BoundedReader {
  public:
    explicit BoundedReader(const std::filesystem::path& file) {
        std::error_code ec;
        const auto size = std::filesystem::file_size(file, ec);
        if (ec || size == 0) return;
        size_ = static_cast<std::int64_t>(size);
        f_.reset(std::fopen(file.c_str(), "rb"));
    }
    bool Open() const { return f_ != nullptr; }
    std::int64_t Size() const { return size_; }
    std::int64_t Position() const { return pos_; }
    bool Seek(std::int64_t offset) {
        if (!f_ || offset < 0 || offset > size_) return false;
        if (std::fseek(f_.get(), static_cast<long>(offset), SEEK_SET) != 0) return false;
        pos_ = offset;
        return true;
    }
    bool Read(void* p, std::size_t n) {
        if (!f_ || static_cast<std::int64_t>(n) > size_ - pos_) return false;
        if (std::fread(p, 1, n, f_.get()) != n) return false;
        pos_ += static_cast<std::int64_t>(n);
        return true;
    }

  private:
    FileHandle f_;
    std::int64_t size_ = 0;
    std::int64_t pos_ = 0;
};

struct StoredDay {
    std::int32_t day = 0;
    std::int32_t count = 0;
    std::vector<std::pair<std::int32_t, std::int32_t>> pairs;
};

// Reads the day records of one page record whose header was just read; onDay for
// each whole day. False when a day was cut by the record's length or the file's end.
template <typename OnDay> bool ReadDays(BoundedReader& in, std::int32_t length, OnDay&& onDay) {
    std::int64_t consumed = 8;
    StoredDay d;
    while (consumed < length) {
        unsigned char head[9];
        if (length - consumed < 9 || !in.Read(head, 9)) return false;
        d.day = le::GetI32(head);
        const int n = static_cast<signed char>(head[4]);
        d.count = le::GetI32(head + 5);
        consumed += 9;
        if (n < 0 || length - consumed < 8LL * n) return false;
        d.pairs.clear();
        for (int k = 0; k < n; ++k) {
            unsigned char pair[8];
            if (!in.Read(pair, 8)) return false;
            d.pairs.emplace_back(le::GetI32(pair), le::GetI32(pair + 4));
        }
        consumed += 8LL * n;
        onDay(d);
    }
    return true;
}

// Calls onRecord(pageId, start, length) for each page record header; the callee reads or skips
// the days. False when the file ended inside a record or a length was impossible.
template <typename OnRecord> bool ForEachRecord(BoundedReader& in, OnRecord&& onRecord) {
    std::int64_t at = 0;
    while (at < in.Size()) {
        unsigned char head[8];
        if (!in.Seek(at) || !in.Read(head, 8)) return false;
        const std::int32_t length = le::GetI32(head);
        const std::int32_t page = le::GetI32(head + 4);
        if (length < 8 || length > in.Size() - at) return false;
        if (!onRecord(page, at, length)) return false;
        at += length;
    }
    return true;
}

using KeyCounts = std::vector<std::pair<std::int32_t, std::int32_t>>;

// The key counts of one day, summed over the stored and this run's counts (either may be null).
KeyCounts SummedKeys(const PageDayCounts* a, const PageDayCounts* b) {
    KeyCounts v;
    if (a && b) {
        v.reserve(a->keys.size() + b->keys.size());
        auto i = a->keys.begin(), j = b->keys.begin();
        while (i != a->keys.end() || j != b->keys.end()) {
            if (j == b->keys.end() || (i != a->keys.end() && i->first < j->first)) {
                v.emplace_back(*i++);
            } else if (i == a->keys.end() || j->first < i->first) {
                v.emplace_back(*j++);
            } else {
                v.emplace_back(i->first, i->second + j->second);
                ++i;
                ++j;
            }
        }
    } else if (const PageDayCounts* one = a ? a : b) {
        v.assign(one->keys.begin(), one->keys.end());
    }
    return v;
}

// By count, then key, both descending.
void SortStrongestFirst(KeyCounts& v) {
    std::sort(v.begin(), v.end(), [](const auto& x, const auto& y) {
        return x.second != y.second ? x.second > y.second : x.first > y.first;
    });
}

// Visits the union of two ordered maps in key order: onEntry(key, a value or null, b value or null).
template <typename Map, typename OnEntry> void ForEachOfBoth(const Map* a, const Map* b, OnEntry&& onEntry) {
    static const Map kEmpty;
    if (!a) a = &kEmpty;
    if (!b) b = &kEmpty;
    auto i = a->begin(), j = b->begin();
    while (i != a->end() || j != b->end()) {
        if (j == b->end() || (i != a->end() && i->first < j->first)) {
            if (!onEntry(i->first, &i->second, nullptr)) return;
            ++i;
        } else if (i == a->end() || j->first < i->first) {
            if (!onEntry(j->first, nullptr, &j->second)) return;
            ++j;
        } else {
            if (!onEntry(i->first, &i->second, &j->second)) return;
            ++i;
            ++j;
        }
    }
}

bool WriteAll(std::FILE* f, const std::vector<unsigned char>& bytes) {
    return bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
}

} // namespace

namespace {

// Adds one page's counts, sorted by day and key. Each map is entered at the place after the
// previous entry, which is where the next one goes when the map held none of them.
void AddPageCounts(const PageDayKey* begin, const PageDayKey* end, PageHistoryMap& history,
                   PageHistoryMap::iterator& pageHint) {
    const auto pageAt = history.try_emplace(pageHint, begin->page);
    pageHint = std::next(pageAt);
    PageDayMap& days = pageAt->second;
    auto dayHint = days.end();
    for (const PageDayKey* i = begin; i != end;) {
        const std::int32_t day = i->day;
        const auto dayAt = days.try_emplace(dayHint, day);
        dayHint = std::next(dayAt);
        PageDayCounts& c = dayAt->second;
        auto keyHint = c.keys.end();
        while (i != end && i->day == day) {
            const std::int32_t key = i->key;
            std::int32_t n = 0;
            for (; i != end && i->day == day && i->key == key; ++i)
                ++n;
            c.count += n;
            const auto keyAt = c.keys.try_emplace(keyHint, key, 0);
            keyAt->second += n;
            keyHint = std::next(keyAt);
        }
    }
}

bool DayKeyBefore(const PageDayKey& a, const PageDayKey& b) {
    return a.day != b.day ? a.day < b.day : a.key < b.key;
}

} // namespace

void AddPageDayKeys(std::vector<PageDayKey>& counts, PageHistoryMap& history) {
    if (counts.empty()) return;
    std::int32_t lo = counts.front().page, hi = lo;
    for (const PageDayKey& c : counts) {
        lo = std::min(lo, c.page);
        hi = std::max(hi, c.page);
    }
    auto pageHint = history.begin();
    const std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(hi) - lo) + 1;
    if (span > counts.size() / 2 + 65536) {
        // Page numbers far apart: one sort of the whole list.
        std::sort(counts.begin(), counts.end());
        for (std::size_t i = 0; i < counts.size();) {
            std::size_t j = i;
            while (j < counts.size() && counts[j].page == counts[i].page)
                ++j;
            AddPageCounts(counts.data() + i, counts.data() + j, history, pageHint);
            i = j;
        }
        counts.clear();
        return;
    }
    // Page numbers of one dictionary lie close together: the counts are moved in place into one
    // stretch per page, and each stretch is sorted on its own.
    const auto bucket = [lo](const PageDayKey& c) { return static_cast<std::size_t>(c.page - lo); };
    std::vector<std::uint32_t> end(static_cast<std::size_t>(span), 0);
    for (const PageDayKey& c : counts)
        ++end[bucket(c)];
    std::vector<std::uint32_t> next(end.size());
    std::uint32_t at = 0;
    for (std::size_t b = 0; b < end.size(); ++b) {
        next[b] = at;
        at += end[b];
        end[b] = at;
    }
    for (std::size_t b = 0; b < end.size(); ++b) {
        while (next[b] < end[b]) {
            PageDayKey v = counts[next[b]];
            for (std::size_t d = bucket(v); d != b; d = bucket(v))
                std::swap(v, counts[next[d]++]);
            counts[next[b]++] = v;
        }
    }
    std::size_t begin = 0;
    for (std::size_t b = 0; b < end.size(); ++b) {
        if (begin == end[b]) continue;
        std::sort(counts.begin() + static_cast<std::ptrdiff_t>(begin),
                  counts.begin() + static_cast<std::ptrdiff_t>(end[b]), DayKeyBefore);
        AddPageCounts(counts.data() + begin, counts.data() + end[b], history, pageHint);
        begin = end[b];
    }
    counts.clear();
}

std::int32_t DayStartOf(std::int32_t time) {
    if (time < 0) return time;
    return time - time % kSecondsPerDay;
}

std::int32_t PageHistoryCutoff(std::int32_t referenceTime) {
    const std::int64_t cutoff = static_cast<std::int64_t>(DayStartOf(referenceTime)) - kPageHistoryWindow;
    return static_cast<std::int32_t>(std::max<std::int64_t>(cutoff, INT32_MIN));
}

bool MergePageHistoryFile(const std::filesystem::path& file, PageHistoryMap& history, std::int32_t cutoff) {
    BoundedReader in(file);
    if (!in.Open()) return true;
    return ForEachRecord(in, [&](std::int32_t page, std::int64_t, std::int32_t length) {
        PageDayMap* days = nullptr;
        auto known = history.find(page);
        if (known != history.end()) days = &known->second;
        return ReadDays(in, length, [&](const StoredDay& d) {
            if (d.day < cutoff) return;
            if (!days) days = &history[page];
            PageDayCounts& c = (*days)[d.day];
            c.count += d.count;
            for (const auto& [key, count] : d.pairs)
                c.keys[key] += count;
        });
    });
}

bool WritePageHistoryFile(const std::filesystem::path& file, const PageHistoryMap& history,
                          std::int32_t referenceTime, bool* damaged) {
    const std::int32_t cutoff = PageHistoryCutoff(referenceTime);
    // The stored days inside the window, summed with this run's as the records are written:
    // the run's history is not copied.
    PageHistoryMap stored;
    const bool sound = MergePageHistoryFile(file, stored, cutoff);
    if (damaged) *damaged = !sound;

    const std::filesystem::path temp = ReplacementName(file);
    bool ok = true;
    {
        FileHandle out(std::fopen(temp.c_str(), "wb"));
        if (!out) return false;
        std::vector<unsigned char> record;
        record.reserve(4096);
        ForEachOfBoth(
            &history, &stored, [&](std::int32_t page, const PageDayMap* ours, const PageDayMap* kept) {
                record.assign(8, 0);
                ForEachOfBoth(
                    ours, kept, [&](std::int32_t day, const PageDayCounts* a, const PageDayCounts* b) {
                        if (day < cutoff) return true;
                        if (record.size() >= kPageRecordMark) return false;
                        const std::size_t head = record.size();
                        record.resize(head + 9);
                        le::PutI32(record.data() + head, day);
                        le::PutI32(record.data() + head + 5, (a ? a->count : 0) + (b ? b->count : 0));
                        KeyCounts keys = SummedKeys(a, b);
                        SortStrongestFirst(keys);
                        int n = 0;
                        for (const auto& [key, count] : keys) {
                            if (n == kMaxDayPairs || record.size() >= kPageRecordMark) break;
                            const std::size_t at = record.size();
                            record.resize(at + 8);
                            le::PutI32(record.data() + at, key);
                            le::PutI32(record.data() + at + 4, count);
                            ++n;
                        }
                        record[head + 4] = static_cast<unsigned char>(n);
                        return true;
                    });
                le::PutI32(record.data(), static_cast<std::int32_t>(record.size()));
                le::PutI32(record.data() + 4, page);
                if (!WriteAll(out.get(), record)) {
                    ok = false;
                    return false;
                }
                return true;
            });
        if (std::fflush(out.get()) != 0) ok = false;
        if (std::fclose(out.release()) != 0) ok = false;
    }
    if (ok) return CommitReplacement(temp, file);
    std::error_code ec;
    std::filesystem::remove(temp, ec);
    return false;
}

void LoadPageHistoryRecord(const std::filesystem::path& file, std::int64_t offset, PageDayMap& result) {
    BoundedReader in(file);
    if (!in.Open() || offset < 0 || offset > in.Size() - 8) return;
    unsigned char head[8];
    if (!in.Seek(offset) || !in.Read(head, 8)) return;
    const std::int32_t length = le::GetI32(head);
    ReadDays(in, length, [&](const StoredDay& d) {
        PageDayCounts c;
        c.count = d.count;
        for (const auto& [key, count] : d.pairs)
            c.keys.emplace(key, count);
        result.emplace(d.day, std::move(c));
    });
}

std::map<std::int32_t, std::int64_t> IndexPageHistoryFile(const std::filesystem::path& file) {
    std::map<std::int32_t, std::int64_t> index;
    BoundedReader in(file);
    if (!in.Open()) return index;
    ForEachRecord(in, [&](std::int32_t page, std::int64_t start, std::int32_t) {
        index.emplace(page, start);
        return true;
    });
    return index;
}

} // namespace quarn
