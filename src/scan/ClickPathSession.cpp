#include "scan/ClickPathSession.h"

#include <cstdlib>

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
const std::set<std::string>& ClickPathSession::PaidClickTagValues() const { return XR().paidClickTagValues; }
const std::map<std::string, ResourceReferralStats>& ClickPathSession::ResourcesByExternalReferrer() const {
    return XR().resourcesByExternalReferrer;
}
const std::vector<std::string>& ClickPathSession::ResourceInternalReferrers() const {
    return XR().resourceInternalReferrers;
}
const std::vector<SearchReferral>& ClickPathSession::SearchReferrals() const {
    static const std::vector<SearchReferral> none;
    return searchReferrals_ ? *searchReferrals_ : none;
}

void ClickPathSession::AddSearchReferral(const SearchReferral& referral) {
    if (!searchReferrals_) searchReferrals_ = std::make_unique<std::vector<SearchReferral>>();
    searchReferrals_->push_back(referral);
}

std::vector<SearchReferral> ClickPathSession::TakeSearchReferrals() {
    std::vector<SearchReferral> taken;
    if (searchReferrals_) taken.swap(*searchReferrals_);
    searchReferrals_.reset();
    return taken;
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
        x.paidClickHits.empty() && x.paidClickRecords.empty() && x.paidClickTagValues.empty() &&
        x.resourcesByExternalReferrer.empty() && x.resourceInternalReferrers.empty())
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
