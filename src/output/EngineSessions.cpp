#include "output/EngineSessions.h"

#include "scan/ClickPathSession.h"
#include "scan/ScanTables.h"

namespace quarn {

bool IsExcludedSession(const ClickPathSession& s) { return s.spider || s.behaviourRobot; }

bool SessionAcceptsCookies(const ClickPathSession& s) {
    return s.cookieRecorded && !s.identityCookie.empty() && s.identityCookie != "-";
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

} // namespace quarn
