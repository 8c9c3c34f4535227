#include "visitors/SearchEngineMatcher.h"

#include <algorithm>
#include <cstring>

namespace quarn {

namespace {

// The first position from `from` on holding one of the stop characters (a plain loop: the
// library's find_first_of tests every character with a call of its own).
template <char... Stops> std::size_t FindStop(std::string_view text, std::size_t from) {
    for (std::size_t i = from; i < text.size(); ++i) {
        const char c = text[i];
        if (((c == Stops) || ...)) return i;
    }
    return text.size();
}

} // namespace

ReferrerParts SplitReferrer(std::string_view referrer) {
    ReferrerParts parts;
    // The scheme ends within the first few characters ("https://"); a "//" further on is a path.
    const std::size_t slashes = referrer.substr(0, 12).find("//");
    parts.hostBegin = slashes == std::string_view::npos ? 0 : slashes + 2;
    parts.hostEnd = FindStop<'/', '?', '#'>(referrer, parts.hostBegin);
    parts.pathEnd = FindStop<'?', '#'>(referrer, parts.hostEnd);
    if (parts.pathEnd < referrer.size() && referrer[parts.pathEnd] == '?') {
        parts.queryBegin = parts.pathEnd + 1;
        parts.queryEnd = FindStop<'#'>(referrer, parts.queryBegin);
    }
    return parts;
}

void SearchEngineMatcher::Build(const SearchEngineDef* engines, int count) {
    fragments_.clear();
    single_.clear();
    pairs_.reset();
    bucketStart_.assign(kBuckets + 1, 0);
    std::vector<std::vector<Fragment>> buckets(kBuckets);
    for (int i = 0; i < count; ++i) {
        const SearchEngineDef& e = engines[i];
        if (!e.enabled || e.pattern.empty()) continue;
        const std::string_view p = e.pattern;
        if (p.size() == 1) {
            single_.push_back({i, p});
            continue;
        }
        const auto a = static_cast<unsigned char>(p[0]);
        const auto b = static_cast<unsigned char>(p[1]);
        pairs_.set(PairBit(a, b));
        buckets[Bucket(a, b)].push_back({i, p}); // engines come in place order
    }
    for (std::size_t k = 0; k < kBuckets; ++k) {
        bucketStart_[k] = static_cast<std::uint32_t>(fragments_.size());
        fragments_.insert(fragments_.end(), buckets[k].begin(), buckets[k].end());
    }
    bucketStart_[kBuckets] = static_cast<std::uint32_t>(fragments_.size());
}

int SearchEngineMatcher::Match(std::string_view referrer, const ReferrerParts& parts) const {
    if (bucketStart_.empty()) return -1;
    int best = -1;
    const char* text = referrer.data();
    const std::size_t limit = parts.pathEnd; // a pattern never reaches into the query
    for (std::size_t p = parts.hostBegin; p < parts.hostEnd; ++p) {
        for (const Fragment& f : single_)
            if ((best < 0 || f.engine < best) && text[p] == f.pattern[0]) best = f.engine;
        if (p + 1 >= limit) continue;
        const auto a = static_cast<unsigned char>(text[p]);
        const auto b = static_cast<unsigned char>(text[p + 1]);
        if (!pairs_.test(PairBit(a, b))) continue;
        const std::size_t k = Bucket(a, b);
        for (std::uint32_t j = bucketStart_[k]; j < bucketStart_[k + 1]; ++j) {
            const Fragment& f = fragments_[j];
            if (best >= 0 && f.engine >= best) break; // the bucket is in place order
            if (f.pattern.size() > limit - p) continue;
            if (std::memcmp(text + p, f.pattern.data(), f.pattern.size()) == 0) {
                best = f.engine;
                break;
            }
        }
    }
    return best;
}

} // namespace quarn
