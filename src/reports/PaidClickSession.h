// What the pay-per-click steps of the report run read of a visitor session: the narrow view a
// scan session offers them (PaidClickSession), the scan's sessions in entry order
// (PaidClickSessions), and a session held as plain values (PaidClickSessionData).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quarn {

// The three kinds of paid click, in the order the collection handles them.
enum class PaidKind { Display = 0, Referrer = 1, Search = 2 };
inline constexpr int kPaidKindCount = 3;

// One paid hit of a session.
struct PaidVisit {
    std::int32_t time = 0;
    // Referrer visits: the paid referrer's host ("www." in front); search visits: as logged.
    std::string referrer;
    std::int32_t pageId = -1;
    std::int16_t status = 0;
    std::string clickId; // search visits only; empty when none
    std::uint8_t flag = 0;
};

// One paid visit seen from its landing page.
struct LandingVisit {
    std::int32_t time = 0;
    std::string clientAddress;
    std::int32_t sessionNumber = 0; // stamped by the collection
    std::string referrer;
    std::string visitorCookie;
    std::int32_t resourceCount = 0;  // resources the landing page loaded during the visit
    std::int16_t paidVisitCount = 0; // paid visits of that kind in the session
    std::vector<std::string> resources;
};
// Landing page text -> visit; equal keys keep the order they were added in.
using LandingVisitMap = std::multimap<std::string, LandingVisit>;
// A landing visit with its page text.
struct PageLanding {
    std::string page;
    LandingVisit visit;
};

class PaidClickSession {
  public:
    virtual ~PaidClickSession() = default;

    // The visitor-level global filters set the session aside (asked only when the project has
    // global filters).
    virtual bool ExcludedByFilters() = 0;
    virtual bool IsSpider() const = 0;
    virtual bool IsRobotByBehaviour() = 0;
    virtual bool IsAolProxy() const = 0;
    virtual bool IsIpv6Client() const = 0;
    virtual std::string_view ClientAddress() const = 0;
    virtual std::string_view VisitorCookie() const = 0; // empty when none
    // The longest user agent of the session's hits; the text lasts as long as the sessions do
    // (not only as long as the object At handed out).
    virtual std::string_view BrowserText() const = 0;
    virtual std::int32_t BrowserNumber() const = 0; // -1 until numbered
    virtual void SetBrowserNumber(std::int32_t number) = 0;

    virtual bool HasPaidVisits(PaidKind kind) const = 0;
    // The paid visits of the referrer or search kind, in the session's order; the session runs
    // the hit-sequence analysis of that kind first.
    virtual const std::vector<PaidVisit>& PaidVisits(PaidKind kind) = 0;
    // Runs what PaidVisits runs first, for what it leaves in the run's claimed ids.
    virtual void ClaimPaidVisits(PaidKind kind) { PaidVisits(kind); }
    // Appends the session's landing visits of the kind to out, by page text; equal pages keep
    // the order the visits were met in.
    virtual void CollectLandingVisits(PaidKind kind, std::vector<PageLanding>& out) = 0;
};

// The sessions of one scan, by entry index 0 .. LastIndex().
class PaidClickSessions {
  public:
    virtual ~PaidClickSessions() = default;
    virtual std::int32_t LastIndex() const = 0;           // -1: no session
    virtual PaidClickSession* At(std::int32_t index) = 0; // null: no session at the index
    // False only when the session at the index has no paid visit of any kind (or there is no
    // session there). Safe to call from several threads at once while nothing changes the
    // sessions.
    virtual bool MayHavePaidVisits(std::int32_t /*index*/) const { return true; }
    // Another reader of the same sessions, for another thread: At of each reader hands out its
    // own session objects. Null when the sessions can be read from one thread only.
    virtual std::unique_ptr<PaidClickSessions> Reader() const { return nullptr; }
};

// A session as plain values.
struct PaidClickSessionData final : PaidClickSession {
    bool excluded = false;
    bool spider = false;
    bool robot = false;
    bool aolProxy = false;
    bool ipv6 = false;
    std::string clientAddress;
    std::string visitorCookie;
    std::string browserText;
    std::int32_t browserNumber = -1;
    bool hasPaid[kPaidKindCount] = {false, false, false};
    std::vector<PaidVisit> paidVisits[kPaidKindCount];
    LandingVisitMap landings[kPaidKindCount];

    bool ExcludedByFilters() override { return excluded; }
    bool IsSpider() const override { return spider; }
    bool IsRobotByBehaviour() override { return robot; }
    bool IsAolProxy() const override { return aolProxy; }
    bool IsIpv6Client() const override { return ipv6; }
    std::string_view ClientAddress() const override { return clientAddress; }
    std::string_view VisitorCookie() const override { return visitorCookie; }
    std::string_view BrowserText() const override { return browserText; }
    std::int32_t BrowserNumber() const override { return browserNumber; }
    void SetBrowserNumber(std::int32_t number) override { browserNumber = number; }
    bool HasPaidVisits(PaidKind kind) const override { return hasPaid[static_cast<int>(kind)]; }
    const std::vector<PaidVisit>& PaidVisits(PaidKind kind) override {
        return paidVisits[static_cast<int>(kind)];
    }
    void CollectLandingVisits(PaidKind kind, std::vector<PageLanding>& out) override {
        for (const auto& [page, visit] : landings[static_cast<int>(kind)])
            out.push_back({page, visit});
    }
};

// Sessions held in a vector (null entries allowed).
class PaidClickSessionVector final : public PaidClickSessions {
  public:
    explicit PaidClickSessionVector(std::vector<PaidClickSession*> sessions)
        : sessions_(std::move(sessions)) {}
    std::int32_t LastIndex() const override { return static_cast<std::int32_t>(sessions_.size()) - 1; }
    PaidClickSession* At(std::int32_t index) override {
        return index >= 0 && index < static_cast<std::int32_t>(sessions_.size()) ? sessions_[index] : nullptr;
    }
    // The sessions are only read through At's objects once they are selected: any number of
    // readers share them.
    std::unique_ptr<PaidClickSessions> Reader() const override {
        return std::make_unique<PaidClickSessionVector>(sessions_);
    }

  private:
    std::vector<PaidClickSession*> sessions_;
};

} // namespace quarn
