#include "output/EngineSessions.h"

#include "scan/ClickPathSession.h"
#include "scan/ScanTables.h"

namespace quarn {

bool IsExcludedSession(const ClickPathSession& s) { return s.spider || s.behaviourRobot; }

bool SessionAcceptsCookies(const ClickPathSession& s) {
    return s.cookieRecorded && !s.IdentityCookie().empty() && s.IdentityCookie() != "-";
}

bool SessionPaidClick(const ClickPathSession& s) { return s.paidClick; }

EntryPage* EntryAt(EntryPage* root, std::int32_t number) {
    if (!root || number < 0 || number > root->GetLastEntryIndex()) return nullptr;
    return root->GetEntryAt(number);
}

ClickPathSession* SessionAt(EntryPage* root, std::int32_t number) {
    EntryPage* entry = EntryAt(root, number);
    return entry ? entry->GetSession() : nullptr;
}

void SessionFactsTable::Build(EntryPage* root) {
    facts_.clear();
    const std::int32_t last = root ? root->GetLastEntryIndex() : -1;
    facts_.resize(static_cast<std::size_t>(last + 1));
    for (std::int32_t i = 0; i <= last; ++i) {
        EntryPage* entry = root->GetEntryAt(i);
        ClickPathSession* s = entry ? entry->GetSession() : nullptr;
        if (!s) continue;
        SessionFacts& f = facts_[static_cast<std::size_t>(i)];
        f.entry = entry;
        f.pages = s->GetNetHitCount();
        f.duration = s->GetDuration();
        f.firstHit = s->firstHitTime;
        f.lastHit = s->lastHitTime;
        f.excluded = IsExcludedSession(*s);
        f.returning = s->IsReturningVisitor();
        f.paid = SessionPaidClick(*s);
        f.cookies = SessionAcceptsCookies(*s);
    }
}

} // namespace quarn
