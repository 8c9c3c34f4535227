// Page-hit consolidation, the behaviour test, the click trail, page durations and the
// paid-visit landing entries of a session.
#include <gtest/gtest.h>

#include "ScriptedMessages.h"
#include "SessionFixture.h"
#include "store/DurationElement.h"

namespace quarn::test {
namespace {

TEST(PageConsolidation, RepeatedAndPartialAnswers) {
    struct Answer {
        int second;
        const char* url;
        const char* status;
    };
    struct Case {
        const char* name;
        std::vector<Answer> answers;
        std::vector<int> statuses; // of the page views, in time order
    } cases[] = {
        {"200, 206 later, 304",
         {{0, "/a.html", "200"}, {5, "/a.html", "206"}, {10, "/a.html", "304"}},
         {200, 304}},
        {"206 then 200", {{0, "/a.html", "206"}, {1, "/a.html", "200"}}, {206}},
        {"redirects only", {{0, "/a.html", "301"}, {5, "/b.html", "302"}}, {}},
        {"two pages", {{0, "/a.html", "206"}, {3, "/b.html", "200"}, {7, "/a.html", "200"}}, {206, 200}},
    };
    for (const Case& c : cases) {
        SessionFixture f;
        for (const Answer& a : c.answers)
            f.Feed({.second = a.second, .url = a.url, .status = a.status});
        ClickPathSession& s = f.Session();
        EXPECT_EQ(s.GetNetHitCount(), static_cast<int>(c.statuses.size())) << c.name;
        std::vector<int> statuses;
        for (const SessionPageHit& h : s.pageHits)
            statuses.push_back(h.status);
        EXPECT_EQ(statuses, c.statuses) << c.name;
        EXPECT_TRUE(s.pagesConsolidated);
    }
}

TEST(PageConsolidation, ResourcesOnlyGiveTheReferringPage) {
    SessionFixture f;
    f.Feed({{.second = 0, .url = "/img/a.png", .kind = 3, .referrer = Own("/shop.html"), .key = false},
            {.second = 4, .url = "/img/b.png", .kind = 3, .referrer = Own("/shop.html"), .key = false}});
    ClickPathSession& s = f.Session();
    EXPECT_EQ(s.GetNetHitCount(), 1);
    ASSERT_EQ(s.pageHits.size(), 1u);
    EXPECT_EQ(f.PageText(s.pageHits[0].pageId), "/shop.html");
    EXPECT_EQ(s.pageHits[0].time - f.baseTime, 0);
    EXPECT_EQ(s.pageHits[0].leaveTime - f.baseTime, 4);
    EXPECT_EQ(s.pageHits[0].day, -1);
}

TEST(PageConsolidation, ListsKeepTheirHitsAndNoUnusedRoomAfterwards) {
    for (const char* status : {"200", "206"}) { // plain pages, and pages rebuilt from partial answers
        SessionFixture f;
        for (int i = 0; i < 37; ++i) {
            const std::string url = "/p" + std::to_string(i % 9) + ".html";
            f.Feed({.second = 2 * i, .url = url.c_str(), .status = status});
            f.Feed({.second = 2 * i + 1, .url = "/logo.png", .kind = 3, .key = false});
        }
        ClickPathSession& s = f.Session();
        const std::vector<SessionHitRecord> hitsBefore(s.Hits().begin(), s.Hits().end());
        s.ConsolidatePageHits();
        ASSERT_EQ(s.Hits().size(), hitsBefore.size()) << status;
        for (std::size_t i = 0; i < hitsBefore.size(); ++i)
            EXPECT_EQ(s.Hits()[i].time, hitsBefore[i].time) << status;
        EXPECT_EQ(s.hits.capacity(), s.hits.size()) << status;
        EXPECT_EQ(s.pageHits.capacity(), s.pageHits.size()) << status;
        EXPECT_EQ(s.GetNetHitCount(), std::string_view(status) == "200" ? 37 : 9) << status;
    }
}

// A session described by its pages' gaps, referrers and extra hits.
struct Visit {
    std::vector<int> gaps; // seconds between consecutive pages (the first page at 0)
    bool changingReferrer = false;
    int resourcesPerPage = 0;
    int notFoundPages = 0;
    int files = 0;
    int fileSpan = 0; // seconds from the first hit to the last file
    bool head = false;
    std::string agent = "Mozilla/5.0 (X11; rv:1.0)";
};

void Play(SessionFixture& f, const Visit& v) {
    int t = 0;
    for (std::size_t i = 0; i <= v.gaps.size(); ++i) {
        if (i > 0) t += v.gaps[i - 1];
        std::string page = "/p" + std::to_string(i) + ".html";
        std::string referrer =
            v.changingReferrer ? (i == 0 ? Ext("/list") : Own("/p" + std::to_string(i - 1) + ".html")) : "-";
        f.Feed({.second = t, .url = page, .referrer = referrer, .agent = v.agent, .head = v.head});
        for (int r = 0; r < v.resourcesPerPage; ++r)
            f.Feed({.second = t,
                    .url = page + std::to_string(r) + ".png",
                    .kind = 3,
                    .referrer = Own(v.changingReferrer ? page : "/p0.html"),
                    .key = false,
                    .agent = v.agent});
    }
    for (int n = 0; n < v.notFoundPages; ++n)
        f.Feed({.second = t,
                .url = "/gone" + std::to_string(n) + ".html",
                .status = "404",
                .referrer = Own("/p0.html"),
                .agent = v.agent});
    for (int n = 0; n < v.files; ++n) {
        int at = v.files == 1 ? v.fileSpan : v.fileSpan * n / (v.files - 1);
        f.Feed({.second = at,
                .url = "/f" + std::to_string(n) + ".zip",
                .kind = 2,
                .referrer = Ext("/mirror"),
                .key = false,
                .agent = v.agent});
    }
}

std::vector<int> Even(int pages, int gap) { return std::vector<int>(pages - 1, gap); }

TEST(BehaviourTest, RobotsAndPeople) {
    struct Case {
        const char* name;
        Visit visit;
        bool robot;
    } cases[] = {
        {"HEAD without referrer", {.gaps = {}, .head = true}, true},
        {"six pages, one referrer, enough resources", {.gaps = Even(6, 30), .resourcesPerPage = 1}, true},
        {"five pages, one referrer, enough resources", {.gaps = Even(5, 30), .resourcesPerPage = 1}, false},
        {"two pages without resources", {.gaps = {30}}, true},
        {"one page", {.gaps = {}}, false},
        {"ten pages in 36 s, slow steps",
         {.gaps = Even(10, 4), .changingReferrer = true, .notFoundPages = 2},
         false},
        {"ten pages in 36 s, fast bursts",
         {.gaps = {1, 1, 1, 1, 1, 1, 1, 1, 28}, .changingReferrer = true, .notFoundPages = 2},
         true},
        {"ten pages in 36 s, three 404 pages",
         {.gaps = Even(10, 4), .changingReferrer = true, .notFoundPages = 3},
         true},
        {"ten pages in 30 s", {.gaps = {3, 3, 3, 3, 3, 3, 3, 3, 6}, .changingReferrer = true}, true},
        {"eleven files in 33 s", {.gaps = {}, .changingReferrer = true, .files = 11, .fileSpan = 33}, true},
        {"eleven files in 44 s", {.gaps = {}, .changingReferrer = true, .files = 11, .fileSpan = 44}, false},
        {"ten files in 10 s", {.gaps = {}, .changingReferrer = true, .files = 10, .fileSpan = 10}, false},
        {"a spider is no behaviour robot",
         {.gaps = Even(8, 1), .head = true, .agent = "ExampleBot/1.0"},
         false},
    };
    for (const Case& c : cases) {
        SessionFixture f;
        Play(f, c.visit);
        ClickPathSession& s = f.Session();
        EXPECT_EQ(s.IsRobotByBehaviour(), c.robot) << c.name;
        EXPECT_TRUE(s.behaviourChecked) << c.name;
    }
}

TEST(BehaviourTest, LowResourceShareIsMarked) {
    SessionFixture f;
    Play(f, {.gaps = {30}});
    EXPECT_TRUE(f.Session().IsRobotByBehaviour());
    EXPECT_TRUE(f.Session().lowResourceRatioRobot);
}

TEST(BehaviourTest, ScanWithoutResourcesGivesNoRatio) {
    // People so far requested no resources: the session's ratio cannot be compared, and a
    // visit of two pages with a changing referrer stays human.
    SessionFixture f;
    f.ctx.pageTotal = 50;
    f.ctx.resourceTotal = 0;
    Play(f, {.gaps = {30}, .changingReferrer = true});
    EXPECT_FALSE(f.Session().IsRobotByBehaviour());
}

TEST(BehaviourTest, ProxyVisitorsAreLeftAlone) {
    SessionFixture f;
    f.Feed({.second = 0, .head = true});
    f.Reader().MutableHit().aol = true;
    ClickPathSession& s = f.Session();
    s.proxyOnlyVisitor = true;
    EXPECT_FALSE(s.IsRobotByBehaviour());
    EXPECT_FALSE(s.behaviourChecked);
    EXPECT_FALSE(s.pagesConsolidated);
}

// ---- click trail and durations ------------------------------------------------------------

struct TrailHit {
    int second;
    const char* url;
    std::string referrer;
};

// The trail as text: "page(in,out)[children]" with times from the base; outside roots as "ext".
std::string Describe(const SessionFixture& f, const SessionTrail& trail, SessionTrail::Place first) {
    std::string out;
    for (SessionTrail::Place at = first; at >= 0; at = trail[at].nextSibling) {
        const TrailNode& n = trail[at];
        if (!out.empty()) out += " ";
        auto time = [&](std::int32_t v) {
            return v == -1 ? std::string("-") : std::to_string(v - f.baseTime);
        };
        out += n.fromReferrer ? std::string("ext") : f.PageText(n.pageId);
        if (n.cached) out += "*";
        out += "(" + time(n.timeIn) + "," + time(n.timeOut) + ")";
        if (n.firstChild >= 0) out += "[" + Describe(f, trail, n.firstChild) + "]";
    }
    return out;
}
std::string Describe(const SessionFixture& f, const SessionTrail& trail) {
    return Describe(f, trail, trail.FirstRoot());
}

TEST(ClickTrail, Shapes) {
    struct Case {
        const char* name;
        std::vector<TrailHit> hits;
        std::string trail;
    } cases[] = {
        {"no referrers",
         {{0, "/a.html", "-"}, {10, "/b.html", "-"}, {25, "/c.html", "-"}},
         "/a.html(0,10) /b.html(10,25) /c.html(25,-)"},
        {"outside referrer and two clicks",
         {{0, "/a.html", Ext("/list")}, {10, "/b.html", Own("/a.html")}, {30, "/c.html", Own("/b.html")}},
         "ext(-,0)[/a.html(0,10)[/b.html(10,30)[/c.html(30,-)]]]"},
        {"back and forth",
         {{0, "/a.html", Ext("/list")},
          {10, "/b.html", Own("/a.html")},
          {30, "/a.html", Own("/b.html")},
          {45, "/c.html", Own("/a.html")}},
         "ext(-,0)[/a.html(0,10)[/b.html(10,30)[/a.html(30,45)[/c.html(45,-)]]]]"},
        {"referring page not shown, then shown",
         {{0, "/b.html", Own("/a.html")}, {20, "/a.html", Own("/start.html")}},
         "/a.html(20,-)[/b.html(0,20)]"},
        {"children of two pages added in turn keep their order",
         {{0, "/a.html", Ext("/list")},
          {10, "/b.html", Own("/a.html")},
          {20, "/c.html", Own("/a.html")},
          {30, "/d.html", Own("/b.html")},
          {40, "/e.html", Own("/a.html")},
          {50, "/f.html", Own("/b.html")}},
         "ext(-,0)[/a.html(0,40)[/b.html(10,50)[/d.html(30,40) /f.html(50,-)] /c.html(20,30) "
         "/e.html(40,50)]]"},
    };
    for (const Case& c : cases) {
        SessionFixture f;
        for (const TrailHit& h : c.hits)
            f.Feed({.second = h.second, .url = h.url, .referrer = h.referrer});
        ClickPathSession& s = f.Session();
        ASSERT_TRUE(s.BuildClickTrail()) << c.name;
        EXPECT_EQ(Describe(f, s.ClickTrail()), c.trail) << c.name;
        EXPECT_TRUE(s.clickTrailBuilt);
        EXPECT_TRUE(s.BuildClickTrail());
        EXPECT_EQ(Describe(f, s.ClickTrail()), c.trail) << "built once: " << c.name;
    }
}

TEST(ClickTrail, ALongTrailFindsParentsAndPlaceholdersThroughItsIndex) {
    // Past 48 nodes the parents and placeholders are looked up by page instead of by a walk.
    SessionFixture f;
    f.Feed({.second = 0, .url = "/p0.html", .referrer = Ext("/list")});
    for (int i = 1; i < 50; ++i)
        f.Feed({.second = i * 10,
                .url = "/p" + std::to_string(i) + ".html",
                .referrer = Own("/p" + std::to_string(i - 1) + ".html")});
    f.Feed({.second = 500, .url = "/q.html", .referrer = Own("/x.html")});  // under a placeholder
    f.Feed({.second = 510, .url = "/x.html", .referrer = Own("/p0.html")}); // the placeholder shown
    f.Feed({.second = 520, .url = "/r.html", .referrer = Own("/p2.html")}); // deep in the trail
    ClickPathSession& s = f.Session();
    ASSERT_TRUE(s.BuildClickTrail());
    const std::string trail = Describe(f, s.ClickTrail());
    EXPECT_EQ(trail.find('*'), std::string::npos) << trail;
    EXPECT_NE(trail.find("/p2.html(20,520)[/p3.html(30,40)"), std::string::npos) << trail;
    // /r.html is the second child of /p2.html; the placeholder root stays a root once shown.
    EXPECT_TRUE(trail.ends_with("/p49.html(490,500)" + std::string(46, ']') +
                                " /r.html(520,-)]]]] /x.html(510,520)[/q.html(500,510)]"))
        << trail;
    EXPECT_EQ(s.ClickTrail().size(), 54u); // the outside referrer, 52 pages, the placeholder
}

TEST(SessionLists, SearchReferralsAreGivenUpWhole) {
    SessionFixture f;
    f.Feed({.url = "/a.html"});
    ClickPathSession& s = f.Session();
    EXPECT_TRUE(s.TakeSearchReferrals().empty()); // none made: nothing to give
    SearchReferral r;
    r.phrase = "red+shoes";
    s.AddSearchReferral(r);
    s.AddSearchReferral(r);
    const std::vector<SearchReferral> taken = s.TakeSearchReferrals();
    ASSERT_EQ(taken.size(), 2u);
    EXPECT_EQ(taken[1].phrase, "red+shoes");
    EXPECT_TRUE(s.SearchReferrals().empty());
}

// Sessions share the pass's room for their referrals: added in turn, each keeps its own in order;
// one that lets go leaves the others' intact, and the room is used again once all did.
TEST(SessionLists, SearchReferralsOfSessionsAddedInTurnKeepTheirOrder) {
    SessionFixture f;
    ClickPathSession a(f.ctx, nullptr, 1), b(f.ctx, nullptr, 2);
    static const std::vector<std::string> texts = [] {
        std::vector<std::string> t;
        for (int i = 0; i < 40; ++i)
            t.push_back("phrase " + std::to_string(i));
        return t;
    }();
    const auto phrases = [](const ClickPathSession& s) {
        std::vector<std::string> out;
        for (const SearchReferral& r : s.SearchReferrals())
            out.emplace_back(r.phrase);
        return out;
    };
    std::vector<std::string> expectedA, expectedB;
    const std::string turns = "aabababbbaaaabbbbbbbaaaaaaaaabbabababab"; // runs of each length
    for (std::size_t i = 0; i < turns.size(); ++i) {
        SearchReferral r;
        r.phrase = texts[i];
        r.numbers[1] = static_cast<std::int32_t>(i);
        (turns[i] == 'a' ? a : b).AddSearchReferral(r);
        (turns[i] == 'a' ? expectedA : expectedB).push_back(texts[i]);
    }
    EXPECT_EQ(phrases(a), expectedA);
    EXPECT_EQ(phrases(b), expectedB);
    a.DropSearchReferrals();
    EXPECT_TRUE(a.SearchReferrals().empty());
    EXPECT_EQ(phrases(b), expectedB);
    b.DropSearchReferrals();
    SearchReferral again;
    again.phrase = texts[0];
    a.AddSearchReferral(again);
    EXPECT_EQ(phrases(a), std::vector<std::string>{texts[0]});
}

TEST(ClickTrail, MissingTextsStopTheTrailWithAMessage) {
    struct Case {
        const char* name;
        std::string referrer;
        bool clearPages;
        const char* message;
    } cases[] = {
        {"page", Ext("/list"), true, "Exception1, couldn't find page no 0"},
        {"outside referrer", Ext("/list"), false, "Exception-2, couldn't find referer no 0"},
        {"internal referrer", Own("/a.html"), false, "Exception-3, couldn't find referer no. 1"},
    };
    for (const Case& c : cases) {
        ScriptedMessages messages;
        SessionFixture f;
        f.Feed({.url = "/b.html", .referrer = c.referrer});
        // The caches of another pass: the session's ids are unknown there.
        if (c.clearPages) f.caches.pages.Clear();
        f.caches.refererPages.Clear();
        if (!c.clearPages && c.referrer != Ext("/list")) {
            f.caches.pages.Clear();
            f.caches.pages.Insert("/b.html", 0);
        }
        ClickPathSession& s = f.Session();
        EXPECT_FALSE(s.BuildClickTrail()) << c.name;
        EXPECT_TRUE(messages.Saw(c.message)) << c.name;
        EXPECT_TRUE(s.BuildClickTrail()) << "not built again: " << c.name;
        EXPECT_EQ(messages.shown().size(), 1u) << c.name;
    }
}

TEST(ClickTrail, AQuietBuildBuildsWhatTheBuildBuildsOrLeavesTheSessionAsItWas) {
    // What a quiet build must leave: numbering a text, a message, the pass's shared state.
    struct Case {
        const char* name;
        std::vector<TrailHit> hits;
        bool clearReferrers; // the session's referrer texts are unknown: a message
        bool unclassified;
        bool quiet; // built quietly
    } cases[] = {
        {"no referrers", {{0, "/a.html", "-"}, {10, "/b.html", "-"}}, false, false, true},
        {"clicks from shown pages",
         {{0, "/a.html", Ext("/list")}, {10, "/b.html", Own("/a.html")}, {30, "/a.html", Own("/b.html")}},
         false,
         false,
         true},
        {"a referring page never shown is numbered",
         {{0, "/b.html", Own("/a.html")}, {20, "/a.html", Own("/start.html")}},
         false,
         false,
         false},
        {"a missing referrer text is told", {{0, "/b.html", Ext("/list")}}, true, false, false},
        {"a session not classified yet", {{0, "/a.html", "-"}}, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string trails[2];
        std::vector<std::string> texts[2], shown[2];
        for (const bool quietFirst : {false, true}) {
            ScriptedMessages messages;
            SessionFixture f;
            for (const TrailHit& h : c.hits)
                f.Feed({.second = h.second, .url = h.url, .referrer = h.referrer});
            ClickPathSession& s = f.Session();
            s.ConsolidatePageHits();
            if (!c.unclassified) s.ClassifySpider();
            s.spiderClassified = !c.unclassified;
            if (c.clearReferrers) f.caches.refererPages.Clear();
            if (quietFirst) {
                const std::size_t numbered = f.caches.pages.Size();
                std::vector<std::int32_t> memo;
                EXPECT_EQ(s.BuildClickTrailQuietly(memo), c.quiet);
                if (!c.quiet) {
                    EXPECT_FALSE(s.clickTrailBuilt);
                    EXPECT_TRUE(s.ClickTrail().empty());
                    EXPECT_EQ(f.caches.pages.Size(), numbered);
                    EXPECT_TRUE(messages.shown().empty());
                    EXPECT_EQ(s.spiderClassified, !c.unclassified);
                }
            }
            s.BuildClickTrail(); // builds what is left, as the run's thread does
            const int k = quietFirst ? 1 : 0;
            trails[k] = Describe(f, s.ClickTrail());
            for (const NumberedText& t : f.caches.pages.EntriesBetween(-1))
                texts[k].push_back(std::to_string(t.number) + " " + std::string(t.text));
            for (const auto& m : messages.shown())
                shown[k].push_back(m.text);
        }
        EXPECT_EQ(trails[1], trails[0]);
        EXPECT_EQ(texts[1], texts[0]);
        EXPECT_EQ(shown[1], shown[0]);
        EXPECT_EQ(shown[0].size(), c.clearReferrers ? 1u : 0u);
    }
}

// The page reports free each trail once its stays are added and the click path store builds
// it again: it must come back as it was, with what adding the stays changed in it (a page
// whose stay is 0 seconds loses its end, the last page lasts until the tracking image), and
// without numbering a text or showing a message.
TEST(ClickTrail, ATrailReleasedWithItsStaysIsBuiltAgainAsItWas) {
    struct Case {
        const char* name;
        std::vector<TrailHit> hits;
        int trackingSecond; // -1 none
    } cases[] = {
        {"no referrers", {{0, "/a.html", "-"}, {10, "/b.html", "-"}, {10, "/c.html", "-"}}, 40},
        {"clicks, one back",
         {{0, "/a.html", Ext("/list")},
          {10, "/b.html", Own("/a.html")},
          {30, "/a.html", Own("/b.html")},
          {45, "/c.html", Own("/a.html")}},
         -1},
        {"a referring page numbered by the first building",
         {{0, "/b.html", Own("/a.html")}, {20, "/a.html", Own("/start.html")}},
         60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedMessages messages;
        SessionFixture f;
        for (const TrailHit& h : c.hits)
            f.Feed({.second = h.second, .url = h.url, .referrer = h.referrer});
        ClickPathSession& s = f.Session();
        if (c.trackingSecond >= 0) s.lastTrackingTime = f.baseTime + c.trackingSecond;
        EXPECT_FALSE(s.ReleaseTrailWithStays(1)) << "not before its stays are added";
        PageDurationTable table;
        s.AddPageDurations(table);
        const std::string walked = Describe(f, s.ClickTrail());
        const std::size_t nodes = s.ClickTrail().size();
        const bool unqueried = s.unqueriedChildPage;
        const std::size_t numbered = f.caches.pages.Size();

        ASSERT_TRUE(s.ReleaseTrailWithStays(static_cast<std::uint32_t>(nodes)));
        EXPECT_TRUE(s.ClickTrail().empty());
        EXPECT_EQ(s.ReleasedTrailRows(), static_cast<std::int64_t>(nodes));
        s.unqueriedChildPage = false;

        std::vector<std::int32_t> memo;
        ASSERT_TRUE(s.RebuildReleasedTrail(memo));
        EXPECT_EQ(Describe(f, s.ClickTrail()), walked);
        EXPECT_EQ(s.unqueriedChildPage, unqueried);
        EXPECT_EQ(s.ReleasedTrailRows(), -1);
        EXPECT_TRUE(s.clickTrailBuilt);
        EXPECT_EQ(f.caches.pages.Size(), numbered);
        EXPECT_TRUE(messages.shown().empty());
        EXPECT_TRUE(s.RebuildReleasedTrail(memo)) << "nothing left to build";
        EXPECT_EQ(Describe(f, s.ClickTrail()), walked);
    }
}

TEST(ClickTrail, ATrailThatShowedAMessageIsKept) {
    ScriptedMessages messages;
    SessionFixture f;
    f.Feed({{.second = 0, .url = "/a.html"}, {.second = 10, .url = "/b.html", .referrer = Ext("/list")}});
    f.caches.refererPages.Clear(); // the second page's referrer is unknown: the building tells it
    ClickPathSession& s = f.Session();
    PageDurationTable table;
    s.AddPageDurations(table);
    ASSERT_EQ(messages.shown().size(), 1u);
    const std::size_t nodes = s.ClickTrail().size();
    ASSERT_EQ(nodes, 1u); // the trail up to the page it could not place
    EXPECT_FALSE(s.ReleaseTrailWithStays(static_cast<std::uint32_t>(nodes)));
    EXPECT_EQ(s.ClickTrail().size(), nodes);
    EXPECT_EQ(s.ReleasedTrailRows(), -1);
}

TEST(SessionTrailHolder, AReleasedTrailKeepsItsCountUntilItIsMadeAgain) {
    SessionTrailHolder holder;
    EXPECT_TRUE(holder.empty());
    EXPECT_EQ(holder.CountedRows(), -1);
    TrailNode node;
    node.pageId = 7;
    holder.AddRoot(node);
    holder.AddRoot(node);
    EXPECT_EQ(holder.size(), 2u);
    EXPECT_EQ(holder.CountedRows(), -1);
    holder.ReleaseCounted(0x7FFFFFFFu);
    EXPECT_TRUE(holder.empty());
    EXPECT_EQ(holder.size(), 0u);
    EXPECT_EQ(holder.FirstRoot(), -1);
    EXPECT_EQ(holder.CountedRows(), 0x7FFFFFFF);
    EXPECT_TRUE(holder.View().empty());
    holder.AddRoot(node); // made afresh: the count goes
    EXPECT_EQ(holder.size(), 1u);
    EXPECT_EQ(holder[holder.FirstRoot()].pageId, 7);
    EXPECT_EQ(holder.CountedRows(), -1);
    holder.ReleaseCounted(3);
    holder.Release();
    EXPECT_EQ(holder.CountedRows(), -1);
} // the sanitizer checks that every trail is freed once

TEST(PageDurations, StaysOfTwoSecondsOrMore) {
    struct Case {
        const char* name;
        std::vector<TrailHit> hits;
        std::map<std::string, std::pair<long, long>> stays; // page -> (seconds, visits)
    } cases[] = {
        {"one second is no stay",
         {{0, "/a.html", "-"}, {1, "/b.html", "-"}, {3, "/c.html", "-"}},
         {{"/b.html", {2, 1}}}},
        {"back and forth",
         {{0, "/a.html", Ext("/list")},
          {10, "/b.html", Own("/a.html")},
          {30, "/a.html", Own("/b.html")},
          {45, "/c.html", Own("/a.html")}},
         {{"/a.html", {25, 2}}, {"/b.html", {20, 1}}}},
    };
    for (const Case& c : cases) {
        SessionFixture f;
        for (const TrailHit& h : c.hits)
            f.Feed({.second = h.second, .url = h.url, .referrer = h.referrer});
        ClickPathSession& s = f.Session();
        PageDurationTable table;
        s.AddPageDurations(table);
        std::map<std::string, std::pair<long, long>> stays;
        for (const auto& [page, e] : table)
            stays[f.PageText(page)] = {e.totalSeconds, e.count};
        EXPECT_EQ(stays, c.stays) << c.name;
        s.AddPageDurations(table);
        EXPECT_EQ(table.size(), c.stays.size()) << "added once: " << c.name;
    }
}

TEST(PageDurations, LastPageLastsUntilTheTrackingImage) {
    SessionFixture f;
    f.Feed({{.second = 0, .url = "/a.html"}, {.second = 10, .url = "/b.html"}});
    f.Session().lastTrackingTime = f.baseTime + 40;
    PageDurationTable table;
    f.Session().AddPageDurations(table);
    ASSERT_EQ(table.size(), 2u);
    EXPECT_EQ(table.at(f.caches.pages.Find("/b.html")).totalSeconds, 30);
}

TEST(PageSpan, FirstToLastPage) {
    struct Case {
        std::vector<int> seconds;
        int span;
    } cases[] = {{{0, 15, 40}, 40}, {{5}, -1}, {{}, -1}};
    for (const Case& c : cases) {
        SessionFixture f;
        for (std::size_t i = 0; i < c.seconds.size(); ++i)
            f.Feed({.second = c.seconds[i], .url = "/p" + std::to_string(i) + ".html"});
        EXPECT_EQ(f.Session().GetPageSpan(), c.span);
    }
}

// ---- landing entries -----------------------------------------------------------------------

TEST(LandingEntries, ResourcesRequestedFromThePaidLanding) {
    SessionFixture f;
    f.Feed({{.second = 0, .url = "/land.html?gclid=k1"},
            {.second = 2, .url = "/img/logo.png", .kind = 3, .referrer = Own("/land.html"), .key = false},
            {.second = 3, .url = "/img/logo.png", .kind = 3, .referrer = Own("/land.html"), .key = false},
            {.second = 4, .url = "/img/quarntim.gif", .kind = 3, .referrer = Own("/land.html"), .key = false},
            {.second = 5, .url = "/img/photo.jpg", .kind = 3, .referrer = Own("/land.html"), .key = false},
            {.second = 6,
             .url = "/img/lost.jpg",
             .status = "404",
             .kind = 3,
             .referrer = Own("/land.html"),
             .key = false}});
    LandingTable table;
    f.Session().AddPaidRecordLandings(table);
    ASSERT_EQ(table.size(), 1u);
    const LandingEntry& e = table.begin()->second;
    EXPECT_EQ(table.begin()->first, "/land.html");
    EXPECT_EQ(e.source, "Undetermined");
    EXPECT_EQ(e.requests, 2);
    EXPECT_EQ(e.resources, (std::vector<std::string>{"/img/logo.png", "/img/photo.jpg"}));
    EXPECT_EQ(e.time - f.baseTime, 5);
    EXPECT_EQ(e.clientAddress, "10.0.0.1");
}

TEST(LandingEntries, AResourceRequestedAgainLaterCountsAtItsFirstRequest) {
    SessionFixture f;
    std::vector<SessionHit> hits = {{.second = 0, .url = "/land.html?gclid=k1"}};
    const struct {
        int second;
        const char* url;
    } requests[] = {{2, "/img/c.png"}, {3, "/img/a.png"}, {4, "/img/c.png"},
                    {5, "/img/b.png"}, {6, "/img/a.png"}, {7, "/img/c.png"}};
    for (const auto& r : requests)
        hits.push_back(
            {.second = r.second, .url = r.url, .kind = 3, .referrer = Own("/land.html"), .key = false});
    f.Feed(hits);
    LandingTable table;
    f.Session().AddPaidRecordLandings(table);
    ASSERT_EQ(table.size(), 1u);
    const LandingEntry& e = table.begin()->second;
    EXPECT_EQ(e.requests, 3);
    EXPECT_EQ(e.resources, (std::vector<std::string>{"/img/c.png", "/img/a.png", "/img/b.png"}));
    EXPECT_EQ(e.time - f.baseTime, 5) << "the last resource's first request";
}

TEST(LandingEntries, OneEntryPerSourceItem) {
    SessionFixture f;
    f.Feed({{.second = 0, .url = "/land.html?gclid=k1"}, {.second = 100, .url = "/other.html?gclid=k2"}});
    LandingTable table;
    f.Session().AddPaidRecordLandings(table);
    ASSERT_EQ(table.size(), 2u);
    for (const auto& [page, e] : table) {
        EXPECT_EQ(e.requests, 0) << page;
        EXPECT_EQ(e.items, 2) << page;
    }
    EXPECT_EQ(table.find("/other.html")->second.time - f.baseTime, 100);
    LandingTable none;
    f.Session().AddPaidHitLandings(none);
    f.Session().AddMarkedReferrerLandings(none);
    EXPECT_TRUE(none.empty());
}

// ---- trail nodes --------------------------------------------------------------------------

TEST(TrailNode, ConstructionFlagsAndOwnership) {
    PAGE_TREE fresh;
    EXPECT_EQ(fresh.queryId, -1);
    EXPECT_EQ(fresh.code, 0);
    EXPECT_EQ(fresh.childCount, 0);
    EXPECT_TRUE(fresh.children.empty());

    PAGE_TREE flags;
    flags.SetFlagsFromExt(5);
    EXPECT_TRUE(flags.fromReferrer && flags.headMethod);
    EXPECT_FALSE(flags.cached || flags.postMethod);
    EXPECT_EQ(flags.ExtFlags(), 5);

    const std::int32_t live = PAGE_TREE2::LiveCount();
    {
        auto* root = new PAGE_TREE2;
        auto* child = new PAGE_TREE2;
        child->trailChildren.push_back(new PAGE_TREE2);
        root->trailChildren.push_back(child);
        PAGE_TREE2 sharedNode;
        sharedNode.shared = 1;
        root->trailChildren.push_back(&sharedNode);
        root->visitCount = 3;
        root->timedCount = 0;
        root->totalTime = 99;
        PAGE_TREE2* copy = PAGE_TREE2::CopyFrom(*root);
        EXPECT_EQ(copy->totalTime, 0) << "no timed visit, no time";
        EXPECT_EQ(copy->trailChildren.size(), 2u);
        EXPECT_EQ(copy->trailChildren[1]->shared, 0) << "copies are owned";
        EXPECT_EQ(PAGE_TREE2::LiveCount(), live + 8);
        delete copy;
        delete root; // the shared child stays
        EXPECT_EQ(PAGE_TREE2::LiveCount(), live + 1);
    }
    EXPECT_EQ(PAGE_TREE2::LiveCount(), live);

    auto root = std::make_unique<PAGE_TREE>();
    root->AddChild(std::make_unique<PAGE_TREE>())->AddChild(std::make_unique<PAGE_TREE>());
    EXPECT_EQ(root->childCount, 1);
    root.reset(); // the sanitizer checks that every node is freed once
}

} // namespace
} // namespace quarn::test

namespace quarn::test {
namespace {

// Damaged log lines reach the session as they come: any texts, in any order.
TEST(SessionSafety, ArbitraryHitTextsAreAnalysedWithoutHarm) {
    std::uint32_t seed = 12345;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
    const std::string fragments[] = {"http://",
                                     "www.",
                                     "shop.example",
                                     "/",
                                     "?",
                                     "&",
                                     "=",
                                     "%",
                                     "%2",
                                     "%25",
                                     "gclid=",
                                     "/aclk?",
                                     "&q=",
                                     ".google.",
                                     "&url=",
                                     "https://",
                                     "kw=",
                                     "dartsearch",
                                     ";_ylt=",
                                     "-",
                                     "",
                                     "images.google",
                                     "googleads.g.doubleclick.net/pagead/ads?",
                                     "\xff",
                                     " "};
    auto text = [&](int parts) {
        std::string t;
        for (int i = next() % parts; i >= 0; --i)
            t += fragments[next() % std::size(fragments)];
        if (next() % 7 == 0) t += std::string(next() % 700, 'x');
        return t;
    };
    SessionFixture f;
    f.ctx.settings.subDomain = true;
    f.ctx.settings.virtualHosts = {{"shop.example", "/"}, {"a", "/root"}};
    f.ctx.settings.internalSearch = {"/", "=", "&", "%", 1};
    f.ctx.settings.otherSources.rows = {{"Yahoo & Bing", "Substring", "="}, {"Facebook", "S", ""}};
    f.ctx.settings.markedReferrers = {"www."};
    f.ctx.settings.paidTag = {"=", 1, 2, false, true};
    f.ctx.settings.unicode = true;
    const char* statuses[] = {"200", "206", "301", "304", "404", "", "x", "99999999999999999999", "-5"};
    for (int session = 0; session < 40; ++session) {
        ClickPathSession& s = f.NextSession();
        for (int i = 0; i < 50; ++i) {
            SessionHit h{.second = static_cast<int>(next() % 5000),
                         .url = text(6),
                         .status = statuses[next() % std::size(statuses)],
                         .kind = static_cast<int>(next() % 4),
                         .referrer = text(8),
                         .key = next() % 2 == 0,
                         .agent = text(4),
                         .user = text(2),
                         .address = text(2),
                         .head = next() % 5 == 0};
            f.Feed(h);
        }
        s.IsRobotByBehaviour();
        s.ConsolidatePaidClickRecords();
        s.ConsolidateMarkedReferrerHits();
        s.MatchPaidClickRecords("e");
        PageDurationTable durations;
        s.AddPageDurations(durations);
        LandingTable landings;
        s.AddPaidRecordLandings(landings);
        s.AddPaidHitLandings(landings);
        s.AddMarkedReferrerLandings(landings);
        EXPECT_GE(s.GetNetHitCount(), 0);
        for (const auto& [page, e] : durations)
            EXPECT_GE(e.totalSeconds, 2);
        EXPECT_LE(f.Reader().Hit().url.size(), 254u);
    }
}

} // namespace
} // namespace quarn::test
