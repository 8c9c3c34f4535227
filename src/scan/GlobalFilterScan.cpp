#include "scan/GlobalFilterScan.h"

#include "platform/Ansi.h"
#include "store/TextDictionary.h"
#include "util/ClientAddress.h"
#include "util/FileTypeClassifier.h"
#include "util/UrlFunctions.h"
#include "visitors/GeoIpDatabases.h"
#include "visitors/PredefZoneManager.h"
#include "visitors/SpiderCatalog.h"
#include "visitors/ZoneManager.h"

#include <algorithm>

namespace quarn {

namespace {

bool BeginsWith(std::string_view text, std::string_view target) {
    return text.size() >= target.size() && text.substr(0, target.size()) == target;
}

bool Contains(std::string_view text, std::string_view target) {
    return text.find(target) != std::string_view::npos;
}

bool IsEmptyOrDash(std::string_view text) { return text.empty() || text == "-"; }

// Include and exclude filters and the AND/OR linking, the same at both levels. Counting the
// marks instead of keeping fixed arrays lets a list of any length be linked.
class MarkTally {
  public:
    explicit MarkTally(bool orLinking) : or_(orLinking) {}
    // Returns false when the record or session is dropped at once.
    bool Take(const GlobalFilter& filter, bool condition) {
        if (filter.status) return !condition;
        if (!or_) return condition;
        if (condition)
            ++pass_;
        else
            ++fail_;
        return true;
    }
    bool KeptAtEnd() const { return !or_ || pass_ > 0 || fail_ == 0; }

  private:
    bool or_;
    int pass_ = 0;
    int fail_ = 0;
};

} // namespace

HitFilterSet::Derived HitFilterSet::SetGlobalFilters(const GlobalFilterList& filters) {
    Derived derived;
    filters_.clear();
    present_ = false;
    for (const GlobalFilter& f : filters) {
        if (f.type > 4) {
            filters_.push_back(f);
            present_ = true;
        }
        if (f.type == kFilterDateRange) derived.dateFilter = true;
        if (f.type == 8 && !f.status && !f.target_str1.empty() && f.target_str1[0] == '4')
            derived.keepErrorHits = true;
    }
    return derived;
}

int HitFilterCondition(const GlobalFilter& f, const HitFilterInput& hit) {
    const std::string_view t1 = f.target_str1;
    switch (f.type) {
    case 5:
        return f.target_long1 <= hit.time && hit.time <= f.target_long2;
    case 6: {
        bool resource = false, page = false, file = false;
        const std::string& ext = TheFileTypeClassifier().GetUrlExtension(hit.url, resource, page, file);
        return t1.size() == ext.size() + 1 && t1[0] == '.' && t1.substr(1) == ext;
    }
    case 7: {
        if (f.target_long1 < 0 || f.target_long1 > 2) return -1;
        bool resource = false, page = false, file = false;
        TheFileTypeClassifier().ClassifyUrl(hit.url, resource, page, file);
        return f.target_long1 == 0 ? page : f.target_long1 == 1 ? file : resource;
    }
    case 8:
        if (t1.size() >= 2 && t1[1] == 'X') return !hit.status.empty() && hit.status[0] == t1[0];
        return hit.status == t1;
    case 10:
        return BeginsWith(hit.url, t1);
    case 11:
        return f.target_long1 <= hit.hour && hit.hour < f.target_long2;
    case 21:
        return Contains(hit.url, t1);
    case 29:
        if (!f.status) return hit.url == t1;
        return hit.url.substr(0, hit.url.find('?')) == t1;
    default:
        return -1;
    }
}

bool HitFilterSet::Keep(const HitFilterInput& hit, bool orLinking) {
    if (!present_) return true;
    MarkTally tally(orLinking);
    for (const GlobalFilter& f : filters_) {
        const int c = HitFilterCondition(f, hit);
        if (c < 0) continue;
        const bool condition = c == 1;
        if (f.type == kFilterDateRange && condition != f.status) {
            if (firstKept_) {
                firstKeptTime_ = hit.time;
                firstKept_ = false;
            }
            lastKeptTime_ = hit.time;
        }
        if (!tally.Take(f, condition)) return false;
    }
    return tally.KeptAtEnd();
}

namespace {

// -1: no effect.
int AddressCondition(const GlobalFilter& f, const VisitorFilterSubject& s) {
    bool ok = false;
    std::string ipv6;
    const std::uint32_t n = ParseIpAddress(s.clientAddress, ok, ipv6);
    if (!ipv6.empty()) return -1;
    const auto l1 = static_cast<std::uint32_t>(f.target_long1);
    const auto l2 = static_cast<std::uint32_t>(f.target_long2);
    if (HasFilterText(f.target_str2)) return l1 <= n && n <= l2;
    if (!f.status) return n >= l1 && s.clientAddress == f.target_str1;
    return n == l1;
}

bool CountryCondition(const GlobalFilter& f, const VisitorFilterSubject& s, const VisitorFilterContext& ctx) {
    bool ok = false;
    std::string ipv6;
    ParseIpAddress(s.clientAddress, ok, ipv6);
    const bool v = !ipv6.empty();
    const std::string_view t1 = f.target_str1;
    std::string c;
    if (ctx.countries) c = ctx.countries->FindZone(s.clientAddress, v);

    bool zone = false;
    if (ctx.customZones && ctx.customZones->EntryCount() > 0 &&
        ctx.customZones->FindZone(s.clientAddress, v) == t1)
        zone = true;
    if (!zone && ctx.predefZones && ctx.predefZones->EntryCount() > 0) {
        const std::string& p = ctx.predefZones->FindZone(s.clientAddress, v);
        if (p == t1 && p.size() >= 3 && ctx.countries) {
            const std::string_view prefix = std::string_view(p).substr(0, 3);
            const bool known = prefix == "Fr-" || prefix == "Be-" || prefix == "Ca-";
            const std::string_view code = PredefZoneCountryCode(p);
            const auto named = ctx.countries->Names().find(c);
            if (known && !code.empty() && named != ctx.countries->Names().end() && named->second == code)
                zone = true;
        }
    }
    if (!zone && c == t1) zone = true;
    if (!zone && ctx.groups) {
        const auto g = ctx.groups->find(f.target_str1);
        if (g != ctx.groups->end()) {
            const std::u16string wide = AnsiToUtf16(c);
            zone = std::find(g->second.begin(), g->second.end(), wide) != g->second.end();
        }
    }
    if (!zone) return false;
    if (ctx.geoIp && ctx.geoIp->CityOpen() && HasFilterText(f.target_str2)) {
        std::string city, region, org, code;
        LookupVisitorGeoIp(s.clientAddress, city, region, org, code, *ctx.geoIp);
        if (region == f.target_str2) return true;
        return f.status && region.empty();
    }
    return true;
}

bool ReferrerCondition(const GlobalFilter& f, const VisitorFilterSubject& s) {
    const std::string_view t1 = f.target_str1;
    if (!f.status) {
        const std::string_view text =
            IsEmptyOrDash(s.landingReferrer) ? s.firstExternalReferrer : s.landingReferrer;
        return Contains(text, t1);
    }
    if (s.landingReferrer.size() >= t1.size()) return Contains(s.landingReferrer, t1);
    return Contains(s.firstExternalReferrer, t1);
}

bool ReturningCondition(VisitorFilterSubject& s) {
    bool& returning = s.returningVisitor;
    bool& tested = s.returningTested;
    if (!tested) {
        if (!s.cookieRecorded && s.userName.size() < 2) returning = false;
        tested = true;
    }
    return returning || s.returningInScan;
}

bool PaidClickCondition(const GlobalFilter& f, const VisitorFilterSubject& s) {
    const bool P = s.paidClick, S = s.searchPaidClick, R = s.hasPaidClickRecords;
    const bool D = !s.noDisplayNetwork, O = s.otherPaidSource, F = s.socialSource;
    const bool exclude = f.status;
    if (f.type == 25) {
        switch (f.target_long1) {
        case 0:
            return P || O || F || R;
        case 1: {
            const bool c = S || (D && R) || (R && !O && !F);
            return exclude ? c && !O : c;
        }
        case 2:
            return exclude ? O && !S && (!D || !R) : O;
        default:
            return false;
        }
    }
    switch (f.target_long1) {
    case 0:
        return exclude ? !P && !O && (!D || !R) : !P && !O && !R;
    case 1:
        return !S && !(D && R) && (!R || O || F);
    case 2:
        return !O;
    default:
        return true;
    }
}

// Calls visit(url, query) for every hit whose page the cache knows, until visit returns true.
template <class Visit>
bool AnyHit(const VisitorFilterSubject& s, const VisitorFilterContext& ctx, Visit visit) {
    if (!ctx.pages) return false;
    for (const VisitorFilterHit& h : s.hits) {
        const auto url = ctx.pages->Text(h.pageId);
        if (url && visit(*url, h.query)) return true;
    }
    return false;
}

// -1: the filter has no effect on this session.
int VisitorCondition(const GlobalFilter& f, VisitorFilterSubject& s, const VisitorFilterContext& ctx,
                     bool skipHitLists) {
    const std::string_view t1 = f.target_str1;
    const int type = f.type;
    if ((type >= 5 && type <= 11) || type == 21 || type == 29 || type > 30) return -1;
    if (skipHitLists && (type == 15 || type == 16 || type == 18 || type == 19 || type == 20)) return -1;
    switch (type) {
    case 0:
        if (f.target_long1 < 0 || f.target_long1 > 2) return -1;
        return s.kindSeen[f.target_long1 + 1];
    case 1:
        return isEquivalentURL(s.entryPage, t1, s.w3cLog);
    case 2:
        return AddressCondition(f, s);
    case 3:
        return CountryCondition(f, s, ctx);
    case 4:
        return ReferrerCondition(f, s);
    case 12:
        return Contains(s.userAgent, t1);
    case 13:
        if (ctx.filterScope == 1) return -1;
        return ReturningCondition(s);
    case 14:
        return s.spider;
    case 15:
        return AnyHit(s, ctx, [&](std::string_view u, std::string_view) { return BeginsWith(u, t1); });
    case 16:
        return AnyHit(s, ctx,
                      [&](std::string_view u, std::string_view) { return isEquivalentURL(u, t1, s.w3cLog); });
    case 17:
        return s.userName == t1;
    case 18:
        return !AnyHit(
            s, ctx, [&](std::string_view u, std::string_view) { return isEquivalentURL(u, t1, s.w3cLog); });
    case 19:
        return !AnyHit(s, ctx, [&](std::string_view u, std::string_view) { return BeginsWith(u, t1); });
    case 20:
        return AnyHit(s, ctx, [&](std::string_view u, std::string_view q) {
            if (q.empty()) return Contains(u, t1);
            std::string whole;
            whole.reserve(u.size() + 1 + q.size());
            whole.append(u).append(1, '?').append(q);
            return Contains(whole, t1);
        });
    case 22:
        return s.netHitCount == 0 && s.fileCountB == 0;
    case 23:
        return s.cookieRecorded;
    case 24:
        return !s.cookieRecorded;
    case 25:
    case 26:
        return PaidClickCondition(f, s);
    case 27:
        return !IsEmptyOrDash(s.userName);
    case 28:
        return IsEmptyOrDash(s.userName);
    case 30:
        if (skipHitLists && f.status) return -1;
        if (!s.osName.empty()) return s.osName == t1;
        return Contains(s.userAgent, t1);
    default:
        return -1;
    }
}

} // namespace

bool EvaluateVisitorFilters(VisitorFilterSubject& subject, const GlobalFilterList& filters,
                            const VisitorFilterContext& context, bool skipHitLists) {
    MarkTally tally(context.filterOr);
    for (const GlobalFilter& f : filters) {
        const int c = VisitorCondition(f, subject, context, skipHitLists);
        if (c < 0) continue;
        if (!tally.Take(f, c == 1)) return true;
    }
    return !tally.KeptAtEnd();
}

void ClassifySessionSpider(SpiderClassSubject& s, SpiderCatalog& catalogue, bool scanRobotsTxt) {
    const bool a = catalogue.HasAddressFilters();
    if (s.classified) return;
    bool& spider = s.spider;
    std::string& name = s.spiderName;
    bool tested = false;
    if (s.scamMarker) {
        spider = true;
        name = std::string(kScamSpiderName);
        tested = true;
    } else if (spider) {
        if (name.empty()) name = catalogue.FindSpiderName(s.userAgent, s.clientAddress);
        tested = true;
    } else if (scanRobotsTxt && s.requestedRobotsTxt) {
        if (!s.hasReferrer) {
            name = catalogue.FindSpiderName(s.userAgent, s.clientAddress);
            spider = true;
        } else if (a) {
            spider = catalogue.IsSpiderAddress(s.clientAddress, name);
        }
        tested = true;
    } else if (scanRobotsTxt) {
        if (!s.hasReferrer && s.pageCount >= 1) {
            spider = catalogue.MatchSpiderName(name, s.userAgent, s.clientAddress);
            tested = true;
        } else if (a) {
            spider = catalogue.IsSpiderAddress(s.clientAddress, name);
            tested = true;
        }
    } else {
        if (!s.hasReferrer) {
            spider = catalogue.MatchSpiderName(name, s.userAgent, s.clientAddress);
            tested = true;
        } else if (a) {
            spider = catalogue.IsSpiderAddress(s.clientAddress, name);
            tested = true;
        }
    }
    if (tested) s.classified = true;
    if (s.filtersEvaluated && s.filteredOut) return;
    bool filtered = s.filteredOut;
    if (!s.filtersEvaluated && s.evaluateFilters) filtered = s.evaluateFilters();
    if (!name.empty() && !filtered)
        catalogue.AddSpiderHit(name, s.clientAddress, s.kilobytes, s.hitCount, s.sessionNumber);
    s.classified = true;
}

} // namespace quarn
