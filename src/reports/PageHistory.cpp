#include "reports/PageHistory.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <future>
#include <span>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/AtomicFile.h"
#include "platform/Bytes.h"
#include "reports/AheadTasks.h"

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

// The key counts of one day, summed over the run's and the stored counts (either may be absent),
// into v (its room is kept from day to day).
void SummedKeys(std::span<const PageHistory::Key> a, const PageDayCounts* b, KeyCounts& v) {
    v.clear();
    v.reserve(a.size() + (b ? b->keys.size() : 0));
    auto i = a.begin();
    if (b) {
        auto j = b->keys.begin();
        while (i != a.end() || j != b->keys.end()) {
            if (j == b->keys.end() || (i != a.end() && i->key < j->first)) {
                v.emplace_back(i->key, i->count);
                ++i;
            } else if (i == a.end() || j->first < i->key) {
                v.emplace_back(*j++);
            } else {
                v.emplace_back(i->key, i->count + j->second);
                ++i;
                ++j;
            }
        }
    } else {
        for (; i != a.end(); ++i)
            v.emplace_back(i->key, i->count);
    }
}

// The first `wanted` by count, then key, both descending. A day's keys are unique, so the order
// is strict: the first ones are those of a whole sort.
void SortStrongestFirst(KeyCounts& v, std::size_t wanted) {
    const auto stronger = [](const auto& x, const auto& y) {
        return x.second != y.second ? x.second > y.second : x.first > y.first;
    };
    if (v.size() > wanted)
        std::partial_sort(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(wanted), v.end(), stronger);
    else
        std::sort(v.begin(), v.end(), stronger);
}

// Visits the union of two sequences ordered by their keys in key order: onEntry(key, an element
// of a or null, one of b or null); stops when onEntry gives false.
template <typename A, typename B, typename KeyA, typename KeyB, typename OnEntry>
void ForEachOfBoth(const A& a, const B& b, KeyA keyA, KeyB keyB, OnEntry&& onEntry) {
    auto i = a.begin();
    auto j = b.begin();
    while (i != a.end() || j != b.end()) {
        if (j == b.end() || (i != a.end() && keyA(*i) < keyB(*j))) {
            if (!onEntry(keyA(*i), &*i, nullptr)) return;
            ++i;
        } else if (i == a.end() || keyB(*j) < keyA(*i)) {
            if (!onEntry(keyB(*j), nullptr, &*j)) return;
            ++j;
        } else {
            if (!onEntry(keyA(*i), &*i, &*j)) return;
            ++i;
            ++j;
        }
    }
}
constexpr auto kPageOf = [](const PageHistory::Page& p) { return p.page; };
constexpr auto kDayOf = [](const PageHistory::Day& d) { return d.day; };
constexpr auto kKeyOf = [](const PageHistory::Key& k) { return k.key; };
constexpr auto kMapKey = [](const auto& entry) { return entry.first; };

constexpr std::size_t kPieceBytes = 1 << 20;

} // namespace

namespace {

bool DayKeyBefore(const PageDayKey& a, const PageDayKey& b) {
    return a.day != b.day ? a.day < b.day : a.key < b.key;
}

// Sorts the counts by page, day and key. Page numbers of one dictionary lie close together: the
// counts are moved in place into one stretch per page and each stretch is sorted on its own,
// which is much cheaper than one sort of the whole list.
void SortCounts(std::span<PageDayKey> counts) {
    if (counts.empty()) return;
    std::int32_t lo = counts.front().page, hi = lo;
    for (const PageDayKey& c : counts) {
        lo = std::min(lo, c.page);
        hi = std::max(hi, c.page);
    }
    const std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(hi) - lo) + 1;
    if (span > counts.size() / 2 + 65536) {
        std::sort(counts.begin(), counts.end()); // page numbers far apart
        return;
    }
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
        begin = end[b];
    }
}

} // namespace

PageHistory PageHistory::FromMap(const PageHistoryMap& map) {
    PageHistory h;
    for (const auto& [page, days] : map) {
        h.OpenPage(page);
        for (const auto& [day, c] : days) {
            h.OpenDay(day, c.count);
            for (const auto& [key, count] : c.keys)
                h.keys_.push_back({key, count});
        }
    }
    return h;
}

PageHistoryMap PageHistory::ToMap() const {
    PageHistoryMap map;
    for (const Page& p : Pages()) {
        auto& days = map[p.page];
        for (const Day& d : Days(p)) {
            PageDayCounts& c = days[d.day];
            c.count = d.count;
            for (const Key& k : Keys(d))
                c.keys.emplace_hint(c.keys.end(), k.key, k.count);
        }
    }
    return map;
}

namespace {

// How many pages, days and keys sorted counts make.
struct RunCounts {
    std::size_t pages = 0, days = 0, keys = 0;
};

RunCounts RunsOf(std::span<const PageDayKey> counts) {
    RunCounts runs;
    for (std::size_t i = 0; i < counts.size(); ++i) {
        const bool newPage = i == 0 || counts[i].page != counts[i - 1].page;
        const bool newDay = newPage || counts[i].day != counts[i - 1].day;
        runs.pages += newPage;
        runs.days += newDay;
        runs.keys += newDay || counts[i].key != counts[i - 1].key;
    }
    return runs;
}

} // namespace

void PageHistory::Fill(std::span<const PageDayKey> counts, std::size_t page, std::size_t day,
                       std::size_t key) {
    for (std::size_t i = 0; i < counts.size(); ++i) {
        const bool newPage = i == 0 || counts[i].page != counts[i - 1].page;
        const bool newDay = newPage || counts[i].day != counts[i - 1].day;
        if (newPage) pages_[page++] = {counts[i].page, static_cast<std::uint32_t>(day)};
        if (newDay) days_[day++] = {counts[i].day, 0, static_cast<std::uint32_t>(key)};
        if (newDay || counts[i].key != counts[i - 1].key) keys_[key++] = {counts[i].key, 0};
        ++days_[day - 1].count;
        ++keys_[key - 1].count;
    }
}

void PageHistory::Add(std::vector<PageDayKey>& counts) {
    SortCounts(counts);
    // The runs are counted first so that the arrays are made to size.
    const RunCounts runs = RunsOf(counts);
    PageHistory fresh;
    fresh.pages_.resize(runs.pages);
    fresh.days_.resize(runs.days);
    fresh.keys_.resize(runs.keys);
    fresh.Fill(counts, 0, 0, 0);
    std::vector<PageDayKey>().swap(counts);
    Add(std::move(fresh));
}

void PageHistory::AddRanges(std::vector<PageDayKey>& counts, const std::vector<std::size_t>& ends) {
    const auto range = [&counts](std::size_t begin, std::size_t end) {
        return std::span<PageDayKey>(counts).subspan(begin, end - begin);
    };
    std::vector<RunCounts> runs(ends.size());
    RunStretches(ends, [&](std::size_t k, std::size_t begin, std::size_t end) {
        SortCounts(range(begin, end));
        runs[k] = RunsOf(range(begin, end));
    });
    // The ranges' pages follow each other: each range's pages, days and keys come after those
    // of the ranges before it, filled in place side by side.
    std::vector<RunCounts> firsts(ends.size());
    RunCounts total;
    for (std::size_t k = 0; k < ends.size(); ++k) {
        firsts[k] = total;
        total.pages += runs[k].pages;
        total.days += runs[k].days;
        total.keys += runs[k].keys;
    }
    PageHistory fresh;
    fresh.pages_.resize(total.pages);
    fresh.days_.resize(total.days);
    fresh.keys_.resize(total.keys);
    RunStretches(ends, [&](std::size_t k, std::size_t begin, std::size_t end) {
        fresh.Fill(range(begin, end), firsts[k].pages, firsts[k].days, firsts[k].keys);
    });
    std::vector<PageDayKey>().swap(counts);
    Add(std::move(fresh));
}

void PageHistory::Add(PageHistory&& counted) {
    if (counted.empty()) return;
    *this = empty() ? std::move(counted) : Merged(*this, counted);
}

PageHistory PageHistory::Merged(const PageHistory& a, const PageHistory& b) {
    PageHistory h;
    h.pages_.reserve(a.pages_.size() + b.pages_.size());
    h.days_.reserve(a.days_.size() + b.days_.size());
    h.keys_.reserve(a.keys_.size() + b.keys_.size());
    ForEachOfBoth(
        a.Pages(), b.Pages(), kPageOf, kPageOf, [&](std::int32_t page, const Page* x, const Page* y) {
            h.OpenPage(page);
            const std::span<const Day> none;
            ForEachOfBoth(x ? a.Days(*x) : none, y ? b.Days(*y) : none, kDayOf, kDayOf,
                          [&](std::int32_t day, const Day* u, const Day* v) {
                              h.OpenDay(day, (u ? u->count : 0) + (v ? v->count : 0));
                              const std::span<const Key> noKeys;
                              ForEachOfBoth(
                                  u ? a.Keys(*u) : noKeys, v ? b.Keys(*v) : noKeys, kKeyOf, kKeyOf,
                                  [&](std::int32_t key, const Key* m, const Key* n) {
                                      h.keys_.push_back({key, (m ? m->count : 0) + (n ? n->count : 0)});
                                      return true;
                                  });
                              return true;
                          });
            return true;
        });
    return h;
}

void AddPageDayKeys(std::vector<PageDayKey>& counts, PageHistory& history) { history.Add(counts); }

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

namespace {

// The stored pages whose ids fall in one part of the file.
struct StoredRange {
    PageHistoryMap::const_iterator first, last;
    PageHistoryMap::const_iterator begin() const { return first; }
    PageHistoryMap::const_iterator end() const { return last; }
};

// Appends the records of the run's pages and of the stored ones (two runs of ascending ids) to
// bytes; flush, when it returns false, ends the records there with false.
template <typename Flush>
bool PutRecords(const PageHistory& history, std::span<const PageHistory::Page> pages,
                const StoredRange& stored, std::int32_t cutoff, std::string& bytes, Flush&& flush) {
    bool ok = true;
    std::vector<unsigned char> record;
    record.reserve(4096);
    KeyCounts keys;
    using StoredPage = PageHistoryMap::value_type;
    using KeptDay = PageDayMap::value_type;
    ForEachOfBoth(pages, stored, kPageOf, kMapKey,
                  [&](std::int32_t page, const PageHistory::Page* ours, const StoredPage* kept) {
                      record.assign(8, 0);
                      static const PageDayMap kNoDays;
                      const std::span<const PageHistory::Day> none;
                      ForEachOfBoth(ours ? history.Days(*ours) : none, kept ? kept->second : kNoDays, kDayOf,
                                    kMapKey,
                                    [&](std::int32_t day, const PageHistory::Day* a, const KeptDay* b) {
                                        if (day < cutoff) return true;
                                        if (record.size() >= kPageRecordMark) return false;
                                        const std::size_t head = record.size();
                                        record.resize(head + 9);
                                        le::PutI32(record.data() + head, day);
                                        le::PutI32(record.data() + head + 5,
                                                   (a ? a->count : 0) + (b ? b->second.count : 0));
                                        SummedKeys(a ? history.Keys(*a) : std::span<const PageHistory::Key>(),
                                                   b ? &b->second : nullptr, keys);
                                        SortStrongestFirst(keys, static_cast<std::size_t>(kMaxDayPairs));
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
                      bytes.append(reinterpret_cast<const char*>(record.data()), record.size());
                      if (!flush(bytes)) {
                          ok = false;
                          return false;
                      }
                      return true;
                  });
    return ok;
}

// Below this many pages the file is not worth cutting into parts.
constexpr std::size_t kPagesPerPart = 1024;

} // namespace

std::filesystem::path PreparePageHistoryFile(const std::filesystem::path& file, const PageHistory& history,
                                             std::int32_t referenceTime, bool* damaged, int threads) {
    const std::int32_t cutoff = PageHistoryCutoff(referenceTime);
    // The stored days inside the window, summed with this run's as the records are written:
    // the run's history is not copied.
    PageHistoryMap stored;
    const bool sound = MergePageHistoryFile(file, stored, cutoff);
    if (damaged) *damaged = !sound;

    ReplacementWriter out;
    if (!out.Open(file)) return {};
    const std::span<const PageHistory::Page> pages = history.Pages();
    const std::size_t parts = std::clamp<std::size_t>(pages.size() / kPagesPerPart, 1,
                                                      static_cast<std::size_t>(std::max(threads, 1)));
    if (parts == 1) {
        // The records go to the file a large piece at a time.
        std::string piece;
        const auto put = [&out](std::string& bytes) {
            if (bytes.size() < kPieceBytes) return true;
            const bool sent = out.Append(bytes);
            bytes.clear();
            return sent;
        };
        if (!PutRecords(history, pages, {stored.begin(), stored.end()}, cutoff, piece, put)) return {};
        if (!piece.empty() && !out.Append(piece)) return {};
        return out.Finish();
    }
    // The pages cut into parts by id, each part's records made on a thread of its own and written
    // in their order: the same bytes as one pass.
    std::vector<std::string> bytes(parts);
    const auto make = [&](std::size_t k) {
        const std::size_t begin = pages.size() * k / parts, end = pages.size() * (k + 1) / parts;
        const auto first = k == 0 ? stored.begin() : stored.lower_bound(pages[begin].page);
        const auto last = k + 1 == parts ? stored.end() : stored.lower_bound(pages[end].page);
        PutRecords(history, pages.subspan(begin, end - begin), {first, last}, cutoff, bytes[k],
                   [](std::string&) { return true; });
    };
    std::vector<std::future<void>> beside;
    for (std::size_t k = 1; k < parts; ++k) {
        try {
            beside.push_back(std::async(std::launch::async, make, k));
        } catch (const std::system_error&) {
            break; // the parts no thread takes are made here
        }
    }
    make(0);
    for (std::size_t k = beside.size() + 1; k < parts; ++k)
        make(k);
    for (std::future<void>& part : beside)
        part.get();
    for (const std::string& part : bytes)
        if (!part.empty() && !out.Append(part)) return {};
    return out.Finish();
}

bool WritePageHistoryFile(const std::filesystem::path& file, const PageHistory& history,
                          std::int32_t referenceTime, bool* damaged) {
    const std::filesystem::path written = PreparePageHistoryFile(file, history, referenceTime, damaged);
    return !written.empty() && CommitReplacement(written, file);
}

bool WritePageHistoryFile(const std::filesystem::path& file, const PageHistoryMap& history,
                          std::int32_t referenceTime, bool* damaged) {
    return WritePageHistoryFile(file, PageHistory::FromMap(history), referenceTime, damaged);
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
