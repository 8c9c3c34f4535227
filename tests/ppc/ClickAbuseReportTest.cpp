#include "ppc/ClickAbuseReport.h"

#include <gtest/gtest.h>

namespace quarn {
namespace {

struct Visitor {
    const char* address;
    const char* cookie;
    int clicks;
    std::int32_t firstSession;
};

// Each visitor's clicks are far apart (no "[NC?]"), in sessions firstSession, firstSession + 1, ...
struct Fixture {
    PaidClickMaps maps;
    std::map<std::int32_t, PpcUserSession> sessions;

    explicit Fixture(std::initializer_list<Visitor> visitors) {
        maps.periodStart = 1'000'000;
        maps.periodEnd = 2'000'000;
        for (const Visitor& v : visitors) {
            for (int i = 0; i < v.clicks; ++i) {
                ClickAbuseRecord r;
                r.session = v.firstSession + i;
                r.address = v.address;
                r.cookie = v.cookie;
                r.clickTime = 1'000'000 + v.firstSession * 1000 + i * 3600;
                r.phrase = "phrase";
                maps.byAddress.emplace(r.address, r);
                maps.byCookie.emplace(r.cookie, r);
                sessions[r.session].session = r.session;
            }
        }
    }

    ClickAbuseReport Build(ClickAbuseSectionBuilders builders = {},
                           const TranslatorRanges* translators = nullptr) {
        ClickAbuseFrameInput in;
        in.maps = &maps;
        in.paidSessions = &sessions;
        in.translators = translators;
        return BuildClickAbuseReport(in, builders);
    }
};

std::size_t Count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (auto pos = text.find(what); pos != std::string::npos; pos = text.find(what, pos + 1))
        ++n;
    return n;
}

TEST(ClickAbuseReport, AddressGroupsOfFourOrMoreAreListedAndNumbered) {
    // 3 clicks unlisted; 4 and 5 listed; the 5-click visitor is the last group of the walk.
    Fixture f({{"10.0.0.1", "-", 3, 100}, {"10.0.0.2", "-", 4, 200}, {"10.0.0.9", "-", 5, 300}});
    const ClickAbuseReport report = f.Build();
    const std::string& ips = report.View(ClickAbuseView::Ips).text;
    EXPECT_EQ(Count(ips, "10.0.0.1"), 0u);
    EXPECT_EQ(Count(ips, "10.0.0.2"), 4u);
    EXPECT_EQ(Count(ips, "10.0.0.9"), 5u);
    EXPECT_EQ(Count(report.View(ClickAbuseView::Ips).csv, "10.0.0.9"), 5u);
    EXPECT_EQ(Count(report.View(ClickAbuseView::Ips).html, "10.0.0.9"), 5u);
    EXPECT_NE(ips.find("BEGIN_TABLE_FORMATip address\ttime       \tcookie"), std::string::npos);
    EXPECT_NE(ips.find("END_TABLE_FORMAT***End of the Report"), std::string::npos);
    EXPECT_EQ(report.patternCount, 2);
    EXPECT_EQ(f.sessions[100].patternNumber, -1);
    EXPECT_EQ(f.sessions[203].patternNumber, 0);
    EXPECT_EQ(f.sessions[304].patternNumber, 1);
    // Every click of these visitors rejected cookies: no cookie section and a 0 % share.
    const std::string& cookies = report.View(ClickAbuseView::Cookies).text;
    EXPECT_NE(cookies.find("\t\t\t No specific pattern detected"), std::string::npos);
    EXPECT_NE(cookies.find("0.00% of the visitors had a browser which accept cookies"), std::string::npos);
    EXPECT_NE(
        report.View(ClickAbuseView::All).text.find("Report - Click Abuse Pattern (paid search phrases only)"),
        std::string::npos);
}

TEST(ClickAbuseReport, CookieGroupReusesTheAddressPatternNumber) {
    // One cookie over two addresses: the first address group (4 clicks) gets pattern 0, the
    // cookie group of 6 clicks reuses it; a second cookie group with no address pattern gets 1.
    Fixture f({{"10.0.0.1", "abc", 4, 100},
               {"10.0.0.2", "abc", 2, 200},
               {"10.0.1.1", "zzz", 1, 300},
               {"10.0.1.2", "zzz", 1, 400},
               {"10.0.1.3", "zzz", 1, 500},
               {"10.0.1.4", "zzz", 1, 600}});
    const ClickAbuseReport report = f.Build();
    EXPECT_EQ(f.sessions[201].patternNumber, 0);
    EXPECT_EQ(f.sessions[600].patternNumber, 1);
    EXPECT_EQ(report.patternCount, 2);
    const std::string& cookies = report.View(ClickAbuseView::Cookies).text;
    EXPECT_NE(cookies.find("BEGIN_TABLE_FORMATcookie\ttime       \tip adress"), std::string::npos);
    EXPECT_EQ(Count(cookies, "10.0.0.2"), 2u);
    EXPECT_NE(cookies.find("100.00% of the visitors had a browser which accept cookies"), std::string::npos);
    EXPECT_NE(cookies.find("100.00% of the clicks comes from visitors whose browser accept cookies"),
              std::string::npos);
}

TEST(ClickAbuseReport, NoPatternNotices) {
    Fixture f({{"10.0.0.1", "ab", 3, 100}});
    const ClickAbuseReport report = f.Build();
    const SectionTexts& ips = report.View(ClickAbuseView::Ips);
    EXPECT_NE(ips.text.find("      No specific pattern detected\n\n"), std::string::npos);
    EXPECT_EQ(ips.text.find("BEGIN_TABLE_FORMAT"), std::string::npos);
    EXPECT_NE(ips.csv.find("\"\",,\"No specific pattern detected\"\n\n***End of the Report"),
              std::string::npos);
    EXPECT_EQ(report.View(ClickAbuseView::Referrers).text, kReferrersOnlyDisplayText);
    EXPECT_TRUE(report.View(ClickAbuseView::Referrers).csv.empty());
    EXPECT_EQ(report.View(ClickAbuseView::Cities).text, kNoCityDatabaseText);
    EXPECT_EQ(report.View(ClickAbuseView::Browsers).text, kNoBrowserAnomalyText);
}

TEST(ClickAbuseReport, TranslatorListNeedsFiveEntries) {
    TranslatorRanges translators;
    TranslatorRange range;
    range.label = "web translator";
    range.first = "66";
    range.second = "249";
    translators.Load({range});
    for (int clicks : {4, 5}) {
        Fixture f({{"66.249.1.1", "-", 2, 100}, {"66.249.1.2", "-", clicks - 2, 200}});
        const ClickAbuseReport report = f.Build({}, &translators);
        const std::string& ips = report.View(ClickAbuseView::Ips).text;
        const bool listed =
            ips.find("List of the visitors who used an online translator") != std::string::npos;
        EXPECT_EQ(listed, clicks == 5) << clicks;
        EXPECT_EQ(Count(ips, "web translator"), clicks == 5 ? 5u : 0u) << clicks;
    }
}

TEST(ClickAbuseReport, HandedSectionsGoIntoTheirViewsAndAll) {
    Fixture f({{"10.0.0.1", "ab", 1, 100}});
    f.maps.byAddress.begin()->second.clickTime = 5;
    ClickAbuseSectionBuilders b;
    b.countries = [](ClickAbuseReport& r) {
        r.View(ClickAbuseView::CountriesTop10) = {"TOP10", "TOP10CSV", "<top>"};
        r.View(ClickAbuseView::CountriesAll) = {"ALLC", "ALLCCSV", "<all>"};
    };
    b.referrers = [](SectionTexts& s) { s = {"RATED", "RATEDCSV", "<r>"}; };
    b.proxies = [](ClickAbuseReport& r) {
        r.View(ClickAbuseView::Proxies) = {"PROX", "PROXCSV", "<p>"};
        r.View(ClickAbuseView::All).text += "PROX";
    };
    b.browsers = [](std::string& text, std::string& csv) {
        text = "BROWSERS";
        csv = "BCSV";
    };
    for (int reportId : {kPaidSearchReportId, kDisplayNetworkReportId}) {
        ClickAbuseFrameInput in;
        in.reportId = reportId;
        in.maps = &f.maps;
        const ClickAbuseReport report = BuildClickAbuseReport(in, b);
        const SectionTexts& all = report.View(ClickAbuseView::All);
        const bool display = reportId == kDisplayNetworkReportId;
        const auto top = all.text.find("TOP10"), rated = all.text.find("RATED"), prox = all.text.find("PROX"),
                   br = all.text.find("BROWSERS");
        ASSERT_NE(top, std::string::npos);
        EXPECT_EQ(rated != std::string::npos, display);
        EXPECT_LT(top, prox);
        EXPECT_LT(prox, br);
        if (display) {
            EXPECT_LT(rated, prox);
        }
        EXPECT_EQ(all.text.find("ALLC"), std::string::npos);
        EXPECT_NE(all.csv.find("ALLCCSV"), std::string::npos);
        EXPECT_EQ(all.csv.find("TOP10CSV"), std::string::npos);
        EXPECT_EQ(report.View(ClickAbuseView::Referrers).text, display ? "RATED" : kReferrersOnlyDisplayText);
        EXPECT_NE(all.text.find(display ? "(display network)" : "(paid search phrases only)"),
                  std::string::npos);
    }
}

// The sections write Windows-1252; the report holds UTF-8, each text converted exactly once.
TEST(ClickAbuseReport, ViewsAreUtf8) {
    Fixture f({{"10.0.0.1", "caf\xe9", 4, 100}});
    ClickAbuseSectionBuilders b;
    b.countries = [](ClickAbuseReport& r) {
        r.View(ClickAbuseView::CountriesTop10) = {"Mus\xe9"
                                                  "e",
                                                  "", ""};
    };
    b.proxies = [](ClickAbuseReport& r) {
        r.View(ClickAbuseView::Proxies).csv = "\xe0";
        r.View(ClickAbuseView::All).text += "d\xe9j\xe0";
    };
    b.browsers = [](std::string& text, std::string&) { text = "na\xefve browsers"; };
    const ClickAbuseReport report = f.Build(b);
    const std::string& all = report.View(ClickAbuseView::All).text;
    for (const char* text : {"caf\xC3\xA9",
                             "Mus\xC3\xA9"
                             "e",
                             "d\xC3\xA9j\xC3\xA0", "na\xC3\xAFve"})
        EXPECT_EQ(Count(all, text), std::string(text) == "caf\xC3\xA9" ? 8u : 1u) << text;
    EXPECT_EQ(all.find("\xC3\x83"), std::string::npos); // nothing converted twice
    EXPECT_EQ(report.View(ClickAbuseView::Proxies).csv, "\xC3\xA0");
    EXPECT_EQ(Count(report.View(ClickAbuseView::Cookies).html, "caf\xC3\xA9"), 4u);
    EXPECT_EQ(ClickAbuseFileBytes(report.View(ClickAbuseView::CountriesTop10), false), "Mus\xC3\xA9"
                                                                                       "e");
}

} // namespace
} // namespace quarn
