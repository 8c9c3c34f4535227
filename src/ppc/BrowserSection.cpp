#include "ppc/BrowserSection.h"

#include <cstdio>

#include "ppc/ClickAbuseText.h"

namespace quarn {

namespace {

constexpr const char* kIntroStart =
    "\n\n****Report on the Browser Field******\n\nThe following patterns suggest that in some cases people whose "
    "browser rejected cookies clicked several times on\n your ads from a different (dynamically allocated) IP "
    "address. The browser field was used to detect statistical anomalies.";
constexpr const char* kBegin = "\n\n****Begining of the Report*****\n\n";
constexpr const char* kEnd = "\n****end of the Report*****";

} // namespace

void BuildBrowserSection(const PaidVisitorData& visitors, const std::map<std::int32_t, std::string>& browserNames,
                         const CountryLookup& country, std::string& text, std::string& csv)
{
    std::string body, csvBody;
    for (const auto& [id, paid] : visitors.paidBrowserShares) {
        const auto all = visitors.allBrowserShares.find(id);
        if (!(paid.share >= 0.5f) || all == visitors.allBrowserShares.end() || !(all->second.share / paid.share < 0.25f) ||
            paid.sessions <= 3)
            continue;
        const auto name = browserNames.find(id);
        const std::string heading = "browser:" + (name == browserNames.end() ? std::string() : name->second) + "\n";
        char shares[256];
        std::snprintf(shares, sizeof shares,
                      "%% of the visitors who used this browser for PPC:%3.2f%% (%ld sessions)\n %% of all the "
                      "visitors who used this browsers:%3.2f%% (%ld sessions)\n\n",
                      paid.share, static_cast<long>(paid.sessions), all->second.share,
                      static_cast<long>(all->second.sessions));
        body += heading + shares;
        csvBody += heading + shares + "time in,ip,cookie,referrer,country,comment\n";
        for (const auto& [number, user] : visitors.paidSessions) {
            if (user.browserId != id) continue;
            const std::string where = country ? country(user.address, user.isIpv6 == 1) : std::string();
            const char* note = user.patternNumber != -1 ? "(already flagged earlier)\n" : "\n";
            for (const PpcUserClick& click : user.clicks) {
                const std::string time = ClickTimeText(click.time) + " ";
                const auto r = visitors.clickReferrers.find(click.referrerId);
                const std::string referrer = r == visitors.clickReferrers.end() ? "Unknown" : r->second;
                body += "time in:" + time + " ip:" + user.address + "  cookie:" + user.cookie +
                        "  referrer:" + referrer + " country:" + where + "  " + note;
                csvBody += time + "," + CsvField(user.address) + "," + CsvField(":" + user.cookie) + "," +
                           CsvField(referrer) + "," + CsvField(where) + ", " + note;
            }
        }
        body += "\n\n";
        csvBody += "\n\n";
    }
    if (body.empty()) return;
    text += std::string(kIntroStart) +
            "\nThe country of origin can be used to detect variants around the same visitor." + kBegin + body + kEnd;
    csv += std::string(kIntroStart) + "The country of origin can be used to detect variants around the same visitor" +
           kBegin + csvBody + kEnd;
}

} // namespace quarn
