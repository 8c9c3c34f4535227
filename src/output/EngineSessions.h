// What the report builders read of the run's sessions, by session number.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/Prefetch.h"

namespace quarn {

class ClickPathSession;
class EntryPage;

// A session the reports leave out of their counts (a spider or a robot by behaviour).
bool IsExcludedSession(const ClickPathSession& s);
// The session carries an identity cookie.
bool SessionAcceptsCookies(const ClickPathSession& s);
// The session came through a paid click.
bool SessionPaidClick(const ClickPathSession& s);
// The entry and the session of a session number of the run's entry table; null when the table
// has no such number or the entry no session.
EntryPage* EntryAt(EntryPage* root, std::int32_t number);
ClickPathSession* SessionAt(EntryPage* root, std::int32_t number);

// What the builders count of a session, taken once per run so that the many rows that share a
// session read a few bytes instead of the session itself.
struct SessionFacts {
    EntryPage* entry = nullptr; // null: the table has no session under the number
    std::int32_t pages = 0;     // ClickPathSession::GetNetHitCount
    std::int32_t duration = -1; // ClickPathSession::GetDuration
    std::int32_t firstHit = 0, lastHit = 0;
    bool excluded = false, returning = false, paid = false, cookies = false;
};

class SessionFactsTable {
  public:
    // One entry per session number of the table (none without a table).
    void Build(EntryPage* root);
    // Null for a number the table does not have.
    const SessionFacts* At(std::int32_t number) const {
        if (number < 0 || static_cast<std::size_t>(number) >= facts_.size()) return nullptr;
        const SessionFacts& f = facts_[static_cast<std::size_t>(number)];
        return f.entry ? &f : nullptr;
    }
    // Asks the cache for a session's facts ahead of At: the rows read them by scattered
    // numbers, so each read otherwise waits on memory.
    void Prefetch(std::int32_t number) const {
        if (number >= 0 && static_cast<std::size_t>(number) < facts_.size())
            PrefetchLine(&facts_[static_cast<std::size_t>(number)]);
    }

  private:
    std::vector<SessionFacts> facts_;
};

} // namespace quarn
