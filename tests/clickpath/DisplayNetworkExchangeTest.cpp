#include "ppc/DisplayNetworkExchange.h"

#include <gtest/gtest.h>

#include <fstream>

#include "ScriptedMessages.h"
#include "WebFixture.h"
#include "clickpath/HttpExchanges.h"
#include "config/ProgramSettingTables.h"
#include "platform/SettingsDatabase.h"

namespace quarn::test {
namespace {

using std::chrono::milliseconds;

TEST(DisplayNetworkExchange, PeriodOverlap) {
    const std::int32_t day = 86400;
    const auto march = [&](int d) { return 1000 * day + (d - 1) * day; };
    struct Case {
        const char* name;
        std::int32_t storedFrom, storedTo, from, to;
        bool overlaps;
    } cases[] = {
        {"2 of 23 days", march(1), march(10), march(8), march(31), false},
        {"9 of 11 days", march(1), march(10), march(1), march(12), true},
        {"no meeting", march(1) - 60 * day, march(1) - 30 * day, march(1), march(31), false},
        {"inside", march(1), march(31), march(5), march(6), true},
        {"one day inside", march(1), march(10), march(4), march(4), true},
        {"one day outside", march(1), march(10), march(11), march(11), false},
        {"same period", march(1), march(10), march(1), march(10), true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DisplayPeriodOverlaps(c.storedFrom, c.storedTo, c.from, c.to), c.overlaps) << c.name;
}

TEST(DisplayNetworkExchange, RecordsOfTheBody) {
    PaidVisitorData v;
    v.displayShareOver120 = 0.5;
    v.displayShareOver180 = 0.25;
    v.displayReferrerStats["site.one"] = {10, 4, 3, 0};
    for (const char* name : {"a[b", "a]b", "a&b", "a=b", "a+b", "-", "Undetermined"})
        v.displayReferrerStats[name] = {1, 1, 1, 1};
    AdAccountFigures ads;
    for (const char* name : {"site.one", "placed.test", "Total", "-", "x+y"})
        ads.sites[name];
    std::size_t records = 0;
    // A = (3 / 4) / 0.5 x 100; B of 0 stayed, signed.
    EXPECT_EQ(DisplayExchangeRecords(v, &ads, records), "[site.one+10+4+150+0][placed.test+0+1+0+0]");
    EXPECT_EQ(records, 2u);

    // One imported name alone is not sent; shares of 0 give 0.
    ads.sites.erase("placed.test");
    ads.sites.erase("Total");
    ads.sites.erase("-");
    ads.sites.erase("x+y");
    v.displayShareOver120 = v.displayShareOver180 = 0;
    EXPECT_EQ(DisplayExchangeRecords(v, &ads, records), "[site.one+10+4+0+0]");

    // 200 names of about 250 characters: the record that passes the limit is the last one.
    PaidVisitorData many;
    for (int i = 0; i < 200; ++i)
        many.displayReferrerStats[std::to_string(1000 + i) + std::string(246, 'n')] = {1, 1, 0, 0};
    const std::string body = DisplayExchangeRecords(many, nullptr, records);
    EXPECT_GT(6 + body.size(), kDisplayExchangeBodyLimit);
    EXPECT_LE(6 + body.rfind('['), kDisplayExchangeBodyLimit);
    EXPECT_LT(records, 200u);
}

class Exchange : public WebFixture {
  protected:
    void SetUp() override {
        WebFixture::SetUp();
        SettingsDatabase db;
        db.Open(conf, true);
        LoadBannedWebsites(db, banned); // as the program does at its start: the table is made
        db.Close();
        std::ofstream(paidFile) << "1\n";
        visitors.displayShareOver120 = 0.5;
        visitors.displayShareOver180 = 0.5;
        visitors.displayReferrerStats["site.one"] = {3, 2, 1, 1};
        input.visitors = &visitors;
        input.siteDomain = "www.example.org";
        input.firstDateText = "2024/3/1";
        input.lastDateText = "2024/3/10";
        input.paidVisitorFile = paidFile;
        input.confMdb = conf;
        services.link = &link;
        services.serviceName = "the service";
        services.loadPermission = [this] { return permission; };
        services.savePermission = [this](int p) { permission = p; };
        services.saveScores = [this](const std::map<std::string, std::int16_t>& given) {
            SettingsDatabase db;
            db.Open(conf);
            WriteBannedWebsites(db, banned, given);
        };
    }
    std::map<std::string, std::int16_t> Stored() {
        SettingsDatabase db;
        db.Open(conf);
        std::map<std::string, std::int16_t> sites;
        LoadBannedWebsites(db, sites);
        return sites;
    }
    std::vector<std::string> Ranges() {
        SettingsDatabase db;
        db.Open(conf);
        std::vector<std::string> rows;
        for (DbRecordset r(db, "SELECT website, date1, date2 FROM [last_adword_range]"); !r.IsEOF();
             r.MoveNext())
            rows.push_back(r.Ansi(0) + " " + r.Ansi(1) + " " + r.Ansi(2));
        return rows;
    }

    std::filesystem::path conf = dir / "conf.mdb";
    std::filesystem::path paidFile = dir / "adwords_usrs";
    PaidVisitorData visitors;
    DisplayExchangeInput input;
    HttpWebServiceLink link;
    DisplayExchangeServices services;
    int permission = 0;
    std::map<std::string, std::int16_t> banned;
    ScriptedMessages messages;
};

TEST_F(Exchange, FirstExchangeThenNothingNewThenAChangedFile) {
    server.Route("/display_nw", "post-scores", "<html><body>OKsite.one{7}site.two{3}");
    messages.Answer(MsgAnswer::Yes);
    DisplayExchangeResult r = ExchangeDisplayNetworkStats(input, services);
    EXPECT_EQ(r.outcome, DisplayExchangeOutcome::Sent);
    EXPECT_EQ(r.servicePath, "/display_nw.php");
    EXPECT_TRUE(messages.Saw("to the website the service, in this case"));
    EXPECT_EQ(permission, 1);
    ASSERT_EQ(server.Received().size(), 1u);
    const std::string post = server.Received()[0];
    EXPECT_EQ(post.rfind("POST /display_nw.php HTTP/1.1\r\n", 0), 0u) << post;
    // The records, form-encoded: "[site.one+3+2+100+100]".
    EXPECT_NE(post.find("\r\n\r\nvalue=%5Bsite.one%2B3%2B2%2B100%2B100%5D"), std::string::npos) << post;
    EXPECT_EQ(Stored(), (std::map<std::string, std::int16_t>{{"site.one", 7}, {"site.two", 3}}));
    ASSERT_EQ(Ranges().size(), 1u);

    // The same period with the same paid visitors: nothing asked, nothing sent.
    messages.Clear();
    r = ExchangeDisplayNetworkStats(input, services);
    EXPECT_EQ(r.outcome, DisplayExchangeOutcome::NothingNew);
    EXPECT_TRUE(messages.shown().empty());
    EXPECT_EQ(server.Received().size(), 1u);

    // A later run of the same period: the scores are fetched without updating the service's figures.
    std::filesystem::last_write_time(paidFile,
                                     std::filesystem::last_write_time(paidFile) + std::chrono::seconds(5));
    r = ExchangeDisplayNetworkStats(input, services);
    EXPECT_EQ(r.outcome, DisplayExchangeOutcome::Sent);
    EXPECT_EQ(r.servicePath, "/display_nw_no_update.php");
    ASSERT_EQ(server.Received().size(), 2u);
    EXPECT_EQ(server.Received()[1].rfind("POST /display_nw_no_update.php", 0), 0u);

    // A new period is due again; the site keeps one row, holding the last period sent.
    input.firstDateText = "2024/3/8";
    input.lastDateText = "2024/3/31";
    r = ExchangeDisplayNetworkStats(input, services);
    EXPECT_EQ(r.servicePath, "/display_nw.php");
    const std::vector<std::string> ranges = Ranges();
    ASSERT_EQ(ranges.size(), 1u);
    EXPECT_EQ(ranges[0].rfind("www.example.org ", 0), 0u);
    EXPECT_NE(ranges[0], "www.example.org 0 0");
}

TEST_F(Exchange, NothingIsSentWithoutConsentOrService) {
    struct Case {
        const char* name;
        int permission;
        bool answer; // when asked
        bool asked;
        int stored; // the permission afterwards
    } cases[] = {
        {"refused now", 0, false, true, -1},
        {"refused before: asked again", -1, false, true, -1},
        {"refused for good", -2, true, false, -2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        permission = c.permission;
        messages.Clear();
        messages.Answer(c.answer ? MsgAnswer::Yes : MsgAnswer::No);
        const DisplayExchangeResult r = ExchangeDisplayNetworkStats(input, services);
        EXPECT_EQ(r.outcome, DisplayExchangeOutcome::Refused);
        EXPECT_EQ(messages.shown().size(), c.asked ? 1u : 0u);
        EXPECT_EQ(permission, c.stored);
        EXPECT_TRUE(server.Received().empty());
    }
    // No service: nothing is asked either.
    permission = 0;
    messages.Clear();
    services.link = nullptr;
    EXPECT_EQ(ExchangeDisplayNetworkStats(input, services).outcome, DisplayExchangeOutcome::NoService);
    EXPECT_TRUE(messages.shown().empty());
    // Nothing to send: an empty body is never posted.
    services.link = &link;
    permission = 1;
    visitors.displayReferrerStats.clear();
    EXPECT_EQ(ExchangeDisplayNetworkStats(input, services).outcome, DisplayExchangeOutcome::NoNames);
    EXPECT_TRUE(server.Received().empty());
}

TEST_F(Exchange, HostileReplyIsStoredBoundAndClamped) {
    const std::string longName(300, 'l');
    server.Route("/display_nw", "post-hostile",
                 "<html><body>OKx'); DROP TABLE BannedWebsites; --{99}low.test{-5}" + longName + "{4}");
    permission = 1;
    const DisplayExchangeResult r = ExchangeDisplayNetworkStats(input, services);
    EXPECT_EQ(r.outcome, DisplayExchangeOutcome::Sent);
    const auto stored = Stored();
    EXPECT_EQ(stored.at("x'); DROP TABLE BannedWebsites; --"), 10);
    EXPECT_EQ(stored.at("low.test"), 0);
    EXPECT_EQ(stored.at(std::string(255, 'l')), 4);
}

TEST_F(Exchange, SilentServiceTimesOut) {
    WebServiceSettings s = CurrentWebServiceSettings();
    s.serviceAddress = server.Url("/silent");
    s.displayPost = HttpLimits{.connect = milliseconds(2000), .total = milliseconds(800), .cap = 1000};
    SetWebServiceSettings(s);
    permission = 1;
    const DisplayExchangeResult r = ExchangeDisplayNetworkStats(input, services);
    EXPECT_EQ(r.outcome, DisplayExchangeOutcome::Sent);
    EXPECT_EQ(r.scoresStored, 0u);
    EXPECT_TRUE(Stored().empty());
}

} // namespace
} // namespace quarn::test
