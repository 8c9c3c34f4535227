#include "ppc/ReferrerRating.h"

#include <gtest/gtest.h>

namespace quarn {
namespace {

// 10 hits, 10 visits, all images loaded, one paid click each: base 10.
RefStats Clean(std::int32_t converted = 0, std::int32_t proxies = 0, std::int32_t visits = 10) {
    RefStats s;
    s.hits = visits;
    s.visits = visits;
    s.convertedVisits = converted;
    s.proxyVisits = proxies;
    return s;
}

TEST(ReferrerRating, RatingTable) {
    const DisplayReferrerFigures small{3, 3, 1, 1};
    // With poor images overall the base is 0.1 x (100 - m): m of 25, 24.9 and 4 give 7.5, 7.51, 9.6.
    const auto withBase = [](std::int32_t multi, std::int32_t visits) {
        RefStats s = Clean(0, 0, visits);
        s.multiClickVisits = multi;
        return s;
    };
    // Base 5: 500 of 700 hits loaded no image; r of converted visits against an average g.
    const auto half = [](std::int32_t converted) {
        RefStats s = Clean(converted, 0, 100);
        s.hits = 700;
        s.zeroImageHits = 500;
        return s;
    };
    struct Case {
        const char* name;
        RefStats stats;
        RatingContext context;
        int shown;
        const char* text;
    } cases[] = {
        {"conversion 0.45x loses 2", half(45), {1, 1.0, true}, 3, " 3"},
        {"conversion 0.6x loses 1", half(60), {1, 1.0, true}, 4, " 4"},
        {"conversion 1.5x gains nothing", half(30), {1, 0.2, true}, 5, " 5"},
        {"conversion 2x gains 1", half(40), {1, 0.2, true}, 6, " 6"},
        {"conversion 3x gains 2, up to 10", Clean(6), {1, 0.2, true}, 10, "10"},
        // Two of three visits through proxies: base x (1 - 1.333) < 0.
        {"proxies, no conversions", Clean(0, 2, 3), {1, 0, false}, 0, " 0"},
        {"proxies, conversions, unlisted", Clean(0, 2, 3), {1, 0.5, true}, 1, " 1"},
        {"proxies, conversions, listed", Clean(0, 2, 3), {1, 0.5, true, 5}, 0, " 0"},
        {"7.5 goes down", withBase(25, 100), {0.3, 0, false, 5}, 7, " 7"},
        {"7.51 goes up", withBase(249, 1000), {0.3, 0, false, 5}, 8, " 8"},
        {"9.6 rounds to 10", withBase(4, 100), {0.3, 0, false, 5}, 10, " 10"},
        // 1 of 3 visitors stayed long against 10 % of all: pulled toward 100, a factor 0.8.
        {"small unlisted display sample", Clean(), {1, 0, false, -1, &small, 10, 10}, 8, " ?"},
        {"banned display site", Clean(), {1, 0, false, 0, &small, 10, 10}, 0, " 0"},
        {"display share 0 is neutral", Clean(), {1, 0, false, -1, &small, 0, 0}, 10, " ?"},
    };
    for (const Case& c : cases) {
        const Rating r = RateReferrer(c.stats, c.context);
        EXPECT_EQ(r.shown, c.shown) << c.name << " value " << r.value;
        EXPECT_EQ(r.text, c.text) << c.name << " value " << r.value;
    }
}

TEST(ReferrerRating, SectionRowsAndUndefinedReferrers) {
    // Page "/p": the last entry (4 images) is the reference; the entry with 0 images marks a hit.
    std::vector<NoImageLine> lines(2);
    lines[0].landingPage = lines[1].landingPage = "/p";
    lines[0].resourceCount = 0;
    lines[0].visits = {{"1.1.1.1", 1, "-", 1, 0, ""}};
    lines[1].resourceCount = 4;
    lines[1].visits = {{"1.1.1.2", 2, "-", 2, 0, ""}, {"1.1.1.3", 1, "-", 3, 1, ""}};
    AdAccountFigures account;
    account.sites["www.site<a>.test"] = {5, 1000, 121, 0};
    account.sites["other.test"] = {0, 0, 120, 0};
    account.sites["shop.other.test"] = {};
    account.sites[kAdTotalSite] = {0, 2000, 241, 0};
    PaidVisitorData visitors;
    ReferrerRatingInput in;
    in.noImagePages = &lines;
    in.visitors = &visitors;
    in.siteAdStats = &account;
    in.names = {{0, "www.shop.other.test"}, {1, "evil<script>.test"}};
    int exchanges = 0;
    in.exchange = [&] { ++exchanges; };
    SectionTexts out;
    RateReferrers(in, out);
    EXPECT_EQ(exchanges, 1);
    // Referrer 0: 2 hits (one without images), 2 visits, one with two paid clicks.
    EXPECT_NE(out.csv.find("www.shop.other.test"), std::string::npos);
    EXPECT_NE(out.csv.find(",2,2,0.00,50.00,0.00,50.00,X\n"), std::string::npos) << out.csv;
    EXPECT_EQ(out.html.find("<script>"), std::string::npos);
    EXPECT_NE(out.html.find("evil&lt;script&gt;.test"), std::string::npos);
    // Two dots: the hits go to the entry of the last two labels... of "shop.other.test".
    EXPECT_EQ(account.sites["shop.other.test"].loggedClicks, 2);
    EXPECT_EQ(account.sites["other.test"].loggedClicks, 0);
    // 121 account clicks against 0 in the log are listed, 120 against 0 too; cost 0.05 and "?".
    EXPECT_NE(out.text.find("Average CTR for your ppc clicks:  12.050%   (241 clics for 2000 impressions)"),
              std::string::npos);
    EXPECT_NE(out.text.find("  121\t0\t 12.10\t    0.05\t\t?\n"), std::string::npos) << out.text;
    EXPECT_NE(out.text.find("  120\t0\t     ?\t       ?\t\t?\n"), std::string::npos);

    SectionTexts untouched{"t", "c", "h"};
    in.reportId = kPaidSearchReportId;
    RateReferrers(in, untouched);
    EXPECT_EQ(untouched.text, "t");
    EXPECT_EQ(untouched.html, "h");
}

TEST(ReferrerRating, LoggedClicksAtTheAccountFigureAreNotUndefined) {
    for (std::int32_t account : {120, 121}) {
        std::vector<NoImageLine> lines(1);
        lines[0].landingPage = "/p";
        lines[0].resourceCount = 1;
        for (int i = 0; i < 120; ++i)
            lines[0].visits.push_back({"1.1.1.1", 1, "-", i, 0, ""});
        AdAccountFigures figures;
        figures.sites["ads.test"] = {10, 1000, account, 0};
        figures.sites[kAdTotalSite] = {};
        ReferrerRatingInput in;
        in.noImagePages = &lines;
        in.siteAdStats = &figures;
        in.names = {{0, "www.ads.test"}};
        SectionTexts out;
        RateReferrers(in, out);
        const std::size_t undefined = out.text.find("Report on the Undefined Referrers");
        ASSERT_NE(undefined, std::string::npos);
        EXPECT_EQ(out.text.find("ads.test", undefined) != std::string::npos, account == 121) << account;
    }
}

} // namespace
} // namespace quarn
