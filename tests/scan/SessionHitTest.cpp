// The per-hit analysis of a visitor session and the session's simple answers.
#include <gtest/gtest.h>

#include "SessionFixture.h"
#include "TempDir.h"
#include "visitors/Error404Manager.h"

namespace quarn::test {
namespace {

TEST(SessionAnswers, DurationNeedsTheTrackingImage) {
    SessionFixture f;
    f.Feed({{.second = 0}, {.second = 50, .url = "/b.html"}});
    EXPECT_EQ(f.Session().GetDuration(), -1);
}

TEST(SessionAnswers, NetHitCountSubtractsExitClicksAndStopsAtZero) {
    struct Case {
        int pages;
        int exitClicks;
        int expected;
    } cases[] = {{1, 1, 1}, {0, 1, 0}, {3, 0, 3}};
    for (const Case& c : cases) {
        SessionFixture f;
        f.ctx.settings.trackExitClicks = true;
        f.ctx.settings.trackingFile = "/exit.gif";
        for (int i = 0; i < c.pages; ++i)
            f.Feed({.second = i * 20, .url = "/p" + std::to_string(i) + ".html"});
        for (int i = 0; i < c.exitClicks; ++i)
            f.Feed({.second = 100 + i, .url = "/exit.gif", .kind = 3, .key = false});
        EXPECT_EQ(f.Session().exitClicks, c.exitClicks);
        EXPECT_EQ(f.Session().pageCount, c.pages + c.exitClicks);
        EXPECT_EQ(f.Session().GetNetHitCount(), c.expected)
            << c.pages << " pages, " << c.exitClicks << " exit clicks";
    }
}

TEST(SessionAnswers, OperatingSystemCodes) {
    struct Case {
        const char* name;
        int code;
    } cases[] = {{"Windows XP x64 Edition", 3},
                 {"Windows XP", 4},
                 {"Windows 2000 SP1", 5},
                 {"", 0},
                 {"Windows 8", 16},
                 {"Linux", 9},
                 {"windows 7", 0}};
    for (const Case& c : cases)
        EXPECT_EQ(ClickPathSession::OsCodeOf(c.name), c.code) << c.name;
}

TEST(SessionAnswers, UserNameDashIsNoIdentity) {
    SessionFixture f;
    f.Session().SetUserName("-");
    EXPECT_FALSE(f.Session().HasIdentityText());
    f.Session().SetUserName("anna");
    EXPECT_TRUE(f.Session().HasIdentityText());
}

TEST(PerHit, EmptyReferrerCountsAsNone) {
    SessionFixture f;
    f.Feed({.referrer = ""});
    EXPECT_FALSE(f.Session().hasReferrer);
    EXPECT_EQ(f.Session().FirstReferrer(), "-");
    ASSERT_EQ(f.Session().pageHits.size(), 1u);
    EXPECT_EQ(f.Session().pageHits[0].referrerClass, kNoReferrer);
}

TEST(PerHit, ReferrerChange) {
    struct Case {
        const char* first;
        const char* second;
        bool changed;
    } cases[] = {
        {"http://www.other-site.example/a", "www.other-site.example/a", false},
        {"http://www.other-site.example/a", "http://www.other-site.example/a", false},
        {"www.other-site.example/a", "http://www.other-site.example/a", true},
        {"http://www.other-site.example/a", "http://www.other-site.example/b", true},
        {"http://www.other-site.example/a", "-", false},
    };
    for (const Case& c : cases) {
        SessionFixture f;
        f.Feed({{.second = 0, .referrer = c.first}, {.second = 30, .url = "/b.html", .referrer = c.second}});
        EXPECT_EQ(f.Session().referrerChanged, c.changed) << c.first << " then " << c.second;
    }
}

TEST(PerHit, OperatingSystemFromTheAgent) {
    struct Case {
        const char* agent;
        bool osGoal;
        const char* os;
    } cases[] = {
        {"Mozilla/5.0 (Windows NT 6.2; WOW64)", false, "Windows 8"},
        {"Mozilla/5.0 (Windows NT 6.3; WOW64)", false, ""},
        {"Mozilla/4.0 (compatible; Windows NT 5.1; SV1)", false, "Windows XP"},
        {"Mozilla/5.0 (Windows NT 5.1)", false, ""},
        {"Mozilla/5.0 (X11; Linux x86_64)", false, ""},
        {"Mozilla/5.0 (X11; Linux x86_64)", true, "Linux"},
        {"Mozilla/4.0 (compatible; Windows 98 ; x)", true, "Windows 98"},
    };
    for (const Case& c : cases) {
        SessionFixture f;
        f.ctx.settings.osGoal = c.osGoal;
        f.Feed({.agent = c.agent});
        EXPECT_EQ(f.Session().OperatingSystem(), c.os) << c.agent;
    }
}

TEST(PerHit, InternalSearchPhrases) {
    struct Case {
        const char* cond2;
        int link;
        const char* url;
        std::vector<std::string> phrases;
    } cases[] = {
        {"", 0, "/search.php?q=red+shoes&x=1", {"red shoes"}},
        {"", 0, "/search.php?q=caf%e9", {"caf\xe9"}},
        {"cat=", 1, "/search.php?q=shoes&cat=men", {"shoes,men"}},
        {"cat=", 0, "/search.php?q=shoes&cat=men", {"men"}},
        {"cat=", 1, "/search.php?cat=men", {"men"}},
        {"", 0, "/other.php?q=shoes", {}},
        {"", 0, "/search.php", {}},
    };
    for (const Case& c : cases) {
        SessionFixture f;
        f.ctx.settings.internalSearch = {"/search.php", "q=", c.cond2, "+", c.link};
        f.Feed({.url = c.url});
        EXPECT_EQ(f.Session().InternalSearchPhrases(), c.phrases) << c.url;
    }
}

TEST(PerHit, SearchPhraseNeedsTheKeyValue) {
    SessionFixture f;
    f.ctx.settings.internalSearch = {"/search.php", "q=", "", "+", 0};
    f.Feed({.url = "/search.php?q=shoes", .key = false});
    EXPECT_TRUE(f.Session().InternalSearchPhrases().empty());
}

TEST(PerHit, PagesFilesAndResourcesAreCountedApart) {
    SessionFixture f;
    f.Feed({
        {.second = 0, .url = "/home.html", .referrer = Ext("/links")},
        {.second = 1, .url = "/logo.png", .kind = 3, .referrer = Own("/home.html"), .key = false},
        {.second = 2, .url = "/price.zip", .kind = 2, .referrer = Own("/home.html"), .key = false},
        {.second = 3, .url = "/price.zip", .kind = 2, .referrer = Ext("/mirror"), .key = false},
        {.second = 4, .url = "/price.zip", .kind = 2, .referrer = Own("/home.html"), .key = false},
        {.second = 9, .url = "/about.html", .referrer = Own("/home.html")},
    });
    ClickPathSession& s = f.Session();
    EXPECT_EQ(s.pageCount, 2);
    EXPECT_EQ(s.resourceCount, 1);
    EXPECT_EQ(s.fileCountB, 3);
    // The outside-referred download is recorded, and the later internal one borrows its referrer.
    ASSERT_EQ(s.FileHits().size(), 2u);
    EXPECT_EQ(f.ReferrerText(s.FileHits()[1].referrerId), Ext("/mirror"));
    EXPECT_EQ(s.fileCountC, 2);
    EXPECT_EQ(s.hitCount, 6);
    EXPECT_EQ(s.hits.size(), 6u);
    EXPECT_EQ(s.EntryPageText(), "/home.html");
    EXPECT_EQ(s.LandingReferrer(), "other-site.example/links");
    EXPECT_TRUE(s.externalFirstPage);
    ASSERT_EQ(s.pageHits.size(), 2u);
    EXPECT_EQ(s.pageHits[0].referrerClass, kExternalReferrer);
    EXPECT_EQ(s.pageHits[1].referrerClass, kInternalReferrer);
    EXPECT_EQ(f.PageText(s.pageHits[1].referrerId), Own("/home.html"));
    EXPECT_TRUE(s.kindSeen[0] && s.kindSeen[1] && s.kindSeen[2]);
    EXPECT_NEAR(s.kiloBytes, 6.0, 1e-9);
}

// The landing referrer is the first page's referrer without "http://" and "www."; kept as the end
// of the referrer's text, it must still read as that text, and a remainder of "-" as the dash.
TEST(PerHit, LandingReferrerIsTheReferrerWithoutItsPrefixes) {
    const struct {
        std::string referrer;
        std::string landing;
    } cases[] = {
        {"http://www.other-site.example/links?q=a+b", "other-site.example/links?q=a+b"},
        {"http://other-site.example/links", "other-site.example/links"},
        {"www.other-site.example/", "other-site.example/"},
        {"ftp://other-site.example/", "ftp://other-site.example/"},
        {"http://www.-", "-"},
        {"http://abc", "-"},
        {"http://www.a", "a"},
    };
    for (const auto& c : cases) {
        SessionFixture f;
        f.Feed({{.second = 0, .url = "/home.html", .referrer = c.referrer},
                {.second = 5, .url = "/about.html", .referrer = "http://www.later.example/"}});
        const ClickPathSession& s = f.Session();
        EXPECT_EQ(s.LandingReferrer(), c.landing) << c.referrer;
        EXPECT_EQ(s.LandingReferrerIsDash(), c.landing == "-") << c.referrer;
        EXPECT_EQ(s.ShortLandingReferrer(), c.landing == "-" || c.landing.size() < 2) << c.referrer;
    }
}

TEST(PerHit, RedirectAndNotModifiedPairs) {
    struct Case {
        const char* first;
        int gap;
        int pages;
    } cases[] = {{"301", 1, 1}, {"304", 10, 2}, {"304", 9, 1}, {"302", 1, 2}};
    for (const Case& c : cases) {
        SessionFixture f;
        f.Feed({{.second = 0, .url = "/a.html", .status = c.first}, {.second = c.gap, .url = "/a.html"}});
        EXPECT_EQ(f.Session().pageCount, c.pages) << c.first << " then 200 after " << c.gap << " s";
        EXPECT_EQ(f.Session().pageHits.size(), static_cast<std::size_t>(c.pages));
    }
}

TEST(PerHit, LongTextsAreCut) {
    struct Case {
        bool unicode;
        std::size_t referrerLength;
    } cases[] = {{false, 254}, {true, 508}};
    for (const Case& c : cases) {
        SessionFixture f;
        f.ctx.settings.unicode = c.unicode;
        std::string url = "/" + std::string(299, 'u');
        std::string referrer = Ext("/" + std::string(600, 'r'));
        f.Feed({.url = url, .referrer = referrer});
        EXPECT_EQ(f.Reader().Hit().url.size(), 254u);
        EXPECT_EQ(f.Reader().Hit().referrer.size(), c.referrerLength);
        EXPECT_EQ(f.PageText(f.Session().pageHits[0].pageId).size(), 254u);
    }
}

TEST(PerHit, QueriesBeyondTheLimitGetNoId) {
    SessionFixture f;
    for (std::size_t i = 0; i < kMaxQueryIds; ++i)
        f.caches.queries.Insert("q" + std::to_string(i), static_cast<int>(i));
    f.Feed({{.second = 0, .url = "/a.html?q0"}, {.second = 30, .url = "/a.html?new=1"}});
    EXPECT_EQ(f.Session().pageHits[0].queryId, 0);
    EXPECT_EQ(f.Session().pageHits[1].queryId, -1);
    EXPECT_EQ(f.Session().hits[1].queryId, -1);
}

TEST(PerHit, PageHitsAreFiledUnderTheirOwnDay) {
    // A late record of the day before, and a day of the month that comes again in the next
    // month, each get the midnight of their own date.
    struct Step {
        int month;
        int day;
    } steps[] = {{2, 15}, {2, 14}, {2, 15}, {3, 15}, {3, 13}, {3, 13}};
    SessionFixture f;
    int second = 0;
    for (const Step& step : steps)
        f.Feed({.second = second++,
                .url = "/p" + std::to_string(second) + ".html",
                .month = step.month,
                .day = step.day});
    ASSERT_EQ(f.Session().pageHits.size(), std::size(steps));
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        std::tm midnight{};
        midnight.tm_year = 126;
        midnight.tm_mon = steps[i].month;
        midnight.tm_mday = steps[i].day;
        EXPECT_EQ(f.Session().pageHits[i].day, DateToSeconds(midnight)) << "record " << i;
    }
}

TEST(PerHit, ExitClickIsAPageOfKindOne) {
    SessionFixture f;
    f.ctx.settings.trackExitClicks = true;
    f.ctx.settings.trackingFile = "/out.gif";
    f.Feed({.url = "/out.gif", .kind = 3, .key = false});
    EXPECT_EQ(f.Session().exitClicks, 1);
    EXPECT_EQ(f.Session().pageCount, 1);
    EXPECT_EQ(f.Session().resourceCount, 0);
}

TEST(PerHit, NotFoundAnswers) {
    struct Case {
        const char* url;
        std::string referrer;
        int kind;
        int count404;
        int count404Pages;
        std::size_t lines; // raw lines filed under the outside referrer
    } cases[] = {
        {"/gone.html", Ext("/old-link"), 1, 1, 1, 1},
        {"/gone.png", Ext("/old-link"), 3, 1, 0, 1},
        {"/favicon.ico", Ext("/old-link"), 3, 0, 0, 0},
        {"/gone.html", Own("/index.html"), 1, 1, 1, 0},
    };
    for (const Case& c : cases) {
        TempDir dir;
        Error404Manager broken(dir.path());
        SessionFixture f;
        f.ctx.errors404 = &broken;
        f.Feed({.url = c.url, .status = "404", .kind = c.kind, .referrer = c.referrer});
        const bool internal = c.referrer.starts_with(Own(""));
        EXPECT_EQ(broken.Counts().size(), internal ? 1u : 0u) << "broken internal link: " << c.url;
        const ClickPathSession& s = f.Session();
        EXPECT_EQ(s.count404, c.count404) << c.url;
        EXPECT_EQ(s.count404Pages, c.count404Pages) << c.url;
        std::size_t lines = 0;
        for (const auto& [id, page] : f.external404)
            for (const auto& [ref, l] : page.linesByReferrer)
                lines += l.size();
        EXPECT_EQ(lines, c.lines) << c.url;
        EXPECT_EQ(s.pageCount, 0) << "a 404 is no counted page";
        EXPECT_FALSE(s.filtersEvaluated);
    }
}

TEST(PerHit, SpiderAgentNamesTheSession) {
    SessionFixture f;
    f.Feed({.agent = "Mozilla/5.0 (compatible; Slurp)"});
    EXPECT_TRUE(f.Session().spider);
    EXPECT_EQ(f.Session().SpiderName(), "Inktomi");
    SessionFixture g;
    g.Feed({.url = "/robots.txt", .kind = 2, .key = false, .agent = "x"});
    EXPECT_FALSE(g.Session().spider);
    EXPECT_TRUE(g.Session().robotsTxtRequested);
}

} // namespace
} // namespace quarn::test

namespace quarn::test {
namespace {

TEST(PerHit, PagesAndDownloadsJoinThePageSet) {
    // A page first requested as a resource, then as a page, is still written back.
    SessionFixture f;
    f.Feed({{.second = 0, .url = "/x.html", .kind = 3, .key = false},
            {.second = 5, .url = "/x.html"},
            {.second = 6, .url = "/y.png", .kind = 3, .key = false},
            {.second = 7, .url = "/z.zip", .kind = 2, .key = false}});
    EXPECT_TRUE(f.pageIds.count(f.caches.pages.Find("/x.html")));
    EXPECT_TRUE(f.pageIds.count(f.caches.pages.Find("/z.zip")));
    EXPECT_FALSE(f.pageIds.count(f.caches.pages.Find("/y.png")));
}

TEST(PerHit, OutsideReferrerKeepsItsQuery) {
    // The referrer analysis reads the search phrase from the numbered referrer.
    SessionFixture f;
    f.ctx.settings.queryPolicy = kQueryDiscard;
    f.Feed({{.second = 0, .url = "/a.html?x=1", .referrer = "http://search.example/find?q=red+shoes"},
            {.second = 9, .url = "/b.html", .referrer = Own("/a.html?x=1")}});
    const ClickPathSession& s = f.Session();
    EXPECT_EQ(f.ReferrerText(s.pageHits[0].referrerId), "http://search.example/find?q=red+shoes");
    EXPECT_EQ(f.PageText(s.pageHits[0].pageId), "/a.html");
    EXPECT_EQ(f.PageText(s.pageHits[1].referrerId), Own("/a.html"));
    EXPECT_EQ(s.pageHits[1].ReferrerQueryId(), s.pageHits[0].queryId);
    EXPECT_GE(s.pageHits[0].queryId, 0);
}

TEST(PerHit, RepeatedReferrersGetTheNumbersOfAFreshLookUp) {
    // The referrers' numbers kept from earlier hits must give what looking them up anew gives,
    // also when the earlier hit did not number everything (a resource numbers no query).
    const std::vector<std::vector<SessionHit>> cases = {
        {{.second = 0, .url = "/a.css", .kind = 3, .referrer = Own("/shop.html?item=7"), .key = false},
         {.second = 1, .url = "/b.html", .referrer = Own("/shop.html?item=7")},
         {.second = 2, .url = "/c.png", .kind = 3, .referrer = Own("/shop.html?item=7"), .key = false}},
        {{.second = 0, .url = "/a.png", .kind = 3, .referrer = Ext("/find?q=shoes"), .key = false},
         {.second = 1, .url = "/a.html", .referrer = Ext("/find?q=shoes")},
         {.second = 2, .url = "/b.html", .referrer = Ext("/find?q=shoes")}},
        {{.second = 0, .url = "/a.html"},
         {.second = 1, .url = "/a.png", .kind = 3, .key = false},
         {.second = 2, .url = "/z.zip", .kind = 2, .key = false},
         {.second = 3, .url = "/b.html", .referrer = Own("/")},
         {.second = 4, .url = "/c.html", .referrer = Own("/index.html")},
         {.second = 5, .url = "/d.html", .referrer = Own("/")}},
    };
    for (std::size_t c = 0; c < cases.size(); ++c) {
        SessionFixture kept, fresh;
        for (const SessionHit& h : cases[c]) {
            kept.Feed(h);
            fresh.ctx.referrers.Clear();
            fresh.Feed(h);
        }
        const ClickPathSession& a = kept.Session();
        const ClickPathSession& b = fresh.Session();
        ASSERT_EQ(a.hits.size(), b.hits.size()) << c;
        for (std::size_t i = 0; i < a.hits.size(); ++i) {
            EXPECT_EQ(a.hits[i].pageId, b.hits[i].pageId) << c << " hit " << i;
            EXPECT_EQ(a.hits[i].referrerPageId, b.hits[i].referrerPageId) << c << " hit " << i;
        }
        ASSERT_EQ(a.pageHits.size(), b.pageHits.size()) << c;
        for (std::size_t i = 0; i < a.pageHits.size(); ++i) {
            EXPECT_EQ(a.pageHits[i].referrerId, b.pageHits[i].referrerId) << c << " page " << i;
            EXPECT_EQ(a.pageHits[i].ReferrerQueryId(), b.pageHits[i].ReferrerQueryId()) << c << " page " << i;
            EXPECT_EQ(a.pageHits[i].referrerClass, b.pageHits[i].referrerClass) << c << " page " << i;
        }
        EXPECT_EQ(kept.caches.pages.Size(), fresh.caches.pages.Size()) << c;
        EXPECT_EQ(kept.caches.queries.Size(), fresh.caches.queries.Size()) << c;
        EXPECT_EQ(kept.caches.refererPages.Size(), fresh.caches.refererPages.Size()) << c;
        EXPECT_EQ(kept.pageIds, fresh.pageIds) << c;
    }
}

} // namespace
} // namespace quarn::test
