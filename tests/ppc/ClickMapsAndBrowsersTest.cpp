#include <gtest/gtest.h>

#include "ppc/BrowserSection.h"
#include "ppc/ClickAbuseText.h"
#include "ppc/PaidClickMaps.h"

namespace quarn {
namespace {

PpcUserSession Session(std::int32_t number, std::vector<std::int32_t> times, std::string address = "10.0.0.1",
                       std::string cookie = "-", std::int32_t browser = 1)
{
    PpcUserSession s;
    s.session = number;
    s.address = std::move(address);
    s.cookie = std::move(cookie);
    s.browserId = browser;
    for (std::int32_t t : times) s.clicks.push_back({t, 7, 0, "phrase", "tag"});
    return s;
}

TEST(PaidClickMaps, QuickClicksMarkOnlyPaidSearchSessions)
{
    struct Case {
        std::vector<std::int32_t> times;
        int report;
        bool marked;
    } cases[] = {
        {{0, 30, 200, 240, 250}, 19, true},
        {{0, 30, 200, 240}, 19, false},
        {{0, 59, 118, 177}, 19, true},
        {{0, 60, 120, 180}, 19, false},
        {{0, 30, 200, 240, 250}, 21, false},
        {{0, 30, 200, 240, 250}, 39, false},
    };
    for (const Case& c : cases) {
        std::map<std::int32_t, PpcUserSession> paid{{5, Session(5, c.times)}};
        const PaidClickMaps maps = BuildClickMaps(kAllRowsText, {}, {5}, paid, {{0, "ref"}}, c.report, {});
        EXPECT_EQ(paid.at(5).marked, c.marked) << c.report << " " << c.times.size();
        EXPECT_EQ(maps.byAddress.begin()->second.quickClicks, c.marked);
    }
}

TEST(PaidClickMaps, RowsSessionsAndPeriod)
{
    std::map<std::int32_t, PpcUserSession> paid{
        {1, Session(1, {100, 50}, "10.0.0.1", "ck")},
        {2, Session(2, {300}, "10.0.0.2", "-")},
        {3, Session(3, {})},
    };
    paid.at(1).converted = true;
    paid.at(2).spiderFlag = 1;
    paid.at(2).clicks[0].referrerId = 9;
    const ReportRowSessions rows{{"blue", {2, 1, 2, 4}}, {"blue", {3}}, {"red", {3}}};
    auto country = [](const std::string& address, bool) { return address == "10.0.0.1" ? "France" : "UNRESOLVED"; };

    const PaidClickMaps blue = BuildClickMaps("blue", rows, {1, 2, 3}, paid, {{0, "ref"}}, 21, country);
    EXPECT_EQ(blue.byAddress.size(), 4u);  // session 2 twice, 4 has no paid visitor
    EXPECT_EQ(blue.byAddress.count("10.0.0.2"), 2u);
    EXPECT_EQ(blue.byCookie.count("ck"), 2u);
    EXPECT_EQ(blue.byCountry.count("France"), 2u);
    EXPECT_EQ(blue.periodStart, 50);
    EXPECT_EQ(blue.periodEnd, 300);
    const ClickAbuseRecord& spider = blue.byAddress.find("10.0.0.2")->second;
    EXPECT_TRUE(spider.spider);
    EXPECT_EQ(spider.referrer, "Unknown");
    EXPECT_EQ(spider.country, "UNRESOLVED");
    const ClickAbuseRecord& first = blue.byCookie.find("ck")->second;
    EXPECT_TRUE(first.converted);
    EXPECT_EQ(first.clickTime, 100);  // equal keys keep the click order
    EXPECT_EQ(first.referrer, "ref");
    EXPECT_EQ(first.phrase, "phrase");

    for (const char* row : {"red", "none"}) {
        const PaidClickMaps empty = BuildClickMaps(row, rows, {1, 2, 3}, paid, {}, 21, country);
        EXPECT_TRUE(empty.byAddress.empty()) << row;
        EXPECT_EQ(empty.periodStart, 2147483647);
        EXPECT_EQ(empty.periodEnd, 0);
    }
    EXPECT_EQ(BuildClickMaps(kAllRowsText, rows, {1, 2, 3}, paid, {}, 21, country).byAddress.size(), 3u);
}

TEST(BrowserSection, SharesDecideWhichBrowsersAreListed)
{
    struct Case {
        float paid;
        std::int32_t sessions;
        float all;
        bool listed;
    } cases[] = {
        {0.6f, 4, 0.1f, true},  {0.6f, 3, 0.1f, false},   {0.5f, 4, 0.1f, true},
        {0.4f, 9, 0.0f, false}, {0.8f, 4, 0.2f, false},   // exactly a quarter is not below it
        {0.8f, 4, -1.0f, false},                            // unknown among all visitors
    };
    for (const Case& c : cases) {
        PaidVisitorData data;
        data.paidBrowserShares[1] = {c.paid, c.sessions};
        if (c.all >= 0) data.allBrowserShares[1] = {c.all, 12};
        std::string text = "before", csv = "before";
        BuildBrowserSection(data, {{1, "Agent/1.0"}}, {}, text, csv);
        EXPECT_EQ(text != "before", c.listed) << c.paid << " " << c.sessions << " " << c.all;
        EXPECT_EQ(csv != "before", c.listed);
    }
}

TEST(BrowserSection, ClickLinesInTextAndCsv)
{
    PaidVisitorData data;
    data.paidBrowserShares[1] = {50.0f, 4};
    data.allBrowserShares[1] = {5.0f, 20};
    data.clickReferrers[0] = "=cmd|' /C calc'!A0";
    PpcUserSession s = Session(3, {0}, "10.0.0.3", "a\"b");
    s.clicks[0].time = 86400;  // 1992/01/02
    s.patternNumber = 2;
    data.paidSessions.emplace(3, s);
    data.paidSessions.emplace(4, Session(4, {}, "10.0.0.4", "-", 1));
    data.paidSessions.emplace(5, Session(5, {0}, "10.0.0.5", "-", 2));
    std::string text, csv;
    BuildBrowserSection(data, {{1, "Agent/1.0"}}, [](const std::string&, bool) { return "Chile"; }, text, csv);
    EXPECT_NE(text.find("browser:Agent/1.0\n% of the visitors who used this browser for PPC:50.00% (4 sessions)\n "
                        "% of all the visitors who used this browsers:5.00% (20 sessions)\n\n"),
              std::string::npos);
    EXPECT_NE(text.find("time in:1992/01/02 00:00:00  ip:10.0.0.3  cookie:a\"b  referrer:=cmd|' /C calc'!A0 "
                        "country:Chile  (already flagged earlier)\n"),
              std::string::npos);
    EXPECT_NE(csv.find("time in,ip,cookie,referrer,country,comment\n1992/01/02 00:00:00 ,\"10.0.0.3\",\":a\"\"b\","
                       "\"'=cmd|' /C calc'!A0\",\"Chile\", (already flagged earlier)\n"),
              std::string::npos);
    EXPECT_EQ(text.find("10.0.0.5"), std::string::npos);
    EXPECT_EQ(text.rfind("\n****end of the Report*****"), text.size() - 27);
    EXPECT_NE(csv.find("anomalies.The country of origin"), std::string::npos);
    EXPECT_NE(text.find("anomalies.\nThe country of origin"), std::string::npos);
}

TEST(ClickAbuseText, CsvFields)
{
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"plain", "\"plain\""}, {"a\"b", "\"a\"\"b\""}, {"=1+1", "\"'=1+1\""}, {"+x", "\"'+x\""},
        {"-x", "\"'-x\""},     {"@x", "\"'@x\""},       {"a,b\nc", "\"a,b\nc\""}, {"", "\"\""},
    };
    for (const Case& c : cases) EXPECT_EQ(CsvField(c.in), c.out) << c.in;
}

} // namespace
} // namespace quarn
