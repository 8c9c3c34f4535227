// The referrer statistics of one scan: the maps keyed by text that the referrer reports read
// (words, phrases, word sets, pages, engines, external referrers, entry pages, referrer types).
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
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

// Hash and equality that let the maps be searched with a string_view without making a string.
struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const noexcept {
        return std::hash<std::string_view>{}(text);
    }
};
struct TextEqual {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const noexcept { return a == b; }
};
template <class Value> using TextMap = std::unordered_map<std::string, Value, TextHash, TextEqual>;

} // namespace quarn

#if defined(__GLIBCXX__)
// The standard library keeps each node's hash only for hashes it deems slow; without it every
// look-up and every rehash hashes the stored texts again, which made the maps the scan's cost.
template <> struct std::__is_fast_hash<quarn::TextHash> : std::false_type {};
#endif

namespace quarn {

// Finds key in map, entering a default value under it when missing.
template <class Value> Value& Entry(TextMap<Value>& map, std::string_view key) {
    auto it = map.find(key);
    if (it == map.end()) it = map.emplace(std::string(key), Value{}).first;
    return it->second;
}

// One sub-key of a statistics entry (a page, a phrase or word set, a detailed referrer).
struct SubStat {
    std::int32_t count = 0;
    SessionSet sessions;

    void Add(std::int32_t session) {
        ++count;
        sessions.Add(session);
    }
};
using SubStatMap = TextMap<SubStat>;

// One visit of a statistics entry: the hit time in calendar seconds and the session number.
struct RefererVisit {
    std::int32_t time = 0;
    std::int32_t session = 0;
    bool operator==(const RefererVisit&) const = default;
};

// The value of every statistics map, keyed by its text.
struct RefererStat {
    std::int32_t visitCount = 0;
    SessionSet sessions;
    std::int32_t cookieSessions = 0; // sessions of the set that carry an identity cookie
    // (sessions and cookieSessions are complete once the scan ends)
    // Every visit in the order the scan met it; readers wanting time order sort a copy.
    std::vector<RefererVisit> visits;
    std::int32_t entryCounter = 0; // page statistics: visits that came from a search engine
    SubStatMap pages;
    SubStatMap phrases;                 // phrases, or word sets in the page-by-word-set map
    SubStatMap details;                 // external referrers: the full referrer texts
    TextMap<std::int32_t> engineVisits; // page statistics: engine name -> visits to the page
    // (a page's phrases and engine visits are complete once the scan ends)

    // One visit of the session at time. The session set and the cookie count follow from the
    // visits when the scan ends (RefererManager::CompleteStatistics).
    void AddVisit(std::int32_t session, std::int32_t time) {
        ++visitCount;
        visits.push_back({time, session});
    }
};
using RefererStatMap = TextMap<RefererStat>;
using EntryPageMap = SubStatMap; // page -> entries and their sessions

// Referrer types of a session's first counted page, and the rows they name.
inline constexpr std::int32_t kReferrerSearchEngine = 0;
inline constexpr std::int32_t kReferrerExternal = 1;
inline constexpr std::int32_t kReferrerInternal = 2;
inline constexpr std::int32_t kReferrerNone = 3;
inline constexpr std::array<const char*, 4> kReferrerTypeTexts = {"Search Engines", "External websites",
                                                                  "Internal Referers", "No Referer"};
using ReferrerTypeMap = std::unordered_map<std::int32_t, std::int32_t>; // session -> type
using ReferrerTypeCounters = std::array<std::int32_t, 4>;

struct RefererStatistics {
    RefererStatMap phrases; // with the pages each phrase led to
    RefererStatMap pages;   // pages reached from outside the site
    // Derived from the phrases when the scan ends (RefererManager::CompleteStatistics): a word
    // or word set counts every referral whose phrase holds it, once per referral. The
    // page-by-word-set entries carry counts and sessions, no visits.
    RefererStatMap words;
    RefererStatMap wordSets;          // with the pages they led to
    RefererStatMap pageByWordSet;     // page -> its word sets in `phrases`
    RefererStatMap engineByPage;      // engine name -> its pages and phrases
    RefererStatMap externalReferrers; // short referrer -> its pages and full referrers
    EntryPageMap entryNoReferrer;     // first pages without a referrer
    EntryPageMap entryInternal;       // first pages from an internal referrer
    ReferrerTypeMap referrerTypes;
    ReferrerTypeCounters typeCounters{};
    TextMap<std::string> wordSetTexts; // word-set key -> display text
};

// The keys of a map in byte order, the order in which the report builders walk it.
template <class Map> std::vector<std::string_view> SortedKeys(const Map& map) {
    std::vector<std::string_view> keys;
    keys.reserve(map.size());
    for (const auto& entry : map)
        keys.emplace_back(entry.first);
    std::sort(keys.begin(), keys.end());
    return keys;
}

// The (session, type) pairs in ascending session order.
inline std::vector<std::pair<std::int32_t, std::int32_t>> SortedSessionTypes(const ReferrerTypeMap& types) {
    std::vector<std::pair<std::int32_t, std::int32_t>> pairs(types.begin(), types.end());
    std::sort(pairs.begin(), pairs.end());
    return pairs;
}

} // namespace quarn
