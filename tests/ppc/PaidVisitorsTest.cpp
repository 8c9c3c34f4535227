#include "ppc/PaidVisitors.h"

#include "output/ReportEngine.h"

#include <gtest/gtest.h>

#include "ScriptedMessages.h"
#include "TempDir.h"

namespace quarn {
namespace {

using test::ScriptedMessages;
using test::TempDir;

struct Click {
    std::int32_t time, page;
    std::string referrer, tag;
};

std::string Line(const std::string& session, const std::string& cookie, const std::string& stay,
                 const std::vector<Click>& clicks, const std::string& address = "10.0.0.1", int browser = 4)
{
    std::string line = session + "\t" + address + "\t" + cookie + "\t0\t0\t" + std::to_string(browser) + "\t";
    if (!stay.empty()) line += stay + "\t";
    line += "{";
    for (std::size_t i = 0; i < clicks.size(); ++i) {
        if (i) line += ",";
        line += "{" + std::to_string(clicks[i].time) + "\t" + std::to_string(clicks[i].page) + "\t" +
                clicks[i].referrer + "\t" + clicks[i].tag + "\t}";
    }
    return line + "}\n";
}

TEST(PaidVisitors, DisplayNetworkLines)
{
    TempDir dir;
    const std::string longHost(60, 'a');
    const auto file = dir.Write("adwords_usrs",
                                Line("*57", "ck", "200", {{100, 7, "www.site.com", "g1"}, {110, 7, "www.site.com", "g2"}}) +
                                    Line("58", "", "130", {{120, 8, "site.com", "g3"}}) +
                                    Line("59", "-", "-1", {{130, 9, longHost + "?x=1", "g4"}, {131, 9, longHost, "g5"}}) +
                                    "60\tdamaged line\n" + Line("57", "again", "0", {{140, 7, "other.com", "g6"}}));
    ScriptedMessages messages;
    BrowserMap browsers{{"agent a", {30, 4}}, {"agent b", {10, 5}}};
    const PaidVisitorData d = LoadPaidVisitors(file, kDisplayNetworkReportId, browsers, 40);

    EXPECT_EQ(d.damagedLines, 1);
    ASSERT_EQ(messages.shown().size(), 1u);
    EXPECT_NE(messages.shown()[0].text.find("1 damaged line"), std::string::npos);
    EXPECT_EQ(d.paidVisitorCount, 4);
    ASSERT_EQ(d.paidSessions.size(), 3u);
    const PpcUserSession& first = d.paidSessions.at(57);
    EXPECT_TRUE(first.marked);
    EXPECT_EQ(first.cookie, "ck");  // the repeated session keeps its first line
    EXPECT_EQ(first.stayTime, 200);
    ASSERT_EQ(first.clicks.size(), 2u);
    EXPECT_EQ(first.clicks[1].tag, "g2");
    EXPECT_TRUE(first.clicks[0].phrase.empty());
    EXPECT_EQ(d.paidSessions.at(58).cookie, "-");

    // Referrers and hosts: "www." goes for the figures; long texts are cut to 50 and counted
    // under the cut key, also when a later click brings the full text.
    const std::string cut = longHost.substr(0, 50);
    EXPECT_EQ(d.keywordHits.at("www.site.com"), 2);
    EXPECT_EQ(d.keywordHits.at("site.com"), 1);
    EXPECT_EQ(d.keywordHits.at(cut), 2);
    EXPECT_EQ(d.keywordAddressHits.at(cut).at(59).second, 2);
    EXPECT_EQ(d.keywordAddressHits.at("www.site.com").at(57).second, 2);
    EXPECT_EQ(d.clickReferrers.size(), 4u);
    EXPECT_EQ(d.clickReferrers.at(2), cut);
    const DisplayReferrerFigures& site = d.displayReferrerStats.at("site.com");
    EXPECT_EQ(site.clicks, 3);
    EXPECT_EQ(site.visitors, 2);
    EXPECT_EQ(site.over120, 2);
    EXPECT_EQ(site.over180, 1);
    EXPECT_EQ(d.displayReferrerStats.count(cut), 0u);  // stay time -1 feeds nothing
    EXPECT_EQ(d.displayReferrerStats.at("other.com").visitors, 1);
    EXPECT_DOUBLE_EQ(d.displayShareOver120, 2.0 / 3.0);

    EXPECT_EQ(d.paidBrowserCounts.at(4), 4);
    EXPECT_FLOAT_EQ(d.paidBrowserShares.at(4).share, 100.0f);
    EXPECT_FLOAT_EQ(d.allBrowserShares.at(4).share, 75.0f);
    EXPECT_EQ(d.allBrowserShares.at(5).sessions, 10);
}

TEST(PaidVisitors, SearchPhrases)
{
    TempDir dir;
    const auto file = dir.Write("keywords_usrs",
                                Line("1", "c", "", {{1, 2, "http://se.test/s?q=Blue+Shoes&x=1", "k1"},
                                                    {2, 2, "http://se.test/s?a=b&q=blue+shoes", "k2"},
                                                    {3, 2, "http://se.test/s?z=1", "k3"},
                                                    {4, 2, "http://se.test/plain", "k4"}}) +
                                    Line("2", "c", "", {{5, 2, "http://se.test/s?q=blue%20shoes+", "k5"}}, "10.0.0.2"));
    ScriptedMessages messages;
    const PaidVisitorData d = LoadPaidVisitors(file, kPaidSearchReportId, {}, 0);
    EXPECT_TRUE(messages.shown().empty());
    EXPECT_EQ(d.keywordHits.at("blue shoes"), 2);
    EXPECT_EQ(d.keywordAddressHits.at("blue shoes").size(), 1u);
    EXPECT_EQ(d.keywordAddressHits.at("blue%20shoes").at(2).first, "10.0.0.2");
    EXPECT_EQ(d.keywordHits.size(), 2u);  // clicks without a phrase count in neither map
    const PpcUserSession& s = d.paidSessions.at(1);
    EXPECT_EQ(s.stayTime, -1);
    EXPECT_EQ(s.clicks[0].phrase, "blue shoes");
    EXPECT_TRUE(s.clicks[2].phrase.empty());
    EXPECT_EQ(d.clickReferrers.at(s.clicks[2].referrerId), "http://se.test/s");
    EXPECT_EQ(s.clicks[0].referrerId, s.clicks[2].referrerId);
    EXPECT_EQ(d.clickReferrers.at(s.clicks[3].referrerId), "http://se.test/plain");
    EXPECT_TRUE(d.displayReferrerStats.empty());
    EXPECT_FLOAT_EQ(d.paidBrowserShares.at(4).share, 100.0f);
}

TEST(PaidVisitors, ReadsWhatTheDisplayNetworkReportWrites)
{
    DisplayNetworkVisitor marked{57, "10.0.0.1", "ck\tx", 3, false, false, true, 200, {{100, 4, "www.a.test", "g1"}}};
    DisplayNetworkVisitor excluded{-1, "10.0.0.2", "", -1, true, false, false, -1, {{110, 5, "b.test", ""}}};
    bool cut = false;
    TempDir dir;
    const auto file = dir.Write(kDisplayNetworkUsersFileName,
                                FormatDisplayNetworkLine(marked, kPaidVisitorLineLimit, cut) +
                                    FormatDisplayNetworkLine(excluded, kPaidVisitorLineLimit, cut));
    ScriptedMessages messages;
    const PaidVisitorData d = LoadPaidVisitors(file, kDisplayNetworkReportId, {}, 0);
    EXPECT_EQ(d.damagedLines, 0);
    ASSERT_EQ(d.paidSessions.size(), 2u);
    const PpcUserSession& m = d.paidSessions.at(57);
    EXPECT_TRUE(m.marked);
    EXPECT_EQ(m.cookie, "ck\tx");
    EXPECT_EQ(m.browserId, 3);
    EXPECT_EQ(m.stayTime, 200);
    ASSERT_EQ(m.clicks.size(), 1u);
    EXPECT_EQ(m.clicks[0].pageId, 4);
    EXPECT_EQ(m.clicks[0].tag, "g1");
    EXPECT_EQ(d.paidSessions.at(-1).spiderFlag, 1);
    EXPECT_EQ(d.displayReferrerStats.at("a.test").over120, 1);
    EXPECT_EQ(d.displayReferrerStats.count("b.test"), 0u);
}

TEST(PaidVisitors, MissingFileAndNames)
{
    TempDir dir;
    const PaidVisitorData d = LoadPaidVisitors(dir / "keywords_usrs", 19, {{"a", {3, 1}}}, 3);
    EXPECT_EQ(d.paidVisitorCount, 0);
    EXPECT_TRUE(d.allBrowserShares.empty());
    EXPECT_STREQ(PaidVisitorFileName(39), "adwords_usrs");
    EXPECT_STREQ(PaidVisitorFileName(21), "extref_usrs");
    EXPECT_STREQ(PaidVisitorFileName(19), "keywords_usrs");
    EXPECT_EQ(NormalizeSearchPhrase("  Red+CAR  "), "red car");
    EXPECT_EQ(NormalizeSearchPhrase("+ +"), "");
}

} // namespace
} // namespace quarn
