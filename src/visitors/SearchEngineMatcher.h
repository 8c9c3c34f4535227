// Attribution of a referrer to a search engine through one precomputed table of the engines'
// host fragments, and the host and query parts of a referrer.
#pragma once

#include <bitset>
#include <cstdint>
#include <string_view>
#include <vector>

#include "config/SearchEngineDef.h"

namespace quarn {

// The parts of a referrer the attribution looks at: the host (after "//" when the scheme is
// there, up to the first '/', '?' or '#'), the text before the query, and the query (after the
// first '?', up to a '#').
struct ReferrerParts {
    std::size_t hostBegin = 0;
    std::size_t hostEnd = 0;
    std::size_t queryBegin = std::string_view::npos; // npos: no query
    std::size_t queryEnd = 0;
    std::size_t pathEnd = 0; // where the query or the fragment begins (or the end)
};
ReferrerParts SplitReferrer(std::string_view referrer);

class SearchEngineMatcher {
  public:
    // Indexes the patterns of the enabled engines; engines with an empty pattern never match.
    void Build(const SearchEngineDef* engines, int count);
    // The place of the first engine (in list order) whose pattern begins inside the referrer's
    // host and ends before its query; -1 when none.
    int Match(std::string_view referrer, const ReferrerParts& parts) const;
    int Match(std::string_view referrer) const { return Match(referrer, SplitReferrer(referrer)); }

  private:
    struct Fragment {
        std::int32_t engine;
        std::string_view pattern; // the engine's own text; the engine array outlives the matcher
    };
    static constexpr std::size_t kBuckets = 1024;
    static std::size_t Bucket(unsigned char a, unsigned char b) { return (a * 31u + b) & (kBuckets - 1); }
    static std::size_t PairBit(unsigned char a, unsigned char b) { return (std::size_t{a} << 8) | b; }

    std::vector<Fragment> fragments_;        // by bucket, then by engine place
    std::vector<std::uint32_t> bucketStart_; // kBuckets + 1 offsets into fragments_
    std::bitset<65536> pairs_;               // the first two bytes of some pattern
    std::vector<Fragment> single_;           // one-byte patterns
};

} // namespace quarn
