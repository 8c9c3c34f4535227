#include "ppc/ReferrerRating.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>
#include <tuple>

#include "output/HtmlText.h"
#include "ppc/ClickAbuseText.h"

namespace quarn {

namespace {

class AverageWidth : public TextMeasurer {
  public:
    int Width(std::string_view text) const override { return static_cast<int>(text.size()) * 7; }
};

double Ratio(double part, double whole) { return whole > 0 ? part / whole : 0.0; }

std::string Percent(double value) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s%3.2f", value < 10 ? "  " : "", value);
    return buf;
}

std::string PaddedName(std::string name, const TextMeasurer& measure) {
    if (name.size() > 1021) name.resize(1021);
    // The blank is measured once; the name gets as many as it takes to reach the width.
    const int width = measure.Width(name);
    const int blank = std::max(1, measure.Width(" "));
    if (width < kReferrerNameWidth && name.size() <= 1020) {
        const std::size_t blanks = static_cast<std::size_t>((kReferrerNameWidth - width + blank - 1) / blank);
        name.append(std::min(blanks, 1021 - name.size()), ' ');
    }
    return name;
}

// The name as the score and account tables key it: up to its first blank, without "www.".
std::string LookupName(const std::string& name) {
    std::string key = name.substr(0, name.find(' '));
    if (key.rfind("www.", 0) == 0) key.erase(0, 4);
    return key;
}

int PullTowardHundred(int p, std::int32_t visitors) {
    const double w = visitors < 10 ? 0.8 : visitors < 20 ? 0.6 : visitors < 40 ? 0.4 : 0.0;
    return static_cast<int>(w * (100 - p)) + p;
}

int StayRatio(std::int32_t part, std::int32_t visitors, double share) {
    // A share of 0 over all visitors gives nothing to compare with: neutral.
    if (share <= 0 || visitors <= 0) return 100;
    return static_cast<int>(Ratio(part, visitors) * 100.0 / share);
}

constexpr const char* kTextAbbreviations = "Abreviations:\nhits(ppc):number of paid clicks for this "
                                           "referrer\nnb visit:number of visits (user sessions) for "
                                           "this referrer\n% vis. with 0 img loaded (sixth column):The "
                                           "percentage of the hits where none of the images "
                                           "associated with the target page were loaded.\n"
                                           "% hits with 1-50% img loaded: The percentage of the hits for "
                                           "which between 1 and 50% of the images associated "
                                           "with the target page were loaded.\n% vis. with >1 ppc click/sess "
                                           "(heigth column): The percentage of the visitors "
                                           "who made more than one paid clicks during a visit\n";
constexpr const char* kHtmlAbbreviations = "Abreviations:<br>\nhits(ppc):number of paid click for this "
                                           "referrer<br>\nnb visit:number of visits (user "
                                           "sessions) for this referrer\n<br>(A)% vis. with 0 img loaded "
                                           "(fifth column):The percentage of the hits where none "
                                           "of the images associated with the target page were loaded.\n"
                                           "(B)% hits with 1-50% img loaded: The percentage of the hits for "
                                           "which between 1 and 50% of the images associated "
                                           "with the target page were loaded.\n<br>(C)% vis. with >1 ppc "
                                           "click/sess (last column): The percentage of the "
                                           "visitors who made more than one paid clicks during a visit\n";
constexpr const char* kRatingNote = "\nRating (second column): 0 very bad, 10 very good. The rating is based "
                                    "on a combination of all columns plus the "
                                    "ratio time on site/referrer \nvs time on site for all referrers for the "
                                    "other customers who transmitted their "
                                    "data. Blacklisted websites have a score of 0\n\n";
constexpr const char* kEnd =
    "\n*************************************** End of the Report ***************************************\n\n";

} // namespace

Rating RateReferrer(const RefStats& s, const RatingContext& c) {
    const double z = Ratio(s.zeroImageHits, s.hits) * 100, h = Ratio(s.partialImageHits, s.hits) * 100;
    const double m = Ratio(s.multiClickVisits, s.visits) * 100, p = Ratio(s.proxyVisits, s.visits);
    const double base = c.imageQuality < 0.4 ? 0.1 * (100 - m) : 0.07 * (100 - z - h) + 0.03 * (100 - m);
    double rating = base * (1 - 2 * p);
    if (c.anyConversion && s.visits > 0) {
        const double r = Ratio(s.convertedVisits, s.visits);
        if (c.averageConversion >= 0.0001) {
            const double x = r / c.averageConversion;
            if (x > 2)
                rating += 2;
            else if (x > 1.5)
                rating += 1;
            else if (x < 0.5)
                rating -= 2;
            else if (x < 0.667)
                rating -= 1;
        }
        if (rating < 0) rating = 0;
    }
    bool uncertain = false;
    if (c.display) {
        const DisplayReferrerFigures& d = *c.display;
        int p1 = StayRatio(d.over120, d.visitors, c.shareOver120);
        int p2 = StayRatio(d.over180, d.visitors, c.shareOver180);
        p1 = PullTowardHundred(p1, d.visitors);
        p2 = PullTowardHundred(p2, d.visitors);
        const double f = (p1 + p2) / 200.0;
        if (d.clicks >= 100 || c.score == -1)
            rating *= f;
        else if (d.clicks < 50)
            rating = c.score * rating / 10;
        else
            rating = c.score == 0 ? 0 : rating * (c.score / 10.0 + f) / 2;
        uncertain = d.clicks < 5 && c.score == -1;
    }
    if (c.score == -1 && rating == 0) rating = 1;
    if (rating > 10) rating = 10;
    Rating out;
    out.value = rating;
    const double whole = std::floor(rating);
    out.shown = static_cast<int>(whole) + (rating - whole > 0.5 ? 1 : 0);
    if (out.shown < 0) out.shown = 0;
    char buf[32];
    std::snprintf(buf, sizeof buf, " %d", out.shown);
    out.text = uncertain ? " ?" : rating == 10 ? "10" : buf;
    return out;
}

void RateReferrers(const ReferrerRatingInput& in, SectionTexts& out) {
    if (in.reportId == kPaidSearchReportId) return;
    static const AverageWidth kAverage;
    const TextMeasurer& measure = in.measure ? *in.measure : kAverage;

    // Statistics from the no-image visits: per page the last entry is the reference.
    std::map<std::int32_t, RefStats> stats;
    std::set<std::pair<std::int32_t, std::int32_t>> visited; // (referrer, session)
    if (in.noImagePages) {
        std::map<std::string, std::vector<const NoImageLine*>> pages;
        for (const NoImageLine& line : *in.noImagePages)
            pages[line.landingPage].push_back(&line);
        for (const auto& [page, entries] : pages) {
            const std::int32_t reference = entries.back()->resourceCount;
            for (std::size_t k = entries.size(); k-- > 0;) {
                const NoImageLine& e = *entries[k];
                const bool last = k + 1 == entries.size();
                for (const NoImageLine::Visit& v : e.visits) {
                    RefStats& s = stats[v.referrerNumber];
                    ++s.hits;
                    if (!last) {
                        if (e.resourceCount == 0)
                            ++s.zeroImageHits;
                        else if (reference > 0 && static_cast<double>(e.resourceCount) / reference <= 0.5)
                            ++s.partialImageHits;
                    }
                    if (!visited.emplace(v.referrerNumber, v.sessionNumber).second) continue;
                    ++s.visits;
                    if (in.byAddress) {
                        const auto range = in.byAddress->equal_range(v.clientAddress);
                        for (auto it = range.first; it != range.second; ++it)
                            if (it->second.session == v.sessionNumber) {
                                if (it->second.converted) ++s.convertedVisits;
                                break;
                            }
                    }
                    if (in.proxies && in.proxies->count(v.clientAddress) != 0) ++s.proxyVisits;
                    if (v.paidVisitCount > 1) ++s.multiClickVisits;
                }
            }
        }
    }
    out.text += "\n************ report on referrers  ***************\n\n";
    out.html =
        std::string("<br><br><center> <TABLE cellSpacing=1 cellPadding=1 width=800 border=2> <TBODY>") +
        "<TR> <TH align=middle bgColor=#c0c0c0 colSpan=9>Report on Referrers</tr><TR><TH align=left  "
        "colSpan=9><i><FONT size=2>" +
        kHtmlAbbreviations + "<br>" + kRatingNote + "</i></TH></TR></FONT>" +
        "<TR><TH align=middle bgColor=#c0c0c0><FONT size=-1>referrer</FONT></TH>"
        "<TH align=middle bgColor=#008040 colSpan=1><FONT size=-1>rating</FONT></TH>"
        "<TH align=middle bgColor=#ff0000 colSpan=1><FONT size=-1>hits(ppc)</FONT></TH>"
        "<TH align=middle bgColor=#00e0ff colSpan=1><FONT size=-1>nb visit.</FONT></TH>"
        "<TH align=middle bgColor=#008040 colSpan=1><FONT size=-1>% proxies</FONT></TH>"
        "<TH align=middle bgColor=#008040 colSpan=1><FONT size=-1>% hits with<br>0 img loaded</FONT></TH>"
        "<TH align=middle bgColor=#ff0000 colSpan=1><FONT size=-1>% vis who<br>stay + 2 min.</FONT></TH>"
        "<TH align=middle bgColor=#00e0ff colSpan=1><FONT size=-1>% vis. with >1<br>ppc "
        "click/sess</FONT></TH>"
        "<TH align=middle bgColor=#00e0ff colSpan=1><FONT size=-1>% conversion</FONT></TH>"
        "</TR><TR><TH height=2></TH></TR>";

    double H = 0, V = 0, C = 0, Z = 0, P = 0;
    for (const auto& [id, s] : stats) {
        H += s.hits;
        V += s.visits;
        C += s.convertedVisits;
        Z += s.zeroImageHits;
        P += s.partialImageHits;
    }
    RatingContext context;
    context.anyConversion = C > 0;
    context.averageConversion = C > 0 && V > 0 ? C / V : 0;
    context.imageQuality = H > 0 ? (H - P - Z) / H : 1;
    if (in.visitors) {
        context.shareOver120 = in.visitors->displayShareOver120;
        context.shareOver180 = in.visitors->displayShareOver180;
    }
    if (in.exchange) in.exchange();

    std::vector<std::pair<std::int32_t, const RefStats*>> order;
    for (const auto& [id, s] : stats)
        order.emplace_back(id, &s);
    // Most hits first; the table lists equal hits by higher id, the text and CSV by lower.
    std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) {
        return a.second->hits != b.second->hits ? a.second->hits > b.second->hits : a.first > b.first;
    });
    std::vector<std::tuple<std::int32_t, std::int32_t, std::string, std::string>> rows; // hits, id, text, csv
    for (const auto& [id, s] : order) {
        const auto named = in.names.find(id);
        const std::string name = PaddedName(named == in.names.end() ? "inconnu" : named->second, measure);
        if (rows.empty()) {
            out.text +=
                std::string(kTextAbbreviations) + kRatingNote +
                "referer             \t\t\t\t\t\trating\thits(ppc)\tnb visit.\t% proxies\t% hits with\t% vis "
                "who\t% vis. with >1 \t% conversion\t\n"
                "                    \t\t\t\t\t\t\t         \t        \t\t\t0 img loaded\tstay + 2 "
                "min.\tppc click/sess\t\t\n";
            out.csv +=
                std::string("\n************ report on referrers and bots ***************\n\n") +
                kTextAbbreviations +
                "\n\"rating (second column): 0 very bad, 10 very good. The calculus is based on a "
                "combination "
                "of all columns plus other information. 0 is applied for blacklisted websites \"\n\n"
                "referer,rating,hits(ppc),nb visit.,% proxies,% hits with 0% img loaded,% vis who stay "
                "+2min.,% vis. with >1 ppc click/sess,% conversion\n";
        }
        const std::string key = LookupName(name);
        context.score = -1;
        if (in.bannedScores) {
            const auto it = in.bannedScores->find(key);
            if (it != in.bannedScores->end()) context.score = it->second;
        }
        if (in.siteAdStats) {
            auto site = in.siteAdStats->sites.find(key);
            if (site == in.siteAdStats->sites.end() && std::count(key.begin(), key.end(), '.') == 2)
                site = in.siteAdStats->sites.find(key.substr(key.find('.') + 1));
            if (site != in.siteAdStats->sites.end()) site->second.loggedClicks += s->hits;
        }
        context.display = nullptr;
        double stay = 0;
        if (in.visitors) {
            const auto d = in.visitors->displayReferrerStats.find(key);
            if (d != in.visitors->displayReferrerStats.end()) {
                context.display = &d->second;
                stay = Ratio(d->second.over120, d->second.visitors) * 100;
            }
        }
        const Rating rating = RateReferrer(*s, context);
        const double pp = Ratio(s->proxyVisits, s->visits) * 100, z = Ratio(s->zeroImageHits, s->hits) * 100;
        const double m = Ratio(s->multiClickVisits, s->visits) * 100,
                     r = Ratio(s->convertedVisits, s->visits) * 100;
        const std::string conversion = context.anyConversion ? Percent(r) : "X";
        char counts[64];
        std::snprintf(counts, sizeof counts, "%ld\t%ld", static_cast<long>(s->hits),
                      static_cast<long>(s->visits));
        const std::string text = name + "\t" + rating.text + "\t" + counts + "\t" + Percent(pp) + "\t\t" +
                                 Percent(z) + "\t\t" + Percent(stay) + "\t\t" + Percent(m) + "\t\t" +
                                 conversion + "\t\n";
        char csv[256];
        std::snprintf(csv, sizeof csv, ",%d,%ld,%ld,%3.2f,%3.2f,%3.2f,%3.2f,", rating.shown,
                      static_cast<long>(s->hits), static_cast<long>(s->visits), pp, z, stay, m);
        rows.emplace_back(s->hits, id, text,
                          CsvField(name) + csv + (context.anyConversion ? Percent(r) : "X") + "\n");
        char html[1024];
        std::snprintf(
            html, sizeof html,
            "</FONT></TH><TH align=right ><FONT size=-1>%d</FONT></TH><TH align=right ><FONT "
            "size=-1>%ld</FONT></TH><TH align=right ><FONT size=-1>%ld</FONT></TH><TH align=right ><FONT "
            "size=-1>%3.2f</FONT></TH><TH align=right ><FONT size=-1>%3.2f</FONT></TH> <TH align=right "
            "><FONT size=-1>%3.2f</FONT></TH><TH align=right ><FONT size=-1>%3.2f</FONT></TH><TH "
            "align=right ><FONT size=-1>",
            rating.shown, static_cast<long>(s->hits), static_cast<long>(s->visits), pp, z, stay, m);
        out.html += "<TR><TH align=left ><FONT size=-1>" + HtmlEscape(name) + html + conversion +
                    "</FONT></TH></tr>\n";
    }
    std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
        return std::get<0>(a) != std::get<0>(b) ? std::get<0>(a) > std::get<0>(b)
                                                : std::get<1>(a) < std::get<1>(b);
    });
    for (const auto& row : rows) {
        out.text += std::get<2>(row);
        out.csv += std::get<3>(row);
    }
    out.html += "</tbody></table></center>";
    out.text += kEnd;
    out.csv += kEnd;

    if (!in.siteAdStats || in.siteAdStats->sites.size() <= 1) return;
    const std::string intro = "For the following referrers, the number of ppc clicks in your Google or MS "
                              "AdCenter account is larger than "
                              "the one provided in your log\nfile for the date range that you provided. The "
                              "presence of a high percentage "
                              "of visitors with a hidden referrer field should be\ninvestigated\n\n";
    out.text +=
        "\n                                 ************* Report on the Undefined Referrers*********\n\n" +
        intro;
    out.csv += "\n************* Report on the Undefined Referrers*********\n\n" + intro;
    const auto total = in.siteAdStats->sites.find(kAdTotalSite);
    if (total != in.siteAdStats->sites.end()) {
        if (total->second.impressions > 1) {
            char buf[160];
            std::snprintf(buf, sizeof buf,
                          "Average CTR for your ppc clicks:  %3.3f%%   (%ld clics for %ld impressions)\n\n",
                          static_cast<double>(static_cast<float>(total->second.clicks) /
                                              static_cast<float>(total->second.impressions) * 100.0f),
                          static_cast<long>(total->second.clicks),
                          static_cast<long>(total->second.impressions));
            out.text += buf;
        }
        out.text += "Referrer\t\t\t\t\t\t\tppc clicks\tppc clicks\tCTR(%)\tcost per "
                    "click\trating\n\t\t\t\t\t\t\t(account)\t(log file)\n";
        out.csv +=
            "Referrer,\"ppc clicks (account)\",\"ppc clicks (log file)\",CTR(%),\"cost per click\",rating\n";
    }
    for (const auto& [site, f] : in.siteAdStats->sites) {
        if (f.loggedClicks >= f.clicks || site == kAdTotalSite ||
            site == "Bing and Yahoo! Search Properties Only")
            continue;
        const std::string name = PaddedName(site.substr(0, 255), measure);
        char clicks[32], ctr[32], cost[32], rating[16];
        std::snprintf(clicks, sizeof clicks, "%5ld", static_cast<long>(f.clicks));
        if (f.impressions > 0) {
            char v[32];
            std::snprintf(v, sizeof v, "%3.2f",
                          static_cast<double>(static_cast<float>(f.clicks) /
                                              static_cast<float>(f.impressions) * 100.0f));
            std::snprintf(ctr, sizeof ctr, "%6s", v);
        } else {
            std::snprintf(ctr, sizeof ctr, "%6s", "?");
        }
        if (f.costHundredths > 0) {
            char v[32];
            std::snprintf(v, sizeof v, "%d.%2.2d", f.costHundredths / 100, f.costHundredths % 100);
            std::snprintf(cost, sizeof cost, "%8s", v);
        } else {
            std::snprintf(cost, sizeof cost, "%8s", "?");
        }
        std::snprintf(rating, sizeof rating, "?");
        if (in.bannedScores) {
            const auto score = in.bannedScores->find(site);
            if (score != in.bannedScores->end()) std::snprintf(rating, sizeof rating, "%d", score->second);
        }
        out.text += name + "\t" + clicks + "\t" + std::to_string(f.loggedClicks) + "\t" + ctr + "\t" + cost +
                    "\t\t" + rating + "\n";
        char tail[64];
        std::snprintf(tail, sizeof tail, "%4.2f",
                      static_cast<double>(static_cast<float>(f.costHundredths) / 100.0f));
        out.csv += CsvField(name) + "," + std::to_string(f.clicks) + "," + std::to_string(f.loggedClicks) +
                   "," + ctr + "," + tail + "," + rating + "\n";
    }
}

} // namespace quarn
