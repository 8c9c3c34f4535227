#include "ppc/ImageProxySections.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "output/HtmlText.h"
#include "ppc/ClickAbuseText.h"

namespace quarn {

namespace {

std::string Printf(const char* format, long a, long b) {
    char buf[160];
    std::snprintf(buf, sizeof buf, format, a, b);
    return buf;
}

std::string Counts(long hits, long proxyHits, double share, const char* format) {
    char buf[160];
    std::snprintf(buf, sizeof buf, format, hits, proxyHits, share);
    return buf;
}

const char* ProxyTypeText(std::int16_t type) {
    switch (type) {
    case 0:
        return "( transparent proxy)";
    case 1:
        return "( high anonymous proxy)";
    case 2:
        return "( anoymous proxy)";
    case 9:
        return "( tor node)";
    default:
        return "( unknown proxy type)";
    }
}

constexpr const char* kBegin = "*************************************** Begining of the Report "
                               "***************************************\n";

} // namespace

void BuildImagesSection(const std::vector<NoImageLine>& lines, ClickAbuseReport& report) {
    std::map<std::string, std::vector<const NoImageLine*>> pages;
    for (const NoImageLine& line : lines)
        pages[line.landingPage].push_back(&line);
    SectionTexts& out = report.View(ClickAbuseView::Images);
    out.text =
        std::string("*********Reports on Failure to Load Images********** \n\n") +
        "   Often click bots and spiders will not retrieve the images or the resource files associated with "
        "a "
        "page.\n Other reasons can be: Returning visitors whose cache has stored your images (or visitors "
        "who "
        "perform two or more paid clicks\n on the same page within the same session), Internet or proxy "
        "caches,etc...\n\n" +
        kBegin;
    out.html =
        std::string("<br><br><center>*********Report on Failure to Load Images********** <br><br>\n\n") +
        "   Often click bots and spiders will not retrieve the images or the resource files associated with "
        "a "
        "page.\n In the following cases some visitors did not retieve all the images/resources files. Some "
        "could be\n returning visitors whose cache has stored your images (or visitors who perform two or "
        "more "
        "paid clicks\n on the same page within the same session) while others are likely to be "
        "bots\n\n<br><br>"
        "*************************************** Begining of the Report "
        "***************************************</center><br>\n";
    for (const auto& [page, entries] : pages) {
        out.text += "\n\n";
        if (entries.empty()) continue;
        out.text += "\n\n*** target page:" + page + " ***\n\n";
        out.html += "<br><br>\n\n*** target page:" + HtmlEscape(page) + " ***<br><br>\n\n";
        bool first = true;
        for (const NoImageLine* e : entries) {
            const long visitors = static_cast<long>(e->visits.size()), images = e->resourceCount;
            const char* tail = first ? " (presumably all images)" : "";
            out.text +=
                Printf("  %ld visitors who requested %ld images or resource files", visitors, images) + tail +
                "\n";
            out.html +=
                Printf("  %ld visitors who requested %ld images or resource files", visitors, images) + tail +
                "<br>";
            first = false;
        }
    }
}

void BuildProxiesSection(int reportId, PaidVisitorData& visitors, const ProxyAddresses& proxies,
                         const PaidClickMultimap& byAddress, const std::string& htmlDate,
                         ClickAbuseReport& report) {
    const bool phrases = reportId == kPaidSearchReportId;
    SectionTexts& all = report.View(ClickAbuseView::All);
    SectionTexts& out = report.View(ClickAbuseView::Proxies);
    const std::string intro =
        std::string("*********Report on proxies (generally aonymous)********** \n\n") + kBegin;
    const char* csvHead = phrases ? "Keywords,nb hits,nb hits with proxy,%% proxies\n"
                                  : "referrer,nb hits,nb hits with proxy,%% proxies\n";
    all.text += intro;
    out.text += intro;
    all.csv += intro + csvHead;
    out.csv += intro + csvHead;
    out.html =
        std::string("<br><br><center> <TABLE cellSpacing=1 cellPadding=1 width=500 border=2> <TBODY>") +
        (phrases ? "<TR><TH align=middle bgColor=#c0c0c0><FONT size=-1>keywords</FONT></TH>"
                 : "<TR><TH align=middle bgColor=#c0c0c0><FONT size=-1>referrer</FONT></TH>") +
        "<TH align=middle bgColor=#008040 colSpan=1><FONT size=-1>nb hits</FONT></TH>"
        "<TH align=middle bgColor=#ff0000 colSpan=1><FONT size=-1>nb hits from<br> proxies</FONT></TH>"
        "<TH align=middle bgColor=#ff0000 colSpan=1><FONT size=-1>percentage proxies</FONT></TH>";
    if (phrases) {
        all.text += "\nreport 1: percentage of proxies/keywords\n\nBEGIN_TABLE_FORMATkeywords\tnb hits "
                    "(ppc)\tnb hits by "
                    "proxy\tpercentage\n";
        out.text += "\nreport 1: percentage of proxies/keywords (paid hits from a known search engine "
                    "only)\n\nBEGIN_TABLE_FORMATkeywords\tnb hits (ppc)\tnb hits by proxies\tpercentage\n";
    } else {
        for (std::string* t : {&all.text, &out.text})
            *t += "\nreport 1: percentage of proxies/referrer\n\nBEGIN_TABLE_FORMATreferrer\tnb hits "
                  "(ppc)\tnb hits by "
                  "proxies\tpercentage\n";
    }

    // Most paid hits first; equal hits in reverse keyword order.
    std::vector<std::pair<std::string, std::int32_t>> keywords(visitors.keywordHits.begin(),
                                                               visitors.keywordHits.end());
    std::stable_sort(keywords.begin(), keywords.end(), [](const auto& a, const auto& b) {
        return a.second != b.second ? a.second > b.second : a.first > b.first;
    });
    if (keywords.size() > kMaxProxyTableRows) keywords.resize(kMaxProxyTableRows);
    for (const auto& [key, hits] : keywords) {
        std::string shown = key;
        std::replace(shown.begin(), shown.end(), '+', ' ');
        long proxyHits = 0;
        const auto it = visitors.keywordAddressHits.find(key);
        if (it != visitors.keywordAddressHits.end())
            for (const auto& [session, addressHits] : it->second)
                if (proxies.count(addressHits.first) != 0) proxyHits += addressHits.second;
        const double share = hits > 0 ? static_cast<double>(proxyHits) * 100.0 / hits : 0.0;
        const std::string row = shown + Counts(hits, proxyHits, share, "\t%ld\t%ld\t(%3.2f%%)\n");
        all.text += row;
        out.text += row;
        out.html +=
            "<TR><TH align=left ><FONT size=-1>" + HtmlEscape(shown) + "</FONT></TH>" +
            Counts(hits, proxyHits, share,
                   " <TH align=middle ><FONT size=-1>%ld</FONT></TH> <TH align=middle ><FONT "
                   "size=-1>%ld</FONT></TH> <TH align=middle ><FONT size=-1>%3.2f</FONT></TH></tr>\n");
        const std::string csv =
            CsvField(shown) + Counts(hits, proxyHits, share, ",\"%ld\",\"%ld\",\"%3.2f\",\n");
        all.csv += csv;
        out.csv += csv;
    }
    all.text += "END_TABLE_FORMAT\n";
    out.text += "END_TABLE_FORMAT\n";
    visitors.keywordAddressHits.clear();
    visitors.keywordHits.clear();

    for (std::string* t : {&all.text, &out.text})
        *t += "   The following visitors used one of the proxies defined in Quarn's database\n\n";
    for (std::string* t : {&all.csv, &out.csv})
        *t += "\n\nTime,IP,cookie,referrer\n";
    out.html +=
        std::string("</center> </TABLE> </TBODY>") +
        "<br><br><center><TABLE cellSpacing=1 cellPadding=1 width=600 border=2>"
        "<TBODY> <TR> <TH align=middle bgColor=#c0c0c0 colSpan=4>Proxies (generally aonymous)<br><i> (" +
        htmlDate + ")</i></TH></TR>" +
        "<TR><TH align=middle bgColor=#c0c0c0><FONT size=-1>Time</FONT></TH>\n"
        "<TH align=middle bgColor=#c0c0c0><FONT size=-1>IP</FONT></TH>\n"
        "<TH align=middle bgColor=#c0c0c0><FONT size=-1>cookie</FONT></TH>\n"
        "<TH align=middle bgColor=#008040 colSpan=1><FONT size=-1>rerrefer</FONT></TH>\n "
        "</TR><TR><TH height=4></TH></TR>";
    for (const ClickAbuseRecord& click : report.proxyClicks) {
        const std::string time = ClickTimeText(click.clickTime) + " ";
        const auto type = proxies.find(click.address);
        const char* typeText = ProxyTypeText(type == proxies.end() ? std::int16_t{4} : type->second);
        // Every row of an address shows the referrer of its first click.
        std::string referrer;
        const auto first = byAddress.find(click.address);
        if (first != byAddress.end()) {
            referrer = first->second.referrer;
            if (!first->second.phrase.empty()) referrer += "?q=" + first->second.phrase;
        }
        const std::string text = time + "    ip:" + click.address + typeText + "    cookie:" + click.cookie +
                                 "    referrer:" + referrer + "\n";
        const std::string csv = time + "," + CsvField(click.address + typeText) + "," +
                                CsvField(click.cookie) + "," + CsvField(referrer) + "\n";
        all.text += text;
        out.text += text;
        all.csv += csv;
        out.csv += csv;
        out.html += "<tr><TD align=left><FONT size=2>" + HtmlEscape(time) +
                    "</FONT></TD><TD align=left><FONT size=2>" + HtmlEscape(click.address) + typeText +
                    "</FONT></TD><TD align=center><FONT size=2>" + HtmlEscape(click.cookie) +
                    "</FONT></TD><TD align=center><FONT size=2>" + HtmlEscape(referrer) + "</FONT></TD></tr>";
    }
    out.html += "</tbody></table></center>";
    for (std::string* t : {&all.text, &out.text})
        *t += "\n*************************************** End of the Report "
              "***************************************\n\n";
    for (std::string* t : {&all.csv, &out.csv})
        *t += "\n***End of the Report\n\n";
}

} // namespace quarn
