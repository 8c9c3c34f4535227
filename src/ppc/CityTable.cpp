#include "ppc/CityTable.h"

#include <cstdio>

#include "output/HtmlText.h"
#include "ppc/ClickAbuseText.h"

namespace quarn {

namespace {

constexpr std::size_t kListingLineChars = 990;

std::string Format(const char* format, auto... values)
{
    const int n = std::snprintf(nullptr, 0, format, values...);
    std::string out(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
    std::snprintf(out.data(), out.size() + 1, format, values...);
    return out;
}

double Ratio(std::int32_t part, std::int32_t whole) { return whole > 0 ? static_cast<double>(part) / whole : 0.0; }

} // namespace

void BuildCityTable(bool cities, const std::vector<LocationStats>& places, CityTableTexts& out,
                    const std::string& statusBase, const std::function<void(const std::string&)>& status)
{
    const std::string heading =
        std::string(cities ? "*********Report on Top Cities" : "*********Report on Top Regions") +
        "********** \n\n      A ratio (nb visitors with ppc clics) / (nb total visitors) close to 1 is bad unless if "
        "most of your visitors comes from paid searches\n\n*************************************** Begining of the "
        "Report ***************************************\n";
    out.csv = heading + (cities ? "City/Region," : "Region,") +
              "\"nb vis.(ppc)\", \"nb vis.(all)\", \"ratio nb vis ppc/nb vis (all)\", \"nb hits(ppc)\",\"nb total "
              "pages\",\"ratio\",\"% vis with cookie enable\",\"conversion rate (%)\"\n";
    std::string text = heading +
                       "BEGIN_TABLE_FORMATCity/Region\tnb vis.(ppc)\tnb vis(all)\t\tratio\tnb pages.(ppc)\tnb "
                       "pages(all)\tratio\t% vis with cookie enable\t  conversion rate(%)\n";
    const char* ratioHead = "<TH align=middle bgColor=#88c0c0 colSpan=1><FONT size=-1>ratio</FONT></TH>\n ";
    out.htmlTable += std::string("<br><center><table><tbody>") +
                     (cities ? "<TR><TH align=middle bgColor=#00e0ff><FONT size=-1>City,Region</FONT></TH>\n"
                             : "<TR><TH align=middle bgColor=#00e0ff><FONT size=-1>Region</FONT></TH>\n") +
                     "<TH align=middle bgColor=#c0c0c0><FONT size=-1>nb ppc visitors</FONT></TH>\n"
                     "<TH align=middle bgColor=#008040><FONT size=-1>nb total visitors</FONT></TH>\n" +
                     ratioHead +
                     "<TH align=middle bgColor=#c0c0c0 colSpan=1><FONT size=-1>hits(ppc)</FONT></TH>\n "
                     "<TH align=middle bgColor=#008040 colSpan=1 width=\"120\"><FONT size=-1>nb total "
                     "pages</FONT></TH>\n" +
                     ratioHead +
                     "<TH align=middle bgColor=#ff0000 colSpan=1><FONT size=-1>% vis with cookie "
                     "enable<br></FONT></TH>\n<TH align=middle bgColor=#00e0ff colSpan=1><FONT size=-1>conversion "
                     "rate(%)</FONT></TH>\n</TR><TR><TH height=4></TH></TR>";

    const std::size_t n = places.size();
    for (std::size_t i = 0; i < n; ++i) {
        const LocationStats& p = places[i];
        if (status && i % 50 == 0)
            status(statusBase + Format(" %3.2f ", static_cast<double>(i) * 100.0 / static_cast<double>(n)) + "%");
        const std::string region = p.region.empty() ? " " : p.region;
        const std::string& first = cities ? p.city : region;
        const std::string second = cities ? region : " ";

        out.csvListing += "\n\n" + CsvField(p.city + "," + region + "(" + p.country + ")") + "\n";
        out.htmlListing += "<br><br><b>" + HtmlEscape((cities ? p.city + "," : std::string()) + region + "," + p.country) +
                           "</b><br>";
        for (const LocationClick& c : p.clickDetails) {
            const std::string time = RowTimeText(c.time);
            // Rows are written whole, so no cut ever splits markup or a quoted field.
            out.htmlListing += "Time:" + time + " &nbsp;&nbsp; Ip:" + HtmlEscape(c.address) +
                               "  &nbsp;&nbsp;Referer:" + HtmlEscape(c.referrer) + "<br>\n";
            std::string referrer = c.referrer;
            const std::size_t fixed = std::string("Time:, Ip:, Referer:\n").size() + time.size() + c.address.size();
            if (fixed + referrer.size() > kListingLineChars)
                referrer.resize(kListingLineChars > fixed ? kListingLineChars - fixed : 0);
            out.csvListing += "Time:" + time + ", Ip:" + c.address + ", Referer:" + referrer + "\n";
        }

        const double ratio1 = Ratio(p.paidVisitors, p.totalVisitors);
        const double ratio2 = Ratio(p.paidClicks, p.totalPages);
        const double cookieRate = Ratio(p.visitorsWithCookie, p.paidVisitors) * 100.0;
        const double conversionRate = Ratio(p.convertedVisitors, p.paidVisitors) * 100.0;
        const long r = p.paidVisitors, s = p.totalVisitors, q = p.paidClicks, pages = p.totalPages;

        out.htmlTable += "<tr><TD align=left><FONT size=2>" + HtmlEscape(first + " ," + second + " (" + p.country + ")") +
                         Format("</FONT></TD><TD align=center><FONT size=2>%ld</FONT></TD><TD align=center><FONT "
                                "size=2>%ld</FONT></TD><TD align=center ><FONT size=2><b>%3.2f</b></FONT></TD><TD "
                                "align=center><FONT size=2>%ld</FONT></TD><TD align=center><FONT "
                                "size=2>%ld</FONT></TD><TD align=center><FONT size=2><b>%3.2f</b></FONT></TD><TD "
                                "align=center><FONT size=2>%3.2f</FONT></TD><TD align=center><FONT "
                                "size=2>%3.2f</FONT></TD></tr> \n",
                                r, s, ratio1, q, pages, ratio2, cookieRate, conversionRate) +
                         "</FONT></TD>";
        out.csv += CsvField(first + " ," + second + " (" + p.country + ")") +
                   Format(",%ld,%ld,%3.2f,%ld,%ld,%3.2f,%3.2f,%3.2f\n", r, s, ratio1, q, pages, ratio2, cookieRate,
                          conversionRate);
        std::string name = first + "," + second + " (" + p.country + ")";
        if (name.size() > 40) name = first + "(" + p.country + ")";
        if (name.size() > 40) name.resize(40);
        text += name + Format("\t%ld\t%ld\t%3.2f\t%ld\t%ld\t%3.2f\t%3.2f\t%3.2f\n", r, s, ratio1, q, pages, ratio2,
                              cookieRate, conversionRate);
    }
    out.htmlTable += "</TR> <TR> <TH height=4></TH></TR></TBODY></TABLE></CENTER>";
    out.text = text + "END_TABLE_FORMAT\n*************************************** End of the Report "
                      "***************************************\n\n";
}

} // namespace quarn
