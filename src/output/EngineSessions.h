// What the report builders read of the run's sessions, by session number.
#pragma once

#include <cstdint>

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

} // namespace quarn
