// The average click trail of listed visits and the entry nodes picked per report.
#include <gtest/gtest.h>

#include "TempDir.h"
#include "VisitStoreFixture.h"
#include "clickpath/AverageClickTrail.h"

namespace quarn {
namespace {

using test::FixtureDetail;
using test::FixtureVisit;
using test::TempDir;
using test::VisitStoreContent;

constexpr std::int32_t kT = 100000000;

// Pages: 1 "/a", 2 "/b", 3 "/c", 4 "/"; referrer 1 a search with "blue shoes".
VisitStoreContent TrailStore(std::vector<FixtureDetail> details) {
    VisitStoreContent c;
    c.pages = {{1, "/a"}, {2, "/b"}, {3, "/c"}, {4, "/"}};
    c.refererPages = {{1, "http://www.search.example/?q=blue+shoes"}, {2, "http://other.example/"}};
    c.queries = {{1, "gclid=xyz"}};
    for (const auto& d : details)
        if (c.visits.empty() || c.visits.back().session != d.session)
            c.visits.push_back({.session = d.session, .ip = 1, .firstDate = kT, .pages = 1});
    c.details = std::move(details);
    return c;
}

std::string Dump(const std::vector<PAGE_TREE2*>& roots) {
    std::string out;
    std::vector<std::pair<const PAGE_TREE2*, int>> stack;
    for (auto it = roots.rbegin(); it != roots.rend(); ++it)
        stack.emplace_back(*it, 0);
    while (!stack.empty()) {
        auto [n, depth] = stack.back();
        stack.pop_back();
        out += std::string(static_cast<std::size_t>(depth), '.') + AverageTrailItemText(*n) + "\n";
        for (auto it = n->trailChildren.rbegin(); it != n->trailChildren.rend(); ++it)
            stack.emplace_back(*it, depth + 1);
    }
    return out;
}

TEST(AverageClickTrail, MergesVisitsPageByPage) {
    const std::int32_t live = PAGE_TREE2::LiveCount();
    {
        TempDir dir;
        const auto path = dir.path() / "clp.db";
        test::WriteVisitStore(path, TrailStore({
                                        {1, 1, -1, 1, kT, kT + 30},
                                        {1, 2, 1, 2, kT + 30, kT + 40},
                                        {2, 1, -1, 1, kT, -1},
                                        {2, 2, 1, 3, kT + 50, kT + 40}, // leaves before it came: untimed
                                        {2, 3, 1, 3, kT + 60, kT + 64},
                                        {3, 1, -1, 4, kT, kT + 3604},
                                    }));
        AverageClickTrail trail;
        ASSERT_TRUE(trail.Build(path, {1, 2, 3, 77}, {5, "", {}}));
        EXPECT_EQ(Dump(OrderTrailRoots(trail.Roots())), "/a (2 times, 30 sec)\n"
                                                        "./b (1 time, 10 sec)\n"
                                                        "./c (2 times, 4 sec)\n"
                                                        "/ {root page}  (1 time, 1h 00 min 04 sec)\n");
        EXPECT_GT(PAGE_TREE2::LiveCount(), live);
    }
    EXPECT_EQ(PAGE_TREE2::LiveCount(), live);
}

// A copied subtree keeps a page twice under one node, and a later visit's node on that page is
// absorbed by both, also where the node has so many children that they are found by page; the
// list's visits count in its order (not the store's), over more visits than are read at once.
TEST(AverageClickTrail, EveryNodeOnThePageAbsorbsAVisitsNode) {
    std::vector<std::string> names;
    for (int page = 10; page < 30; ++page)
        names.push_back("/p" + std::to_string(page));
    std::vector<FixtureDetail> details = {{1, 1, -1, 1, kT, -1}, {1, 2, 1, 2, kT, -1}};
    for (int page = 10; page < 30; ++page)
        details.push_back({1, page - 7, 2, page, kT, -1});
    details.push_back({1, 23, 2, 15, kT, kT + 6}); // /p15 twice under /b
    details.insert(details.end(), {{2, 1, -1, 1, kT, -1},
                                   {2, 2, 1, 2, kT, -1},
                                   {2, 3, 2, 15, kT, kT + 4},
                                   {2, 4, 2, 29, kT, -1},
                                   {3, 1, -1, 1, kT, -1},
                                   {3, 2, 1, 2, kT, -1},
                                   {3, 3, 2, 15, kT, -1},
                                   {3, 4, 3, 3, kT, -1}});
    std::vector<std::int32_t> visits = {1, 3, 2};
    for (std::int32_t v = 10; v < 4510; ++v) {
        details.push_back({v, 1, -1, 3, kT, kT + 2});
        visits.push_back(v);
    }
    VisitStoreContent content = TrailStore(details);
    for (std::size_t i = 0; i < names.size(); ++i)
        content.pages.push_back({static_cast<std::int32_t>(10 + i), names[i]});
    TempDir dir;
    const auto path = dir.path() / "clp.db";
    test::WriteVisitStore(path, content);

    AverageClickTrail trail;
    ASSERT_TRUE(trail.Build(path, visits, {5, "", {}}));
    EXPECT_EQ(trail.SessionsRead(), visits.size());
    // Visit 1 came first: its /b was copied with both of its /p15.
    std::string expected = "/c (4500 times, 2 sec)\n/a (3 times)\n./b (3 times)\n";
    for (int page = 10; page < 30; ++page) {
        if (page == 15)
            expected += "../p15 (3 times, 4 sec)\n.../c (1 time)\n";
        else if (page == 29)
            expected += "../p29 (2 times)\n";
        else
            expected += "../p" + std::to_string(page) + " (1 time)\n";
    }
    expected += "../p15 (3 times, 5 sec)\n.../c (1 time)\n";
    EXPECT_EQ(Dump(OrderTrailRoots(trail.Roots())), expected);
}

TEST(AverageClickTrail, ItemTextTimes) {
    struct Case {
        std::int32_t visits, total, timed;
        const char* text;
    };
    const Case cases[] = {
        {1, 0, 0, "/p (1 time)"},
        {3, 375, 3, "/p (3 times, 2 min 05 sec)"},
        {1, 59, 1, "/p (1 time, 59 sec)"},
        {1, 60, 1, "/p (1 time, 1 min 00 sec)"},
        {2, 7200, 2, "/p (2 times, 1h 00 min 00 sec)"},
        {2, -1, 2, "/p (2 times)"},
    };
    for (const Case& c : cases) {
        PAGE_TREE2 n;
        n.pageText = "/p";
        n.visitCount = c.visits;
        n.totalTime = c.total;
        n.timedCount = c.timed;
        EXPECT_EQ(AverageTrailItemText(n), c.text);
    }
    PAGE_TREE2 longPage;
    longPage.pageText = std::string(5000, 'x');
    EXPECT_LT(AverageTrailItemText(longPage).size(), 400u);
}

TEST(AverageClickTrail, DamagedStoresEndQuietly) {
    TempDir dir;
    const auto path = dir.path() / "clp.db";
    std::vector<FixtureDetail> chain;
    for (std::int32_t k = 1; k < 3000; ++k)
        chain.push_back({1, k, k == 1 ? -1 : k - 1, 1, kT, kT + 1});
    chain.push_back({1, 5000, 5001, 2, kT, kT}); // a cycle no root reaches
    chain.push_back({1, 5001, 5000, 2, kT, kT});
    test::WriteVisitStore(path, TrailStore(chain));
    AverageClickTrail trail;
    ASSERT_TRUE(trail.Build(path, {1}, {5, "", {}}));
    ASSERT_EQ(trail.Roots().size(), 1u);
    int depth = 0;
    for (const PAGE_TREE2* n = trail.Roots()[0]; n;
         n = n->trailChildren.empty() ? nullptr : n->trailChildren[0])
        ++depth;
    EXPECT_EQ(depth, kMaxAverageTrailDepth);
    EXPECT_FALSE(trail.Build(dir.path() / "missing.db", {1}, {}));
    EXPECT_FALSE(trail.Build(path, {1}, {}, [] { return true; }));
}

TEST(AverageClickTrail, EntryNodes) {
    VisitTables tables;
    tables.pages = {{1, "/a"}, {2, "/b"}, {3, "/landing"}};
    tables.refererPages = {{1, "http://www.search.example/?q=blue+shoes"},
                           {2, "http://www.search.example/?q=BLUE+SHOES"},
                           {3, "http://www.search.example/?q=x&esrc=s"},
                           {4, "http://shop.example/list"},
                           {5, "http://googleads.g.doubleclick.net/pagead/ads?x"},
                           {6, "http://nowhere.example/?q=blue+shoes"}};
    tables.queries = {{9, "gclid=abc"}};
    struct Case {
        const char* name;
        std::int32_t report;
        std::string key;
        std::int32_t referrer;  // the root's referrer page (0: a page root)
        std::int32_t rootQuery; // for a page root
        std::vector<std::string> picked;
    };
    const Case cases[] = {
        {"19 phrase joined by +", 19, "blue shoes", 1, -1, {"/b", "/landing"}},
        {"19 upper case", 19, "blue shoes", 2, -1, {"/b", "/landing"}},
        {"19 encrypted", 19, "encrypted by google", 3, -1, {"/b", "/landing"}},
        {"19 no engine", 19, "blue shoes", 6, -1, {}},
        {"18 words any order", 18, "shoes+blue", 1, -1, {"/b", "/landing"}},
        {"18 a word missing", 18, "red+shoes", 1, -1, {}},
        {"21 www. stripped", 21, "www.shop.example", 4, -1, {"/b", "/landing"}},
        {"39 ad host", 39, "zzz", 5, -1, {"/b", "/landing"}},
        {"39 tagged click", 39, "zzz", 0, 9, {"/a"}},
        {"16 page equal to the key", 16, "/landing", 1, -1, {"/landing"}},
        {"24 no engine", 24, "/landing", 6, -1, {}},
        {"other report, page root", 5, "", 0, -1, {"/a"}},
        {"other report, referrer root", 5, "", 4, -1, {"/b", "/landing"}},
    };
    for (const Case& c : cases) {
        PAGE_TREE2 root;
        root.pageId = c.referrer ? c.referrer : 1;
        root.fromReferrer = c.referrer != 0;
        root.queryId = c.rootQuery;
        auto* b = new PAGE_TREE2;
        b->pageId = 2;
        auto* landing = new PAGE_TREE2;
        landing->pageId = 3;
        auto* ref = new PAGE_TREE2;
        ref->pageId = 1;
        ref->fromReferrer = 1;
        root.trailChildren = {b, landing, ref};
        const EntryNodeRules rules{c.report, c.key, {"search.example"}};
        std::vector<std::string> picked;
        for (const PAGE_TREE2* n : SelectEntryNodes({&root}, rules, tables))
            picked.push_back(n->pageText);
        EXPECT_EQ(picked, c.picked) << c.name;
    }
}

} // namespace
} // namespace quarn
