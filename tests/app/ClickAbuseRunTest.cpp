// The click-abuse engine and report on a real analysis: a log whose paid visitors are known,
// scanned by the full run, then the engine and F6 as the headless run builds them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "LogFixtures.h"
#include "RunDocument.h"
#include "app/ClickAbuseCommand.h"
#include "goals/ActionType.h"
#include "ppc/ClickAbuseEngineReport.h"
#include "ppc/ClickFraudEngine.h"

namespace quarn {
namespace {

constexpr const char* kCheckout = "/shop/checkout.html";

// One combined record with the generator's cookie form; cookie empty: none.
std::string Line(const std::string& address, std::time_t t, const std::string& url,
                 const std::string& referrer, const std::string& cookie) {
    const std::string field =
        cookie.empty() ? std::string()
                       : "__utma=12." + cookie + ".1318240000.1318240000.1318240000.1; id=" + cookie;
    return test::CombinedRecord(address, t, "GET " + url, 200, 1000, referrer,
                                "Mozilla/5.0 (Windows NT 6.1; rv:7.0.1) Gecko/20100101 Firefox/7.0.1", field);
}

struct Hit {
    std::time_t time;
    std::string line;
};

// The visitors of the log and what each one does.
class PaidTraffic {
  public:
    // A paid click from a search engine landing on page, at t.
    void PaidClick(const std::string& address, std::time_t t, const std::string& cookie,
                   const std::string& phrase = "blue+shoes", const std::string& page = "/landing.html") {
        Add(address, t, page + "?gclid=k" + std::to_string(++clickIds_),
            "http://www.google.com/search?hl=en&q=" + phrase, cookie);
    }
    void Page(const std::string& address, std::time_t t, const std::string& url, const std::string& cookie,
              const std::string& referrer = "http://www.example.org/index.html") {
        Add(address, t, url, referrer, cookie);
    }
    std::string Text() {
        std::stable_sort(hits_.begin(), hits_.end(),
                         [](const Hit& a, const Hit& b) { return a.time < b.time; });
        std::string text;
        for (const Hit& h : hits_)
            text += h.line;
        return text;
    }

  private:
    void Add(const std::string& address, std::time_t t, const std::string& url, const std::string& referrer,
             const std::string& cookie) {
        hits_.push_back({t, Line(address, t, url, referrer, cookie)});
    }
    std::vector<Hit> hits_;
    int clickIds_ = 0;
};

class ClickAbuseRun : public test::RunDocument {
  protected:
    // Who is who: converted visitors, others, and visitors clicking one ad 2 to 5 times.
    void SetUp() override {
        test::RunDocument::SetUp();
        doc.project.general.cookieName = "id"; // the identity cookie of the log's cookie field
        const std::time_t day = test::Utc(2024, 5, 6, 9);
        PaidTraffic log;
        // Converts in the paid session.
        log.PaidClick("10.1.0.1", day, "1001");
        log.Page("10.1.0.1", day + 60, "/shop/item1.html", "1001");
        log.Page("10.1.0.1", day + 120, kCheckout, "1001");
        // Never reaches the page.
        log.PaidClick("10.1.0.2", day + 300, "1002");
        log.Page("10.1.0.2", day + 360, "/shop/item2.html", "1002");
        // Reaches it in a later session of the same cookie (the next day, another address).
        log.PaidClick("10.1.0.3", day + 600, "1003");
        log.Page("10.1.0.3", day + 660, "/shop/item3.html", "1003");
        log.Page("10.9.0.3", day + 86400, kCheckout, "1003", "-");
        // Reached it the day before the paid click only.
        log.Page("10.9.0.4", day - 86400, kCheckout, "1004", "-");
        log.PaidClick("10.1.0.4", day + 900, "1004");
        log.Page("10.1.0.4", day + 960, "/shop/item4.html", "1004");
        // Reaches it without any paid click.
        log.Page("10.3.0.1", day + 1200, kCheckout, "", "-");
        // Repeated clicks on one ad within minutes; the last one searched for markup.
        for (int clicks = 2; clicks <= 5; ++clicks) {
            const std::string address = "10.2.0." + std::to_string(clicks);
            const std::time_t start = day + 3600 * clicks;
            for (int i = 0; i < clicks; ++i) {
                if (clicks == 5)
                    log.PaidClick(address, start + 75 * i, "", "%3Cscript%3Ex", "/offer%3Cb%3E.html");
                else
                    log.PaidClick(address, start + 75 * i, "");
            }
        }
        OpenLog("paid.log", log.Text());
        doc.ParseLog();
        ASSERT_FALSE(doc.scanAborted);
    }

    std::map<std::string, const PpcUserSession*> ByAddress(const ClickFraudEngine& engine) {
        std::map<std::string, const PpcUserSession*> out;
        for (const auto& [session, user] : engine.Visitors().paidSessions)
            out[user.address] = &user;
        return out;
    }
};

TEST_F(ClickAbuseRun, ConversionPageMarksExactlyThePaidVisitorsWhoReachedIt) {
    ClickFraudEngine engine(ClickAbuseSourcesOf(doc, kPaidSearchReportId), {});
    ASSERT_FALSE(engine.LoadFailed());
    const auto users = ByAddress(engine);
    const std::set<std::string> paid = {"10.1.0.1", "10.1.0.2", "10.1.0.3", "10.1.0.4",
                                        "10.2.0.2", "10.2.0.3", "10.2.0.4", "10.2.0.5"};
    std::set<std::string> listed;
    for (const auto& [address, user] : users)
        listed.insert(address);
    EXPECT_EQ(listed, paid);
    EXPECT_EQ(users.at("10.2.0.4")->clicks.size(), 4u);
    for (const auto& [address, user] : users)
        EXPECT_FALSE(user->converted) << address << ": the column is none";

    engine.UseConversionGoal(kActionVisitPage, kCheckout);
    ASSERT_EQ(engine.FindConversions(), 0);
    std::set<std::string> converted;
    for (const auto& [address, user] : users)
        if (user->converted) converted.insert(address);
    EXPECT_EQ(converted, (std::set<std::string>{"10.1.0.1", "10.1.0.3"}));
}

TEST_F(ClickAbuseRun, AddressSectionListsTheVisitorsWithFourOrMoreClicks) {
    ClickFraudEngine engine(ClickAbuseSourcesOf(doc, kPaidSearchReportId), {});
    ASSERT_FALSE(engine.LoadFailed());
    ClickAbuseReportServices services;
    services.country = DocumentCountryLookup(doc);
    const ClickAbuseReport report = BuildEngineReport(engine, kAllRowsText, services);
    EXPECT_EQ(report.addressGroups, 2u);

    // One text row per click: the row starts with the address.
    std::map<std::string, int> rows;
    std::istringstream lines(report.View(ClickAbuseView::Ips).text);
    for (std::string line; std::getline(lines, line);) {
        const std::size_t tab = line.find('\t');
        if (tab != std::string::npos && line.rfind("10.", 0) == 0) ++rows[line.substr(0, tab)];
    }
    EXPECT_EQ(rows, (std::map<std::string, int>{{"10.2.0.4", 4}, {"10.2.0.5", 5}}));

    const std::string& html = report.View(ClickAbuseView::Ips).html;
    EXPECT_NE(html.find("&lt;script&gt;x"), std::string::npos);
    EXPECT_EQ(html.find("<script>"), std::string::npos);
    EXPECT_EQ(html.find("<b>"), std::string::npos);
    EXPECT_NE(html.find("/offer&lt;b&gt;.html"), std::string::npos); // the target page, by its name

    const test::TempDir out;
    ASSERT_TRUE(WriteClickAbuseViews(report, out.path()));
    for (const char* view : {"all", "ips", "cookies", "countries-top10", "countries-all", "images",
                             "referrers", "proxies", "browsers", "cities", "regions"})
        for (const char* ext : {".csv", ".html", ".txt"})
            EXPECT_TRUE(std::filesystem::exists(out.path() / (std::string(view) + ext))) << view << ext;
    std::ifstream ips(out.path() / "ips.txt");
    const std::string shown((std::istreambuf_iterator<char>(ips)), std::istreambuf_iterator<char>());
    EXPECT_NE(shown.find("10.2.0.5"), std::string::npos);
    EXPECT_EQ(shown.find("10.2.0.3"), std::string::npos);
}

} // namespace
} // namespace quarn
