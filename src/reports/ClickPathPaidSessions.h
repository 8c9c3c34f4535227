// The scan's sessions as the pay-per-click steps read them: PaidClickSession over a
// ClickPathSession, and PaidClickSessions over the scan's root entry.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "goals/GlobalFilter.h"
#include "reports/PaidClickSession.h"

namespace quarn {

class ClickPathSession;
class EntryPage;
class ZoneManager;

// Display kind: the session's paid-click records; referrer kind: its hits through marked
// (paid) referrers; search kind: its paid-click hits. The AOL proxy visitor is the session's
// proxy-only visitor flag.
class ClickPathPaidSession final : public PaidClickSession {
  public:
    // filters and zones: what ExcludedByFilters hands to ClickPathSession::MatchesFilters.
    ClickPathPaidSession(ClickPathSession& session, const GlobalFilterList* filters,
                         const ZoneManager* zones);

    bool ExcludedByFilters() override;
    bool IsSpider() const override;
    bool IsRobotByBehaviour() override;
    bool IsAolProxy() const override;
    bool IsIpv6Client() const override;
    std::string_view ClientAddress() const override;
    std::string_view VisitorCookie() const override;
    std::string_view BrowserText() const override;
    std::int32_t BrowserNumber() const override;
    void SetBrowserNumber(std::int32_t number) override;
    bool HasPaidVisits(PaidKind kind) const override;
    const std::vector<PaidVisit>& PaidVisits(PaidKind kind) override;
    void ClaimPaidVisits(PaidKind kind) override;
    void CollectLandingVisits(PaidKind kind, std::vector<PageLanding>& out) override;

  private:
    ClickPathSession& session_;
    const GlobalFilterList* filters_;
    const ZoneManager* zones_;
    std::vector<PaidVisit> visits_[kPaidKindCount];
    bool visitsMade_[kPaidKindCount] = {false, false, false};
};

// The sessions of the root entry's session entries, by entry index. The session At returns
// stays valid until the next call of At.
class EntryPagePaidSessions final : public PaidClickSessions {
  public:
    EntryPagePaidSessions(EntryPage& root, const GlobalFilterList* filters, const ZoneManager* zones);
    ~EntryPagePaidSessions() override;

    std::int32_t LastIndex() const override;
    PaidClickSession* At(std::int32_t index) override;
    bool MayHavePaidVisits(std::int32_t index) const override;
    std::unique_ptr<PaidClickSessions> Reader() const override;

  private:
    EntryPage& root_;
    const GlobalFilterList* filters_;
    const ZoneManager* zones_;
    std::optional<ClickPathPaidSession> current_;
};

} // namespace quarn
