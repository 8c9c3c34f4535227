// What the per-hit analysis does with identities, virtual hosts and outside services' texts.
#include <gtest/gtest.h>

#include "SessionFixture.h"
#include "TempDir.h"
#include "visitors/AuthUsersManager.h"
#include "visitors/CookieManager.h"

namespace quarn::test {
namespace {

TEST(PerHitIdentity, ReturningVisitorByCookie) {
    struct Case {
        const char* name;
        bool alphanumeric;
        int specMode;
        std::string earlier; // cookie of an earlier session ("" none)
        std::string cookie;
        bool returning;
    } cases[] = {
        {"numeric, seen before", false, 0, "100", "90", true},
        {"numeric, new", false, 0, "100", "120", false},
        {"text, known", true, 0, "abc", "abc", true},
        {"text, unknown", true, 0, "abc", "xyz", false},
        {"by position without a second cookie", true, 3, "", "q1", true},
    };
    for (const Case& c : cases) {
        TempDir dir;
        CookieManager cookies("shop.example", dir.path(), "id", 0, "");
        SessionFixture f;
        f.ctx.cookies = &cookies;
        f.ctx.settings.specCookMode = c.specMode;
        f.Reader().SetAlphanumericCookie(c.alphanumeric);
        if (!c.earlier.empty()) {
            f.Feed({.second = 0, .cookie = c.earlier});
            f.NextSession();
        }
        f.Feed({.second = 3600, .cookie = c.cookie});
        EXPECT_EQ(f.Session().returningVisitor, c.returning) << c.name;
        EXPECT_EQ(f.Session().IdentityCookie(), c.cookie) << c.name;
        EXPECT_TRUE(f.Session().IsReturningVisitor() == c.returning) << c.name;
    }
}

TEST(PerHitIdentity, ReturningVisitorByUserName) {
    TempDir dir;
    AuthUsersManager users("shop.example", dir.path());
    SessionFixture f;
    f.ctx.users = &users;
    f.Feed({.second = 0, .user = "anna"});
    EXPECT_FALSE(f.Session().returningVisitor);
    EXPECT_EQ(f.Session().UserName(), "anna");
    f.NextSession();
    f.Feed({.second = 3600, .user = "anna"});
    EXPECT_TRUE(f.Session().returningVisitor);
}

TEST(PerHitIdentity, RecentVisitWithinTheWindow) {
    struct Case {
        const char* name;
        int second;   // of the hit, from the window's start
        int lastSeen; // the identity's last hit before the window, from the start
        bool recent;
        bool windowOpen; // after the hit
    } cases[] = {
        {"seen shortly before", 100, -200, true, true},
        {"seen long before", 100, -5000, false, true},
        {"after the window", 4000, -10, false, false},
    };
    for (const Case& c : cases) {
        SessionFixture f;
        ContinuationWindow& w = f.ctx.continuation;
        w.active = true;
        w.start = f.baseTime;
        w.length = 1800;
        w.lastHitTimes["10.0.0.7"] = f.baseTime + c.lastSeen;
        f.Feed({.second = c.second, .address = "10.0.0.7"});
        EXPECT_EQ(f.Session().recentVisit, c.recent) << c.name;
        EXPECT_EQ(w.active, c.windowOpen) << c.name;
        if (c.windowOpen) EXPECT_EQ(f.Session().IdentityCookie(), "10.0.0.7") << c.name;
    }
}

TEST(PerHitIdentity, ProxyOnlyVisitor) {
    struct Case {
        std::string user;
        std::string cookie;
        bool proxyOnly;
    } cases[] = {{"-", "", true}, {"anna", "", false}, {"-", "77", false}};
    for (const Case& c : cases) {
        SessionFixture f;
        f.Feed({.user = c.user, .cookie = c.cookie, .proxy = true});
        ClickPathSession& s = f.Session();
        EXPECT_EQ(s.proxyOnlyVisitor, c.proxyOnly) << c.user << " " << c.cookie;
        // Whole-session analyses leave a visitor known only by a shared address alone.
        s.ConsolidatePaidClickRecords();
        EXPECT_EQ(s.BuildClickTrail() && !s.ClickTrail().empty(), !c.proxyOnly);
    }
}

TEST(PerHitText, VirtualHosts) {
    struct Case {
        std::string host;
        std::string url;
        std::string referrer;
        std::string page;
        std::string storedReferrer;
    } cases[] = {
        {"blog.example", "/post.html", "-", "/blog/post.html", "-"},
        {"shop.example", "/post.html", "-", "/post.html", "-"},
        {"blog.example", "/b.html", "http://www.blog.shop.example/a.html", "/blog/b.html",
         "http://www.shop.example/blog/a.html"},
        {"", "/b.html", "http://cdn.sub.shop.example/a.html", "/b.html", "http://shop.example/a.html"},
    };
    for (const Case& c : cases) {
        SessionFixture f;
        f.ctx.settings.subDomain = true;
        f.ctx.settings.virtualHosts = {{"blog.example", "/blog/"}};
        f.Feed({.url = c.url, .referrer = c.referrer, .host = c.host});
        EXPECT_EQ(f.PageText(f.Session().pageHits.at(0).pageId), c.page) << c.url << " on " << c.host;
        EXPECT_EQ(f.Reader().Hit().referrer, c.storedReferrer) << c.referrer;
    }
}

TEST(PerHitText, LongSearchReferrersLoseServiceParameters) {
    SessionFixture f;
    for (const char* pattern : {"www.google.", "search.msn.", "search.yahoo."}) {
        SearchEngineDef e;
        e.pattern = pattern;
        f.ctx.settings.engines.push_back(e);
    }
    std::string tail = "?p=shoes&" + std::string(260, 'z');
    f.Feed({.referrer = "http://search.yahoo.com/search;_ylt=A0geu8abc" + tail});
    EXPECT_EQ(f.Reader().Hit().referrer, ("http://search.yahoo.com/search" + tail).substr(0, 254));

    SessionFixture g;
    std::string image =
        "http://images.google.com/imgres?imgurl=a%2520b&usg=" + std::string(260, 'u') + "&prev=/x";
    g.Feed({.url = "/pic.jpg", .kind = 3, .referrer = image});
    EXPECT_EQ(g.Reader().Hit().referrer, "http://images.google.com/imgres?imgurl=a b&prev=/x");
    EXPECT_EQ(g.Session().pageCount, 1);
}

TEST(PerHitText, ResourcesReferredFromOutside) {
    SessionFixture f;
    f.Feed({{.second = 0,
             .url = "/img/a.jpg",
             .kind = 3,
             .referrer = Ext("/forum"),
             .key = false,
             .bytes = 3000},
            {.second = 1,
             .url = "/img/a.jpg",
             .kind = 3,
             .referrer = Ext("/forum"),
             .key = false,
             .bytes = 1000}});
    const auto& byReferrer = f.Session().ResourcesByExternalReferrer();
    ASSERT_EQ(byReferrer.size(), 1u);
    const ResourceReferralStats& stats = byReferrer.at("/img/a.jpg");
    EXPECT_EQ(stats.totalCount, 2);
    EXPECT_FLOAT_EQ(stats.totalKiloBytes, 4.0f);
    EXPECT_EQ(stats.referrers.at(Ext("/forum")).first, 2);
    // A counted page ends the outside-referred resources of the session's start.
    f.Feed({.second = 5, .url = "/p.html", .referrer = Ext("/forum")});
    EXPECT_TRUE(f.Session().ResourcesByExternalReferrer().empty());
}

} // namespace
} // namespace quarn::test
