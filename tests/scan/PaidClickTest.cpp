// Paid-click recognition in each source form, and the consolidation of repeated records.
#include <gtest/gtest.h>

#include "SessionFixture.h"

namespace quarn::test {
namespace {

const std::string kAdClick = "http://www.google.com/aclk?sa=l&ai=XYZ123&num=1&q=red+shoes&adurl=";

void AddEngines(SessionFixture& f) {
    // Positions matter: engine 2 and engine 5 have their own rules.
    const char* patterns[] = {"www.google.", "search.msn.", "search.yahoo.", "ask.com", "lycos.", "bing.com"};
    for (const char* p : patterns) {
        SearchEngineDef e;
        e.pattern = p;
        e.name = p;
        f.ctx.settings.engines.push_back(e);
    }
}

TEST(PaidClickRecognition, AdClickReferrers) {
    struct Case {
        std::string referrer;
        bool paid;
        bool keyword;
        std::string stored; // the referrer of the paid-click hit
    } cases[] = {
        {kAdClick, true, true, "http://www.google.com/aclk?sa=l&num=1&q=red+shoes&adurl="},
        {"http://www.google.com/aclk?sa=l&num=1&adurl=x.example", true, false,
         "http://www.google.com/aclk?sa=l&num=1&adurl=x.example"},
        // 48 characters: the host window is never looked at.
        {"http://www.google.com/aclk?sa=l&num=1&adurl=abcd", false, false, ""},
        {"http://ads.other-site.example/aclk?sa=l&q=shoes&x=1", false, false, ""},
    };
    for (const Case& c : cases) {
        SessionFixture f;
        f.Feed({.referrer = c.referrer});
        const ClickPathSession& s = f.Session();
        EXPECT_EQ(s.paidClick, c.paid) << c.referrer;
        EXPECT_EQ(s.searchPaidClick, c.paid) << c.referrer;
        EXPECT_EQ(s.keywordPaidClick, c.keyword) << c.referrer;
        ASSERT_EQ(s.PaidClickHits().size(), c.paid ? 1u : 0u) << c.referrer;
        if (c.paid) EXPECT_EQ(s.PaidClickHits()[0].referrer, c.stored);
        EXPECT_EQ(f.ctx.paidClickFlag, c.paid);
        if (c.paid) EXPECT_TRUE(s.pageHits[0].paid);
    }
}

TEST(PaidClickRecognition, LongAdClickKeepsItsPhrase) {
    SessionFixture f;
    std::string referrer = "http://www.google.com/aclk?sa=l&" + std::string(250, 'x') + "&q=red+shoes&adurl=";
    f.Feed({.referrer = referrer});
    EXPECT_EQ(f.Session().PaidClickHits().at(0).referrer,
              "http://www.google.com/aclk?{...}&q=red+shoes&adurl=");
}

TEST(PaidClickRecognition, OtherPaidSources) {
    struct Case {
        std::string source, type, referrer, url;
        bool paid;
        bool record;
        std::string site;
        bool social;
    } cases[] = {
        {"Yahoo & Bing", "Substring", "http://search.yahoo.com/search?p=shoes", "/p.html?src=ysm", true,
         false, "", false},
        {"Yahoo & Bing", "Substring", "http://www.bing.com/search?q=shoes", "/p.html?src=ysm", true, false,
         "", false},
        {"Yahoo & Bing", "Exact", "http://r.example/c?x=1&url=https://shop.example/p.html", "/p.html?src=ysm",
         false, true, "shop.example", false},
        {"Facebook", "Exact", "http://www.facebook.com/", "/p.html?src=fb&x=1", false, true, "facebook",
         true},
        {"Facebook", "Exact", "http://www.facebook.com/", "/p.html?src=fbx", false, false, "", false},
    };
    for (const Case& c : cases) {
        SessionFixture f;
        AddEngines(f);
        f.ctx.settings.otherSources.rows = {
            {"Yahoo & Bing", c.source == "Yahoo & Bing" ? c.type : "Exact", "src=ysm"},
            {"Facebook", "Exact", "src=fb"}};
        f.Feed({.url = c.url, .referrer = c.referrer});
        const ClickPathSession& s = f.Session();
        EXPECT_EQ(s.paidClick, c.paid) << c.source << " " << c.referrer;
        EXPECT_EQ(s.PaidClickRecords().size(), c.record ? 1u : 0u) << c.source << " " << c.referrer;
        if (c.record) {
            EXPECT_EQ(s.PaidClickRecords()[0].sourceSite, c.site);
            EXPECT_EQ(s.PaidClickRecords()[0].social, c.social);
            EXPECT_EQ(f.PageText(s.PaidClickRecords()[0].pageId), "/p.html");
        }
        EXPECT_EQ(s.socialSource, c.social);
        if (c.paid) EXPECT_TRUE(s.PaidClickHits().at(0).otherSource);
    }
}

TEST(PaidClickRecognition, ClickTrackingService) {
    struct Case {
        std::string referrer;
        bool paid;
        bool record;
        std::string keyword;
        std::string stored;
    } cases[] = {
        {"http://clickserve.dartsearch.example/link?gclid=&ds=1", false, true, "", ""},
        {"http://clickserve.dartsearch.example/link?gclid=AB12&ds=1", false, true, "AB12", ""},
        {"http://clickserve.dartsearch.example/link?kw=red-shoes-x&ds=a-b", true, false, "",
         "http://clickserve.dartsearch.example/link?kw=red+shoes+x&ds=a-b"},
    };
    for (const Case& c : cases) {
        SessionFixture f;
        f.Feed({.referrer = c.referrer});
        const ClickPathSession& s = f.Session();
        EXPECT_EQ(s.paidClick, c.paid) << c.referrer;
        ASSERT_EQ(s.PaidClickRecords().size(), c.record ? 1u : 0u) << c.referrer;
        if (c.record) {
            EXPECT_EQ(s.PaidClickRecords()[0].keyword, c.keyword);
            EXPECT_EQ(s.PaidClickRecords()[0].sourceSite, "dartsearch.net");
        }
        if (c.paid) EXPECT_EQ(s.PaidClickHits().at(0).referrer, c.stored);
    }
}

TEST(PaidClickRecognition, DisplayNetwork) {
    struct Case {
        std::string tail; // after the ad-request path
        std::string site;
    } cases[] = {
        {"client=1&gclid=K9&url=http://landing.example/p", "landing.example"},
        {"client=1&url=https://secure.example/p&x=1", "secure.example"},
        {"client=1&url=abcdefgh/p", "abcdefgh"},
        {"client=1&adurl=somewhere", "unknown"},
        {"client=1&url=short", ""},
    };
    for (const Case& c : cases) {
        SessionFixture f;
        f.Feed({.referrer = "http://googleads.g.doubleclick.net/pagead/ads?" + c.tail});
        const ClickPathSession& s = f.Session();
        EXPECT_FALSE(s.noDisplayNetwork) << c.tail;
        ASSERT_EQ(s.PaidClickRecords().size(), c.site.empty() ? 0u : 1u) << c.tail;
        if (!c.site.empty()) {
            EXPECT_EQ(s.PaidClickRecords()[0].sourceSite, c.site);
            EXPECT_GE(f.caches.refererPages.Find(c.site), 0) << "the source is numbered";
        }
    }
}

TEST(PaidClickRecognition, PaidClickTag) {
    struct Case {
        std::string referrer;
        std::string url;
        NetworkContentFilter tag;
        bool paid;
        std::string site; // of the record, empty when none
        std::string tagValue;
    } cases[] = {
        {"http://www.google.com/search?q=shoes", "/p.html?gclid=ABC&x=1", {}, true, "", "abc"},
        {"-", "/p.html?gclid=ABC", {}, false, "Undetermined", ""},
        {"http://www.other-site.example/list", "/p.html?gclid=ABC", {}, false, "www.other-site.example", ""},
        {"http://www.google.com/search?q=shoes",
         "/p.html?gclid=ABC&camp=1",
         {"camp", 0, 1, true, true},
         false,
         "",
         ""},
        {"http://www.google.com/search?q=shoes",
         "/p.html?gclid=ABC&camp=1",
         {"camp", 0, 0, true, true},
         true,
         "",
         "abc"},
        {"http://www.google.com/search?q=shoes",
         "/p.html?ref=T77&x=1",
         {"ref=", 0, 2, false, true},
         true,
         "",
         "t77"},
        {"http://www.google.com/search?q=shoes", "/p.html?x=gclid", {}, false, "", ""},
    };
    for (const Case& c : cases) {
        SessionFixture f;
        f.ctx.settings.paidTag = c.tag;
        f.Feed({.url = c.url, .referrer = c.referrer});
        const ClickPathSession& s = f.Session();
        EXPECT_EQ(s.paidClick, c.paid) << c.url << " from " << c.referrer;
        ASSERT_EQ(s.PaidClickRecords().size(), c.site.empty() ? 0u : 1u) << c.url << " from " << c.referrer;
        if (!c.site.empty()) EXPECT_EQ(s.PaidClickRecords()[0].sourceSite, c.site);
        if (c.paid) EXPECT_EQ(s.PaidClickHits().at(0).tagValue, c.tagValue);
    }
}

TEST(PaidClickRecognition, TaggedRedirectCountsAsAnswered) {
    SessionFixture f;
    f.Feed({.url = "/p.html?gclid=ABC", .status = "301", .referrer = "http://www.google.com/search?q=shoes"});
    EXPECT_EQ(f.Session().pageHits.at(0).status, 200);
}

// ---- consolidation ----------------------------------------------------------------------------

struct Answer {
    int second;
    const char* status;
};

std::vector<std::int32_t> KeptPaidHitTimes(SessionFixture& f, const std::vector<Answer>& answers) {
    for (const Answer& a : answers)
        f.Feed({.second = a.second,
                .url = "/p.html?gclid=A" + std::to_string(a.second),
                .status = a.status,
                .referrer = "http://www.google.com/search?q=shoes"});
    f.Session().ConsolidatePaidClickHits();
    std::vector<std::int32_t> kept;
    for (const PaidClickHit& h : f.Session().PaidClickHits())
        kept.push_back(h.time - f.baseTime);
    return kept;
}

TEST(PaidClickConsolidation, RepeatRule) {
    struct Case {
        std::vector<Answer> answers;
        std::vector<std::int32_t> kept;
    } cases[] = {
        {{{0, "301"}, {3, "200"}}, {}},
        {{{0, "301"}, {10, "200"}}, {10}},
        {{{0, "206"}}, {0}},
        {{{0, "200"}, {5, "200"}}, {0, 5}},
        {{{0, "200"}, {4, "304"}, {30, "206"}}, {0, 30}},
        {{{0, "404"}, {1, "200"}}, {1}},
    };
    for (const Case& c : cases) {
        SessionFixture f;
        EXPECT_EQ(KeptPaidHitTimes(f, c.answers), c.kept)
            << c.answers.size() << " answers from " << c.answers[0].status;
    }
}

TEST(PaidClickConsolidation, TagValuesAreClaimedOnce) {
    SessionFixture f;
    KeptPaidHitTimes(f, {{0, "200"}});
    EXPECT_TRUE(f.ctx.claimedTagValues.count("a0"));
    EXPECT_TRUE(f.Session().PaidClickTagValues().empty()) << "no paid-click record reads them";
    EXPECT_TRUE(f.Session().paidHitsConsolidated);
}

// Records without an engine: "-" referrer and a tag in the URL ("Undetermined").
void FeedRecords(SessionFixture& f, const std::vector<std::pair<int, std::string>>& records,
                 const std::string& agent) {
    for (const auto& [second, tag] : records)
        f.Feed({.second = second, .url = "/land.html?gclid=" + tag, .agent = agent});
}

TEST(PaidClickConsolidation, Records) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, std::string>> earlier; // records of an earlier session
        std::vector<std::pair<int, std::string>> records;
        std::string agent;
        std::size_t kept;
        bool doubleClick;
    } cases[] = {
        {"three clicks within a minute", {}, {{0, "k1"}, {20, "k2"}, {40, "k3"}}, "Mozilla/5.0", 3, true},
        {"two clicks", {}, {{0, "k1"}, {20, "k2"}}, "Mozilla/5.0", 2, false},
        {"clicks far apart", {}, {{0, "k1"}, {100, "k2"}, {200, "k3"}}, "Mozilla/5.0", 3, false},
        {"keywords claimed before",
         {{0, "k1"}, {100, "k2"}},
         {{0, "k1"}, {100, "k2"}},
         "Mozilla/5.0",
         0,
         false},
        {"one new keyword keeps all", {{0, "k1"}}, {{0, "k1"}, {100, "k9"}}, "Mozilla/5.0", 2, false},
        {"replaying agent", {}, {{0, "k1"}}, "Mozilla/5.0 (ClickTale bot)", 0, false},
    };
    for (const Case& c : cases) {
        SessionFixture f;
        if (!c.earlier.empty()) {
            FeedRecords(f, c.earlier, "Mozilla/5.0");
            f.Session().ConsolidatePaidClickRecords();
            f.NextSession();
        }
        FeedRecords(f, c.records, c.agent);
        ClickPathSession& s = f.Session();
        s.ConsolidatePaidClickRecords();
        EXPECT_EQ(s.PaidClickRecords().size(), c.kept) << c.name;
        EXPECT_EQ(s.doubleClickMarker, c.doubleClick) << c.name;
        s.ConsolidatePaidClickRecords(); // once only
        EXPECT_EQ(s.PaidClickRecords().size(), c.kept) << c.name;
    }
}

TEST(PaidClickConsolidation, ARecordOfAPaidHitsTagIsDroppedAndTheTagsGoOnceRead) {
    struct Case {
        std::vector<std::string> records; // keywords of records after a paid hit tagged "p1"
        std::vector<std::string> kept;
    } cases[] = {
        {{"p1"}, {}},
        {{"p1", "k9"}, {"k9"}},
        {{"k8", "k9"}, {"k8", "k9"}},
    };
    for (const Case& c : cases) {
        SessionFixture f;
        f.Feed(SessionHit{.url = "/p.html?gclid=p1", .referrer = "http://www.google.com/search?q=shoes"});
        int second = 100;
        for (const std::string& keyword : c.records) {
            FeedRecords(f, {{second, keyword}}, "Mozilla/5.0");
            second += 100;
        }
        ClickPathSession& s = f.Session();
        s.ConsolidatePaidClickHits();
        ASSERT_TRUE(s.PaidClickTagValues().count("p1")) << c.records.size();
        s.ConsolidatePaidClickRecords();
        std::vector<std::string> kept;
        for (const PaidClickRecord& r : s.PaidClickRecords())
            kept.push_back(r.keyword);
        EXPECT_EQ(kept, c.kept) << c.records.size() << " records, first " << c.records[0];
        EXPECT_TRUE(s.PaidClickTagValues().empty());
        ASSERT_EQ(s.PaidClickHits().size(), 1u);
        EXPECT_EQ(s.PaidClickHits()[0].tagValue, "p1");
    }
}

TEST(PaidClickConsolidation, RecordsOfAnAttributedEngineBecomeHits) {
    SessionFixture f;
    f.Feed({.referrer = "http://clickserve.dartsearch.example/link?gclid=AB12"});
    f.Feed({.second = 30, .url = "/b.html", .referrer = "http://www.other-site.example/x?gclid=CD34"});
    ClickPathSession& s = f.Session();
    ASSERT_EQ(s.PaidClickRecords().size(), 1u);
    s.MatchPaidClickRecords("");
    EXPECT_EQ(s.PaidClickRecords().size(), 1u) << "an empty engine text matches nothing";
    s.MatchPaidClickRecords("dartsearch");
    EXPECT_TRUE(s.PaidClickRecords().empty());
    EXPECT_FALSE(s.hasPaidClickRecords);
    ASSERT_EQ(s.PaidClickHits().size(), 1u);
    EXPECT_EQ(s.PaidClickHits()[0].tagValue, "AB12");
    EXPECT_TRUE(s.paidClick);
    EXPECT_TRUE(s.searchPaidClick);
}

TEST(PaidClickConsolidation, MarkedReferrerHits) {
    SessionFixture f;
    f.ctx.settings.markedReferrers = {"www.partner.example"};
    f.Feed({{.second = 0, .referrer = "http://partner.example/list"},
            {.second = 3, .url = "/b.html", .status = "206", .referrer = "http://www.partner.example/list"},
            {.second = 30, .url = "/c.html", .status = "304", .referrer = "http://www.partner.example/list"},
            {.second = 60, .url = "/d.html", .referrer = "http://www.elsewhere.example/"}});
    ClickPathSession& s = f.Session();
    EXPECT_TRUE(s.markedReferral);
    EXPECT_EQ(s.MarkedReferrerHits().size(), 3u);
    s.ConsolidateMarkedReferrerHits();
    ASSERT_EQ(s.MarkedReferrerHits().size(), 2u);
    EXPECT_EQ(s.MarkedReferrerHits()[0].host, "www.partner.example");
    EXPECT_EQ(s.MarkedReferrerHits()[1].time - f.baseTime, 30);
}

} // namespace
} // namespace quarn::test
