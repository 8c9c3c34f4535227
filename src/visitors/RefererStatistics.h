// The referrer statistics of one scan: the maps keyed by text that the referrer reports read
// (words, phrases, word sets, pages, engines, external referrers, entry pages, referrer types).
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "util/SessionSet.h"

namespace quarn {

class TextDictionary;

// Values keyed by text, in one flat vector kept in the byte order of the keys: the order in
// which the report builders read them, so that none of them sorts. A key is either a view of
// a text that outlives the map (the scan's dictionaries: AppendKept) or a copy the map keeps.
// An empty map is one null pointer: most entries of the statistics leave most of their
// sub-maps empty, and there are tens of thousands of entries.
template <class Value> class TextMap {
  public:
    using key_type = std::string_view;
    using mapped_type = Value;
    using value_type = std::pair<std::string_view, Value>;
    using iterator = value_type*;
    using const_iterator = const value_type*;

    TextMap() = default;
    TextMap(TextMap&&) noexcept = default;
    TextMap& operator=(TextMap&&) noexcept = default;
    // A copy of a map that kept texts keeps copies of all of its keys.
    TextMap(const TextMap& other) {
        if (!other.body_) return;
        body_ = std::make_unique<Body>();
        body_->entries = other.body_->entries;
        if (other.body_->owned)
            for (value_type& e : body_->entries)
                e.first = Keep(e.first);
    }
    TextMap& operator=(const TextMap& other) {
        if (this != &other) *this = TextMap(other);
        return *this;
    }

    iterator begin() { return body_ ? body_->entries.data() : nullptr; }
    iterator end() { return body_ ? body_->entries.data() + body_->entries.size() : nullptr; }
    const_iterator begin() const { return body_ ? body_->entries.data() : nullptr; }
    const_iterator end() const { return body_ ? body_->entries.data() + body_->entries.size() : nullptr; }
    std::size_t size() const { return body_ ? body_->entries.size() : 0; }
    bool empty() const { return size() == 0; }
    void reserve(std::size_t n) {
        if (n > 0) Room().entries.reserve(n);
    }
    void clear() { body_.reset(); }
    // Gives back the room of erased entries.
    void shrink_to_fit() {
        if (body_) body_->entries.shrink_to_fit();
    }

    const_iterator find(std::string_view key) const {
        const auto it = LowerBound(key);
        return it != end() && it->first == key ? it : end();
    }
    iterator find(std::string_view key) {
        const auto it = LowerBound(key);
        return it != end() && it->first == key ? it : end();
    }
    std::size_t count(std::string_view key) const { return find(key) != end() ? 1 : 0; }
    const Value& at(std::string_view key) const {
        const auto it = find(key);
        if (it == end()) throw std::out_of_range("no such text");
        return it->second;
    }
    Value& at(std::string_view key) { return const_cast<Value&>(std::as_const(*this).at(key)); }
    Value& operator[](std::string_view key) { return try_emplace(key).first->second; }
    // Enters a copy of key with a value made of args, unless key is there already.
    template <class... Args> std::pair<iterator, bool> try_emplace(std::string_view key, Args&&... args) {
        const auto at = LowerBound(key);
        if (at != end() && at->first == key) return {at, false};
        const auto index = at - begin();
        const std::string_view kept = Keep(key);
        auto& entries = body_->entries;
        return {&*entries.emplace(entries.begin() + index, std::piecewise_construct,
                                  std::forward_as_tuple(kept),
                                  std::forward_as_tuple(std::forward<Args>(args)...)),
                true};
    }
    template <class V> std::pair<iterator, bool> emplace(std::string_view key, V&& value) {
        return try_emplace(key, std::forward<V>(value));
    }
    // Appends an entry under a text that outlives the map and sorts after every key in it.
    Value& AppendKept(std::string_view key, Value value = {}) {
        return Room().entries.emplace_back(key, std::move(value)).second;
    }
    template <class Pred> friend std::size_t erase_if(TextMap& map, Pred pred) {
        return map.body_ ? std::erase_if(map.body_->entries, pred) : 0;
    }
    bool operator==(const TextMap& other) const {
        return std::equal(begin(), end(), other.begin(), other.end());
    }

  private:
    struct Body {
        std::vector<value_type> entries;
        std::unique_ptr<std::deque<std::string>> owned; // the copied texts; a deque never moves them
    };
    Body& Room() {
        if (!body_) body_ = std::make_unique<Body>();
        return *body_;
    }
    const_iterator LowerBound(std::string_view key) const {
        return std::lower_bound(begin(), end(), key,
                                [](const value_type& e, std::string_view k) { return e.first < k; });
    }
    iterator LowerBound(std::string_view key) {
        return std::lower_bound(begin(), end(), key,
                                [](const value_type& e, std::string_view k) { return e.first < k; });
    }
    std::string_view Keep(std::string_view text) {
        Body& body = Room();
        if (!body.owned) body.owned = std::make_unique<std::deque<std::string>>();
        return body.owned->emplace_back(text);
    }

    std::unique_ptr<Body> body_;
};

static_assert(sizeof(TextMap<int>) == sizeof(void*));

// Finds key in map, entering a default value under it when missing.
template <class Value> Value& Entry(TextMap<Value>& map, std::string_view key) { return map[key]; }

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
// (The counters first, side by side: tens of thousands of entries are made.)
struct RefererStat {
    std::int32_t visitCount = 0;
    std::int32_t cookieSessions = 0; // sessions of the set that carry an identity cookie
    std::int32_t entryCounter = 0;   // page statistics: visits that came from a search engine
    SessionSet sessions;
    // (sessions and cookieSessions are complete once the scan ends)
    // Every visit in the order the scan met it; readers wanting time order sort a copy.
    std::vector<RefererVisit> visits;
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
// Each session's referrer type, in ascending session number: a flat vector.
class ReferrerTypeMap {
  public:
    using value_type = std::pair<std::int32_t, std::int32_t>; // session, type
    ReferrerTypeMap() = default;
    ReferrerTypeMap(std::initializer_list<value_type> pairs) {
        for (const value_type& p : pairs)
            emplace(p.first, p.second);
    }
    // Enters the session's type unless the session has one; an ascending session is appended.
    bool emplace(std::int32_t session, std::int32_t type) {
        if (pairs_.empty() || session > pairs_.back().first) {
            pairs_.emplace_back(session, type);
            return true;
        }
        const auto at = LowerBound(session);
        if (at != pairs_.end() && at->first == session) return false;
        pairs_.emplace(at, session, type);
        return true;
    }
    const std::int32_t& at(std::int32_t session) const {
        const auto it = LowerBound(session);
        if (it == pairs_.end() || it->first != session) throw std::out_of_range("no such session");
        return it->second;
    }
    std::size_t size() const { return pairs_.size(); }
    bool empty() const { return pairs_.empty(); }
    void clear() { pairs_.clear(); }
    void reserve(std::size_t n) { pairs_.reserve(n); }
    auto begin() const { return pairs_.begin(); }
    auto end() const { return pairs_.end(); }

  private:
    std::vector<value_type>::const_iterator LowerBound(std::int32_t session) const {
        return std::lower_bound(pairs_.begin(), pairs_.end(), session,
                                [](const value_type& p, std::int32_t s) { return p.first < s; });
    }
    std::vector<value_type> pairs_;
};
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
    // The texts of the words and word sets the maps' keys point at.
    std::shared_ptr<const TextDictionary> wordTexts, wordSetKeys;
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
    return {types.begin(), types.end()};
}

} // namespace quarn
