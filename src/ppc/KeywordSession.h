// What the keyword optimiser reads of one visitor session, and where it finds the sessions of a
// report row: the scan's per-session table, or (tests, benchmarks) any other source.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "scan/SessionRecords.h"

namespace quarn {

class EntryPage;

// One search entry of a session: the referral's phrase (words joined by '+'), whether the
// referring page hit was a paid click, and the 0-based index of that hit among the page hits.
struct KeywordEntry {
    std::string_view phrase;
    bool paid = false;
    std::int32_t hitIndex = 0;
};

// The views stay valid while the session lives.
struct KeywordSessionView {
    bool aol = false;                          // filed under the dial-up provider's proxies
    std::span<const SessionPageHit> pageHits;  // page id, POST flag and query id, in order
    std::span<const SearchReferral> referrals; // the search entries as the referrer analysis kept them
    std::span<const KeywordEntry> entries;  // or the search entries given directly (when referrals is empty)
    std::span<const SessionHitRecord> hits; // every hit (page id)
    std::span<const SessionFileHit> requests; // the recorded file requests (page id)
    std::string_view cookie;                  // empty: none
    std::string_view userName;                // empty or "-": none
};

// The search entry of a referral as the referrer analysis stores it: numbers[0] is the paid
// flag, numbers[1] the index of the referring page hit (the order of EngineReferral).
inline KeywordEntry EntryOfReferral(const SearchReferral& r) {
    return KeywordEntry{r.phrase, r.numbers[0] != 0 || r.paidHit, r.numbers[1]};
}

class KeywordSessionSource {
  public:
    virtual ~KeywordSessionSource() = default;
    // False when number names no session (the caller skips it).
    virtual bool Session(std::int32_t number, KeywordSessionView& out) = 0;
};

// The sessions of a scan's per-session table (the root EntryPage), by entry number.
class EntryPageSessions final : public KeywordSessionSource {
  public:
    explicit EntryPageSessions(EntryPage* root = nullptr) : root_(root) {}
    void SetRoot(EntryPage* root) { root_ = root; }
    bool Session(std::int32_t number, KeywordSessionView& out) override;
    // Asks for a link of the session's chain (entry, session, its lists) to be brought into the
    // cache: ahead 3 the entry, 2 the session, 1 its lists, so that the reads a few rows later
    // find them there.
    void Prefetch(std::int32_t number, int ahead) const;

  private:
    EntryPage* root_;
};

} // namespace quarn
