#include "ppc/CountrySection.h"

#include <algorithm>
#include <cstdio>
#include <set>
#include <vector>

#include "output/HtmlText.h"
#include "ppc/ClickAbuseText.h"

namespace quarn {

namespace {

struct CountryRow {
    std::string name;
    std::int64_t visitors = 0, cookieVisitors = 0, clicks = 0, converted = 0, otherHits = 0;
};

std::string Format(const char* format, const CountryRow& r, double visitorShare, double clickShare,
                   double hitShare, double cookieShare, double conversion) {
    char buf[1024];
    std::snprintf(buf, sizeof buf, format, static_cast<long>(r.visitors), visitorShare,
                  static_cast<long>(r.clicks), clickShare, static_cast<long>(r.otherHits), hitShare,
                  cookieShare, conversion);
    return buf;
}

std::string HtmlHead(const char* caption, const std::string& htmlDate) {
    return std::string("<center><TABLE cellSpacing=1 cellPadding=1 width=600 border=2>") +
           "<TBODY> <TR> <TH align=middle bgColor=#c0c0c0 colSpan=9>" + caption + "<br><i> (" + htmlDate +
           ")</i></TH></TR>";
}

constexpr const char* kHtmlColumns =
    "<TR><TH align=middle bgColor=#c0c0c0><FONT size=-1>Country</FONT></TH>\n"
    "<TH align=middle bgColor=#c0c0c0><FONT size=-1>nb unique visitors</FONT></TH>\n"
    "<TH align=middle bgColor=#c0c0c0><FONT size=-1>%</FONT></TH>\n"
    "<TH align=middle bgColor=#008040 colSpan=1><FONT size=-1>hits(ppc)</FONT></TH>\n "
    "<TH align=middle bgColor=#ff0000 colSpan=1 width=\"120\"><FONT size=-1>%</FONT></TH>\n"
    "<TH align=middle bgColor=#00e0ff colSpan=1><FONT size=-1>nb pg-hits( non ppc)</FONT></TH>\n"
    "<TH align=middle bgColor=#008040 colSpan=1><FONT size=-1>%</FONT></TH>\n"
    "<TH align=middle bgColor=#ff0000 colSpan=1><FONT size=-1>% vis with cookie enable<br></FONT></TH>\n"
    "<TH align=middle bgColor=#00e0ff colSpan=1><FONT size=-1>conversion rate(%)</FONT></TH>\n"
    "</TR><TR><TH height=4></TH></TR>";

} // namespace

void BuildCountrySection(const PaidClickMultimap& byCountry,
                         const std::map<std::string, std::int64_t>& pageCounts, const std::string& htmlDate,
                         ClickAbuseReport& report) {
    std::int64_t totalClicks = 0, totalVisitors = 0;
    std::set<std::string> seen;
    std::vector<CountryRow> rows; // in name order
    CountryRow group;
    std::int32_t previousSession = -1;
    const auto close = [&] {
        if (group.name.size() >= 2 && group.clicks > 0) rows.push_back(group);
        group = CountryRow{};
    };
    for (const auto& [country, r] : byCountry) {
        ++totalClicks;
        if (country.empty()) continue;
        if (country != group.name) {
            close();
            group.name = country;
        }
        const bool cookie = r.cookie.size() >= 2;
        if (seen.insert(country + '\x01' + (cookie ? r.cookie : r.address)).second) {
            ++group.visitors;
            ++totalVisitors;
            if (cookie) ++group.cookieVisitors;
        }
        if (r.session != previousSession && r.converted) ++group.converted;
        previousSession = r.session;
        ++group.clicks;
    }
    close();

    std::int64_t totalOther = 0;
    for (CountryRow& row : rows) {
        const auto it = pageCounts.find(row.name);
        row.otherHits = it == pageCounts.end() ? 0 : it->second - row.clicks;
        totalOther += row.otherHits;
    }
    if (totalOther == 0) totalOther = 1;
    // Most paid clicks first; equal counts in reverse name order.
    std::stable_sort(rows.begin(), rows.end(), [](const CountryRow& a, const CountryRow& b) {
        return a.clicks != b.clicks ? a.clicks > b.clicks : a.name > b.name;
    });

    const std::string intro = std::string(9, '*') + "Report on Top Countries" + std::string(10, '*') +
                              " \n\n*************************************** Begining of the Report "
                              "***************************************\n";
    const std::string csvHead = "Country,\"nb unique visitors\",\"%\",\"nb hits(ppc)\",\"%\",\"nb "
                                "pg-hits(non ppc)\",\"%\",\"% vis with cookie "
                                "enable\",\"conversion rate (%)\"\n";
    const std::string end = "\n*************************************** End of the Report "
                            "***************************************\n\n";
    SectionTexts& all = report.View(ClickAbuseView::CountriesAll);
    SectionTexts& top = report.View(ClickAbuseView::CountriesTop10);
    all = {intro, intro + csvHead + "\n", HtmlHead("Visitors by countries", htmlDate) + kHtmlColumns};
    top = {intro, intro + csvHead + "\n", HtmlHead("Visitors by countries(top 10)", htmlDate) + kHtmlColumns};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const CountryRow& r = rows[i];
        const double vs = static_cast<double>(r.visitors) /
                          static_cast<double>(std::max<std::int64_t>(1, totalVisitors)) * 100;
        const double cs =
            static_cast<double>(r.clicks) / static_cast<double>(std::max<std::int64_t>(1, totalClicks)) * 100;
        const double hs = static_cast<double>(r.otherHits) / static_cast<double>(totalOther) * 100;
        const double ks = static_cast<double>(r.cookieVisitors) / static_cast<double>(r.visitors) * 100;
        const double conv = static_cast<double>(r.converted) / static_cast<double>(r.clicks) * 100;
        const SectionTexts row{
            "\n\t" + r.name +
                ":\n\nnb unique visitors\t%\thits(ppc)\t%\tnb pg-hits( non ppc)\t%\t% vis with cookie "
                "enable\t  "
                "conversion rate(%)\t\n" +
                Format("%ld\t\t%3.2f\t%ld\t%3.2f\t%ld\t\t\t%3.2f\t              %3.2f\t                      "
                       "       "
                       "%3.2f\t\n",
                       r, vs, cs, hs, ks, conv),
            CsvField(r.name) + "," +
                Format("%ld,%3.2f,%ld,%3.2f,%ld,%3.2f,%3.2f,%3.2f\n", r, vs, cs, hs, ks, conv),
            "<tr><TD align=left><FONT size=2>" + HtmlEscape(r.name) + "</FONT></TD>" +
                Format("<TD align=center><FONT size=2>%ld</FONT></TD><TD align=center><FONT "
                       "size=2>%3.2f</FONT></TD>"
                       "<TD align=center><FONT size=2>%ld</FONT></TD><TD align=center><FONT "
                       "size=2>%3.2f</FONT></TD>"
                       "<TD align=center><FONT size=2>%ld</FONT></TD><TD align=center><FONT "
                       "size=2>%3.2f</FONT></TD>"
                       "<TD align=center><FONT size=2>%3.2f</FONT></TD><TD align=center><FONT "
                       "size=2>%3.2f</FONT></TD></tr> \n",
                       r, vs, cs, hs, ks, conv)};
        for (SectionTexts* target : {&all, i < 10 ? &top : nullptr}) {
            if (!target) continue;
            target->text += row.text;
            target->csv += row.csv;
            target->html += row.html;
        }
    }
    for (SectionTexts* target : {&all, &top}) {
        target->text += end;
        target->csv += "\n***End of the Report\n\n";
        target->html += "</TR> <TR> <TH height=4></TH></TR></TBODY></TABLE></CENTER>";
    }
}

} // namespace quarn
