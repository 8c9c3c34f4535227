#include "ppc/ImageProxySections.h"

#include <gtest/gtest.h>

namespace quarn {
namespace {

std::size_t Count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (auto pos = text.find(what); pos != std::string::npos; pos = text.find(what, pos + 1))
        ++n;
    return n;
}

TEST(ImagesSection, OneLinePerEntryFirstTakenAsComplete) {
    std::vector<NoImageLine> lines(4);
    const struct {
        const char* page;
        int images;
        int visitors;
    } entries[] = {{"/b<x>.html", 7, 3}, {"/a.html", 2, 1}, {"/b<x>.html", 1, 2}, {"/b<x>.html", 0, 1}};
    for (std::size_t i = 0; i < lines.size(); ++i) {
        lines[i].landingPage = entries[i].page;
        lines[i].resourceCount = entries[i].images;
        lines[i].visits.resize(static_cast<std::size_t>(entries[i].visitors));
    }
    ClickAbuseReport report;
    BuildImagesSection(lines, report);
    const SectionTexts& s = report.View(ClickAbuseView::Images);
    EXPECT_EQ(Count(s.text, "(presumably all images)"), 2u);
    EXPECT_EQ(Count(s.html, "(presumably all images)"), 2u);
    EXPECT_NE(
        s.text.find(
            "*** target page:/b<x>.html ***\n\n  3 visitors who requested 7 images or resource files "
            "(presumably all images)\n  2 visitors who requested 1 images or resource files\n  1 visitors "
            "who requested 0 images or resource files\n"),
        std::string::npos)
        << s.text;
    EXPECT_LT(s.text.find("/a.html"), s.text.find("/b<x>.html"));
    EXPECT_NE(s.html.find("target page:/b&lt;x&gt;.html"), std::string::npos);
    EXPECT_EQ(s.html.find("<x>"), std::string::npos);
    EXPECT_TRUE(s.csv.empty());
}

ClickAbuseRecord Click(const char* address, std::int32_t time, const char* referrer, const char* phrase) {
    ClickAbuseRecord r;
    r.address = address;
    r.clickTime = time;
    r.cookie = "ck";
    r.referrer = referrer;
    r.phrase = phrase;
    return r;
}

TEST(ProxiesSection, ShareTableAndProxyClicks) {
    PaidVisitorData visitors;
    // 121 phrases: "k000" has 200 hits, of which 50 through a proxy; the others 1 hit each,
    // so one of them (the greatest name in the tie, reversed: "k001") falls off the table.
    visitors.keywordHits["cheap+shoes"] = 200;
    visitors.keywordAddressHits["cheap+shoes"] = {{1, {"9.9.9.9", 50}}, {2, {"1.1.1.1", 150}}};
    for (int i = 1; i <= 120; ++i) {
        char key[8];
        std::snprintf(key, sizeof key, "k%03d", i);
        visitors.keywordHits[key] = 1;
    }
    const ProxyAddresses proxies{{"9.9.9.9", 3}, {"8.8.8.8", 9}};
    PaidClickMultimap byAddress;
    byAddress.emplace("9.9.9.9", Click("9.9.9.9", 100, "http://first<s>/", "a \"b\""));
    byAddress.emplace("9.9.9.9", Click("9.9.9.9", 200, "http://second/", ""));
    byAddress.emplace("8.8.8.8", Click("8.8.8.8", 50, "http://tor/", ""));
    ClickAbuseReport report;
    report.proxyClicks = {byAddress.find("8.8.8.8")->second, byAddress.find("9.9.9.9")->second,
                          std::next(byAddress.find("9.9.9.9"))->second};
    BuildProxiesSection(kPaidSearchReportId, visitors, proxies, byAddress, " from x to y", report);
    const SectionTexts& s = report.View(ClickAbuseView::Proxies);
    const std::string& all = report.View(ClickAbuseView::All).text;

    EXPECT_NE(s.text.find("BEGIN_TABLE_FORMATkeywords\tnb hits (ppc)\tnb hits by proxies\tpercentage\ncheap "
                          "shoes\t200\t50\t(25.00%)\n"),
              std::string::npos)
        << s.text;
    EXPECT_NE(all.find("nb hits by proxy\tpercentage\ncheap shoes\t200\t50\t(25.00%)\n"), std::string::npos);
    EXPECT_NE(s.text.find("k120\t1\t0\t(0.00%)\n"), std::string::npos);
    EXPECT_NE(s.text.find("k002\t1\t0\t(0.00%)\n"), std::string::npos);
    EXPECT_EQ(s.text.find("k001\t"), std::string::npos);
    EXPECT_NE(s.csv.find("Keywords,nb hits,nb hits with proxy,%% proxies\n"), std::string::npos);
    EXPECT_NE(s.csv.find("\"cheap shoes\",\"200\",\"50\",\"25.00\",\n"), std::string::npos);
    EXPECT_TRUE(visitors.keywordHits.empty());

    EXPECT_NE(s.text.find("ip:8.8.8.8( tor node)    cookie:ck    referrer:http://tor/\n"), std::string::npos);
    // Both clicks of 9.9.9.9 show the referrer and phrase of its first click.
    EXPECT_EQ(Count(s.text,
                    "ip:9.9.9.9( unknown proxy type)    cookie:ck    referrer:http://first<s>/?q=a \"b\"\n"),
              2u);
    EXPECT_EQ(Count(s.csv, ",\"9.9.9.9( unknown proxy type)\",\"ck\",\"http://first<s>/?q=a \"\"b\"\"\"\n"),
              2u)
        << s.csv;
    EXPECT_EQ(s.html.find("<s>"), std::string::npos);
    EXPECT_EQ(Count(s.html, "http://first&lt;s&gt;/?q=a &quot;b&quot;"), 2u) << s.html;
    EXPECT_LT(s.text.find("8.8.8.8"), s.text.find("9.9.9.9"));
}

TEST(ProxiesSection, ReferrerWording) {
    PaidVisitorData visitors;
    ClickAbuseReport report;
    BuildProxiesSection(kDisplayNetworkReportId, visitors, {}, {}, "", report);
    const SectionTexts& s = report.View(ClickAbuseView::Proxies);
    EXPECT_NE(
        s.text.find(
            "BEGIN_TABLE_FORMATreferrer\tnb hits (ppc)\tnb hits by proxies\tpercentage\nEND_TABLE_FORMAT"),
        std::string::npos);
    EXPECT_NE(s.csv.find("referrer,nb hits,nb hits with proxy,%% proxies\n"), std::string::npos);
}

} // namespace
} // namespace quarn
