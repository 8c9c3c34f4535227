#include "scan/ClickPathSession.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <type_traits>

#include "goals/ActionClasses.h"
#include "scan/SessionFilters.h"
#include "scan/input/DataLog.h"
#include "visitors/AuthUsersManager.h"
#include "visitors/CookieManager.h"

namespace quarn {

ClickPathSession::ClickPathSession(SessionScanContext& ctx, SpiderCatalog* spiders, std::int32_t number)
    : sessionNumber(number), ctx_(ctx), spiders_(spiders) {}

ClickPathSession::~ClickPathSession() = default;

ClickPathSession::Extras& ClickPathSession::X() {
    if (!extras_) extras_ = std::make_unique<Extras>();
    return *extras_;
}

const ClickPathSession::Extras& ClickPathSession::EmptyExtras() {
    static const Extras empty;
    return empty;
}

const std::vector<SessionFileHit>& ClickPathSession::FileHits() const { return XR().fileHits; }
const std::vector<std::string>& ClickPathSession::InternalSearchPhrases() const {
    return XR().internalSearchPhrases;
}
const std::vector<MarkedReferrerHit>& ClickPathSession::MarkedReferrerHits() const {
    return XR().markedReferrerHits;
}
const std::vector<PaidClickHit>& ClickPathSession::PaidClickHits() const { return XR().paidClickHits; }
void ClickPathSession::AddPaidClickRecord(PaidClickRecord record) {
    X().paidClickRecords.push_back(std::move(record));
    hasPaidClickRecords = true;
}

const std::vector<PaidClickRecord>& ClickPathSession::PaidClickRecords() const {
    return XR().paidClickRecords;
}
const std::set<std::string>& ClickPathSession::PaidClickTagValues() const {
    static const std::set<std::string> none;
    return XR().paidClickTagValues ? *XR().paidClickTagValues : none;
}
const std::map<std::string, ResourceReferralStats>& ClickPathSession::ResourcesByExternalReferrer() const {
    static const std::map<std::string, ResourceReferralStats> none;
    return XR().resourcesByExternalReferrer ? *XR().resourcesByExternalReferrer : none;
}
const std::vector<std::string>& ClickPathSession::ResourceInternalReferrers() const {
    return XR().resourceInternalReferrers;
}
std::span<const SearchReferral> ClickPathSession::SearchReferrals() const {
    if (!searchReferrals_) return {};
    return {searchReferrals_->Items(), searchReferrals_->count};
}

// A session's referrals are mostly added one after another, so that its run grows where it is.
void ClickPathSession::AddSearchReferral(const SearchReferral& referral) {
    static_assert(std::is_trivially_copyable_v<SearchReferral>);
    SessionListArena& arena = ctx_.searchReferrals;
    constexpr std::size_t kItem = sizeof(SearchReferral);
    const auto bytesFor = [](std::size_t room) { return sizeof(ReferralRun) + room * kItem; };
    ReferralRun* run = searchReferrals_;
    if (!run) {
        run = new (arena.Take(bytesFor(1))) ReferralRun{0, 1};
        arena.Hold();
    } else if (run->count == run->room) {
        if (run->room == UINT32_MAX) throw std::length_error("too many search referrals");
        if (arena.Extend(run, bytesFor(run->room), kItem)) {
            ++run->room;
        } else {
            const std::uint32_t room = run->room > UINT32_MAX / 2 ? UINT32_MAX : 2 * run->room;
            auto* moved = new (arena.Take(bytesFor(room))) ReferralRun{run->count, room};
            std::memcpy(static_cast<void*>(moved->Items()), run->Items(), run->count * kItem);
            run = moved;
        }
    }
    std::memcpy(static_cast<void*>(run->Items() + run->count), &referral, kItem);
    ++run->count;
    searchReferrals_ = run;
}

std::vector<SearchReferral> ClickPathSession::TakeSearchReferrals() {
    const std::span<const SearchReferral> kept = SearchReferrals();
    std::vector<SearchReferral> taken(kept.begin(), kept.end());
    DropSearchReferrals();
    return taken;
}

void ClickPathSession::DropSearchReferrals() {
    if (!searchReferrals_) return;
    searchReferrals_ = nullptr;
    ctx_.searchReferrals.LetGo();
}

void ClickPathSession::SetLandingReferrer(std::string_view referrer, std::uint8_t skip) {
    const std::string_view text = referrer.substr(skip);
    // "" and "-" keep their fixed numbers, which the tests of the landing referrer read.
    if (skip == 0 || text.empty() || text == "-") return SetLandingReferrer(text);
    Assign(landingReferrer_, referrer);
    landingSkip_ = skip;
}

std::string_view ClickPathSession::AgentText(std::int32_t id) const {
    const std::optional<std::string_view> text = id < 0 ? std::nullopt : ctx_.agents.Text(id);
    return text ? *text : std::string_view();
}

void ClickPathSession::TrimExtras() {
    if (!extras_) return;
    const Extras& x = *extras_;
    if (x.fileHits.empty() && x.internalSearchPhrases.empty() && x.markedReferrerHits.empty() &&
        x.paidClickHits.empty() && x.paidClickRecords.empty() &&
        (!x.paidClickTagValues || x.paidClickTagValues->empty()) &&
        (!x.resourcesByExternalReferrer || x.resourcesByExternalReferrer->empty()) &&
        x.resourceInternalReferrers.empty())
        extras_.reset();
}

std::int32_t ClickPathSession::GetNetHitCount() {
    ConsolidatePageHits();
    std::int32_t net = pageCount - exitClicks;
    return net < 1 ? 0 : net;
}

bool ClickPathSession::IsRobotByBehaviour() {
    ConsolidatePageHits();
    DetectRobotByBehaviour();
    return behaviourRobot;
}

std::int32_t ClickPathSession::GetDuration() {
    if (lastTrackingTime == -1) return -1;
    if (lastTrackingTime > latestTime) latestTime = lastTrackingTime;
    return latestTime - firstHitTime;
}

int ClickPathSession::OsCodeOf(std::string_view name) { return OperatingSystemCode(name); }

int ClickPathSession::GetOsCode() const { return OsCodeOf(OperatingSystem()); }

void ClickPathSession::ClassifySpider() {
    SessionClassifySpider(*this, spiders_, ctx_.scanRobotsTxt && *ctx_.scanRobotsTxt, ctx_.filters,
                          ctx_.filterContext);
}

bool ClickPathSession::MatchesFilters(const GlobalFilterList* filters, const ZoneManager* zones,
                                      bool skipHitLists) {
    return SessionMatchesFilters(*this, filters, zones, ctx_.filterContext, skipHitLists);
}

bool ClickPathSession::TestReturningVisitor(DataLog& reader, std::int32_t time, bool repeat) {
    if (returningTested && !repeat) return false;
    returningTested = true;
    const LogHit& hit = reader.Hit();
    const std::string& domain = ctx_.settings.siteDomain;
    if (hit.hasCookie) {
        CookieManager* cookies = ctx_.cookies;
        if (!cookies) return false;
        const std::string& value = hit.identityCookie;
        const std::string& name = cookies->CookieName();
        bool listed = false;
        if (ctx_.settings.specCookMode == 3) {
            bool known = cookies->MatchKnownCookie(name, value, time, domain, listed);
            if (!known) cookies->AddKnownCookie(name, value, time);
            bool secondCookie =
                reader.Cookies() ? reader.Cookies()->secondCookieEnabled : cookies->HasSecondCookie();
            return !secondCookie || (known && !listed);
        }
        if (reader.AlphanumericCookie()) {
            if (cookies->MatchKnownCookie(name, value, time, domain, listed)) return !listed;
            cookies->AddKnownCookie(name, value, time);
            return false;
        }
        double number = std::strtod(value.c_str(), nullptr);
        if (number <= reader.cookieWork1) return true;
        reader.cookieWork1 = number;
        cookies->AddKnownCookieIfMissing(name, value, time);
        return false;
    }
    if (!hit.userName.empty() && hit.userName != "-") {
        AuthUsersManager* users = reader.Users() ? reader.Users() : ctx_.users;
        if (!users) return false;
        bool listed = false;
        if (users->MatchKnownUser(hit.userName, time, domain, listed)) return !listed;
        users->AddKnownUser(hit.userName, time);
        return false;
    }
    return false;
}

} // namespace quarn
