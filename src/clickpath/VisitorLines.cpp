#include "clickpath/VisitorLines.h"

#include "clickpath/VisitLoader.h"

#include <cstdio>
#include <ctime>
#include <map>

#include "reports/ClickPathRowRefs.h"
#include "reports/GlobalReports.h"
#include "scan/ServiceTexts.h"
#include "store/DBInterface.h"
#include "store/LookupCaches.h"
#include "util/Calendar.h"
#include "util/ClientAddress.h"
#include "visitors/ZoneManager.h"

namespace quarn {

namespace {

enum MasterField : int {
    kSession = 1,
    kCookieNum = 3,
    kIp = 5,
    kFirstDate = 8,
    kNbPages = 9,
    kIsSpider = 10,
    kExtrefShort = 15,
    kExtrefShort2 = 16,
    kNbHits = 18,
    kNbHitsFiles = 19,
};
constexpr std::uint32_t kIpv6Flag = 0x200;
constexpr std::uint32_t kMarkedFlag = 0x800;

std::string TimeInText(std::int32_t t) {
    if (t == -1) return "?";
    std::tm d{};
    SecondsToDate(t, d);
    char buf[48];
    std::snprintf(buf, sizeof buf, "%d/%02d/%02d %02d:%02d:%02d", d.tm_year + 1900, d.tm_mon + 1, d.tm_mday,
                  d.tm_hour, d.tm_min, d.tm_sec);
    return buf;
}

bool IsAdNetworkHost(const std::string& text) {
    for (std::string_view host : kServiceTexts.adNetworkHosts)
        if (text == host) return true;
    return false;
}

std::string LocationText(const VisitorLineRequest& r, const std::string& address, bool ipv6) {
    std::string location;
    if (r.customZones && r.customZones->EntryCount() > 0) {
        const std::string& zone = r.customZones->FindZone(address, ipv6);
        if (zone != "UNRESOLVED") location = zone;
    }
    if (!r.location) return location;
    std::string lookup = address;
    if (ipv6) {
        std::uint32_t number = 0;
        lookup.clear();
        ParseClientAddress(address, number, lookup, 0);
        if (lookup.empty()) return location;
    }
    std::string city, region, org;
    if (r.location(lookup, city, region, org)) {
        location = city;
        if (org.empty() && !r.organisationDbOpen && !region.empty()) location += " (" + region + ")";
    }
    if (org.size() > 1 && org != "N/A") location = location.size() > 1 ? location + "/" + org : org;
    return location;
}

} // namespace

VisitorLineRequest DetailListLineRequest(VisitorLineRequest r) {
    r.aolAddressText = kDetailAolText;
    r.networkLabel = kContentNetworkText;
    r.everyRecord = true;
    r.aolCountry = false;
    r.locationColumn = false;
    r.mode = 1;
    return r;
}

std::string VisitorLinesProgressText(int percent) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "In progress: %d %% of the data loaded , pleas wait", percent);
    return buf;
}

bool BuildVisitorLines(const VisitorLineRequest& r, VisitorLines& out,
                       const std::function<void(int)>& progress, const std::function<bool()>& cancelled) {
    DBInterface store;
    if (store.openDatabase(r.store) != 0) return false;
    StoreCloser closer{store, r.store};
    std::map<std::int32_t, std::string> cookies;
    if (r.mode == 2) LoadCookieNames(r.store, store, cookies);
    std::map<std::int32_t, std::string> referrers;
    LoadShortReferersById(r.store, referrers);
    FieldList fields;
    if (store.getFieldsFromTable(r.store, kClickPathMasterTable, fields) != 0) return false;
    const bool hasHitsFiles = fields.size() > kNbHitsFiles; // more than 19 fields
    out.locationColumn =
        r.locationColumn && (r.location != nullptr || (r.customZones && r.customZones->EntryCount() > 0));

    const std::size_t k = r.ids.size();
    for (std::size_t i = 1; i <= k; ++i) {
        if (i % 1000 == 0) {
            if (progress) progress(static_cast<int>(100 * i / k));
            if (cancelled && cancelled()) {
                out = VisitorLines{};
                return false;
            }
        }
        const std::int32_t id = r.ids[i - 1];
        if (id == -1) {
            out.lines.push_back({kAolGroupText, "-", "-", "-"});
            continue;
        }
        DBResultSet set(fields);
        const int found = store.selectFromIndex(r.store, kClickPathMasterTable, set, &id, kSession, true);
        if (found < 0) break;
        for (bool more = set.moveFirst(); more; more = r.everyRecord && set.moveNext()) {
            const auto flags =
                static_cast<std::uint32_t>(static_cast<std::uint16_t>(set.getShort(kIsSpider)));
            const auto ip = static_cast<std::uint32_t>(set.getLong(kIp));
            const bool ipv6 = (flags & kIpv6Flag) != 0;
            std::string address;
            if (ip == 0)
                address = r.aolAddressText;
            else
                FormatIpAddress(address, ip, flags, r.ipv6);
            std::vector<std::string> line;
            std::string identity = address;
            if (r.mode == 2) {
                auto c = cookies.find(set.getLong(kCookieNum));
                if (c != cookies.end() && !c->second.empty()) identity = c->second;
            }
            line.push_back(identity);
            line.push_back(TimeInText(set.getLong(kFirstDate)));
            char buf[16];
            std::snprintf(buf, sizeof buf, "%u",
                          static_cast<unsigned>(static_cast<std::uint16_t>(set.getShort(kNbPages))));
            line.emplace_back(buf);
            std::snprintf(buf, sizeof buf, "%u",
                          static_cast<unsigned>(set.getLong(hasHitsFiles ? kNbHitsFiles : kNbHits)));
            line.emplace_back(buf);
            if (ip == 0 && r.aolCountry)
                line.emplace_back("UNITED STATES");
            else
                line.push_back(r.countries ? r.countries->FindZone(address, ipv6) : std::string());
            std::string referrer = "-";
            const std::int32_t shortRef = set.getLong(kExtrefShort);
            if (shortRef != -1) {
                auto it = referrers.find(shortRef);
                if (it != referrers.end()) referrer = it->second;
            }
            if (IsAdNetworkHost(referrer) || set.getLong(kExtrefShort2) != -1) referrer = r.networkLabel;
            if (r.shownReport == 23 && r.firstListRowSelected) referrer = "-";
            line.push_back(referrer);
            if (out.locationColumn) line.push_back(LocationText(r, address, ipv6));
            out.lines.push_back(std::move(line));
            out.ids.push_back(id);
            out.flags.push_back(static_cast<std::int32_t>(flags));
            out.addresses.push_back(address);
            if (flags & kMarkedFlag) out.marked.insert(set.getLong(kSession));
        }
    }
    return true;
}

} // namespace quarn
