#include "reports/ClickPathPaidSessions.h"

#include "scan/ClickPathSession.h"
#include "scan/ScanTables.h"

namespace quarn {

ClickPathPaidSession::ClickPathPaidSession(ClickPathSession& session, const GlobalFilterList* filters,
                                           const ZoneManager* zones)
    : session_(session), filters_(filters), zones_(zones) {}

bool ClickPathPaidSession::ExcludedByFilters() { return session_.MatchesFilters(filters_, zones_, false); }

bool ClickPathPaidSession::IsSpider() const { return session_.spider; }
bool ClickPathPaidSession::IsRobotByBehaviour() { return session_.IsRobotByBehaviour(); }
bool ClickPathPaidSession::IsAolProxy() const { return session_.proxyOnlyVisitor; }
bool ClickPathPaidSession::IsIpv6Client() const { return session_.ipv6Client; }
std::string_view ClickPathPaidSession::ClientAddress() const { return session_.ClientAddress(); }
std::string_view ClickPathPaidSession::VisitorCookie() const { return session_.IdentityCookie(); }
std::string_view ClickPathPaidSession::BrowserText() const { return session_.LongestUserAgent(); }
std::int32_t ClickPathPaidSession::BrowserNumber() const { return session_.browserNumber; }
void ClickPathPaidSession::SetBrowserNumber(std::int32_t number) { session_.browserNumber = number; }

bool ClickPathPaidSession::HasPaidVisits(PaidKind kind) const {
    switch (kind) {
    case PaidKind::Display:
        return session_.hasPaidClickRecords;
    case PaidKind::Referrer:
        return session_.markedReferral;
    case PaidKind::Search:
        return session_.paidClick;
    }
    return false;
}

const std::vector<PaidVisit>& ClickPathPaidSession::PaidVisits(PaidKind kind) {
    const int k = static_cast<int>(kind);
    if (visitsMade_[k]) return visits_[k];
    visitsMade_[k] = true;
    std::vector<PaidVisit>& out = visits_[k];
    switch (kind) {
    case PaidKind::Display:
        session_.ConsolidatePaidClickRecords();
        for (const PaidClickRecord& r : session_.PaidClickRecords())
            out.push_back({r.time, r.sourceSite, r.pageId, r.status, r.keyword, r.kind});
        break;
    case PaidKind::Referrer:
        session_.ConsolidateMarkedReferrerHits();
        for (const MarkedReferrerHit& h : session_.MarkedReferrerHits())
            out.push_back({h.time, h.host, h.pageId, h.status, std::string(), 0});
        break;
    case PaidKind::Search:
        session_.ConsolidatePaidClickHits();
        for (const PaidClickHit& h : session_.PaidClickHits())
            out.push_back({h.time, h.referrer, h.pageId, h.status, h.tagValue,
                           static_cast<std::uint8_t>(h.otherSource ? 1 : 0)});
        break;
    }
    return out;
}

void ClickPathPaidSession::ClaimPaidVisits(PaidKind kind) {
    switch (kind) {
    case PaidKind::Display:
        session_.ConsolidatePaidClickRecords();
        break;
    case PaidKind::Referrer:
        session_.ConsolidateMarkedReferrerHits();
        break;
    case PaidKind::Search:
        session_.ConsolidatePaidClickHits();
        break;
    }
}

void ClickPathPaidSession::CollectLandingVisits(PaidKind kind, std::vector<PageLanding>& out) {
    LandingTable table;
    switch (kind) {
    case PaidKind::Display:
        session_.AddPaidRecordLandings(table);
        break;
    case PaidKind::Referrer:
        session_.AddMarkedReferrerLandings(table);
        break;
    case PaidKind::Search:
        session_.AddPaidHitLandings(table);
        break;
    }
    while (!table.empty()) {
        auto node = table.extract(table.begin());
        LandingEntry& entry = node.mapped();
        out.push_back({std::move(node.key()), LandingVisit()});
        LandingVisit& v = out.back().visit;
        v.time = entry.time;
        v.clientAddress = std::move(entry.clientAddress);
        v.referrer = std::move(entry.source);
        v.visitorCookie = std::move(entry.identity);
        v.resourceCount = entry.requests;
        v.paidVisitCount = entry.items;
        v.resources = std::move(entry.resources);
    }
}

EntryPagePaidSessions::EntryPagePaidSessions(EntryPage& root, const GlobalFilterList* filters,
                                             const ZoneManager* zones)
    : root_(root), filters_(filters), zones_(zones) {}

EntryPagePaidSessions::~EntryPagePaidSessions() = default;

std::int32_t EntryPagePaidSessions::LastIndex() const { return root_.GetLastEntryIndex(); }

bool EntryPagePaidSessions::MayHavePaidVisits(std::int32_t index) const {
    if (index < 0 || index > root_.GetLastEntryIndex()) return false;
    const EntryPage* entry = root_.GetEntryAt(index);
    const ClickPathSession* s = entry ? entry->GetSession() : nullptr;
    // The flags HasPaidVisits reads, of every kind.
    return s && (s->hasPaidClickRecords || s->markedReferral || s->paidClick);
}

std::unique_ptr<PaidClickSessions> EntryPagePaidSessions::Reader() const {
    return std::make_unique<EntryPagePaidSessions>(root_, filters_, zones_);
}

PaidClickSession* EntryPagePaidSessions::At(std::int32_t index) {
    current_.reset();
    if (index < 0 || index > root_.GetLastEntryIndex()) return nullptr;
    EntryPage* entry = root_.GetEntryAt(index);
    ClickPathSession* session = entry ? entry->GetSession() : nullptr;
    if (!session) return nullptr;
    current_.emplace(*session, filters_, zones_);
    return &*current_;
}

} // namespace quarn
