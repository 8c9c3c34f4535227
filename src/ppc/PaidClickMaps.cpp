#include "ppc/PaidClickMaps.h"

namespace quarn {

bool HasQuickClicks(const std::vector<PpcUserClick>& clicks) {
    int quick = 0;
    for (std::size_t i = 1; i < clicks.size(); ++i)
        if (clicks[i].time - clicks[i - 1].time < 60 && ++quick >= 3) return true;
    return false;
}

PaidClickMaps BuildClickMaps(const std::string& rowText, const ReportRowSessions& rows,
                             const std::vector<std::int32_t>& reportSessions,
                             std::map<std::int32_t, PpcUserSession>& paidSessions,
                             const std::map<std::int32_t, std::string>& clickReferrers, int reportId,
                             const CountryLookup& country) {
    std::vector<std::int32_t> sessions;
    if (rowText == kAllRowsText) {
        sessions = reportSessions;
    } else {
        for (const auto& [text, list] : rows)
            if (text == rowText) {
                sessions = list;
                break;
            }
    }
    PaidClickMaps maps;
    for (std::int32_t number : sessions) {
        const auto found = paidSessions.find(number);
        if (found == paidSessions.end()) continue;
        PpcUserSession& user = found->second;
        if (reportId == kPaidSearchReportId && HasQuickClicks(user.clicks)) user.marked = true;
        ClickAbuseRecord record;
        record.session = user.session;
        record.address = user.address;
        record.cookie = user.cookie;
        record.converted = user.converted;
        record.spider = user.spiderFlag == 1;
        record.quickClicks = user.marked;
        if (!user.clicks.empty() && country) record.country = country(user.address, user.isIpv6 == 1);
        for (const PpcUserClick& click : user.clicks) {
            maps.periodEnd = std::max(maps.periodEnd, click.time);
            maps.periodStart = std::min(maps.periodStart, click.time);
            record.clickTime = click.time;
            record.pageId = click.pageId;
            record.clickId = click.tag;
            const auto referrer = clickReferrers.find(click.referrerId);
            record.referrer = referrer == clickReferrers.end() ? "Unknown" : referrer->second;
            record.phrase = click.phrase;
            maps.byAddress.emplace(record.address, record);
            maps.byCookie.emplace(record.cookie, record);
            maps.byCountry.emplace(record.country, record);
        }
    }
    return maps;
}

} // namespace quarn
