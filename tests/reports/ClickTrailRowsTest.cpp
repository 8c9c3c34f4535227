#include <gtest/gtest.h>

#include <fstream>

#include "ReportFixture.h"
#include "ScriptedMessages.h"
#include "TempDir.h"
#include "goals/GlobalFilter.h"
#include "platform/Bytes.h"
#include "reports/GlobalReports.h"
#include "visitors/CookieManager.h"

namespace quarn {
namespace {

struct Detail {
    std::int32_t session, subId, parent, url, timeIn;
    std::int16_t ext;
    bool operator==(const Detail&) const = default;
};

TrailNode Node(std::int32_t page, std::int32_t time) {
    TrailNode n;
    n.pageId = page;
    n.timeIn = time;
    n.code = 200;
    return n;
}

class ClickTrailRows : public ::testing::Test {
  protected:
    // One click-path pass over the sessions added by build; the detail rows as stored.
    template <class Build>
    std::vector<Detail> Run(Build build, std::int32_t base = -1, CookieManager* cookies = nullptr,
                            int threads = 0) {
        test::ReportPass pass(day_);
        build(pass);
        auto setup = test::SetupFor(Store(), pass, base);
        setup.clickPathOption = true;
        setup.cookies = cookies;
        setup.reportThreads = threads;
        {
            GlobalReports run(setup);
            EXPECT_TRUE(run.OpenStores());
            run.SetEntryTable(&pass.Root());
            run.GenerateClickPath();
            outbounds_ = run.PageOutbounds().ToMap();
        }
        const auto cps = ClickPathStoreFor(Store());
        DBInterface db;
        EXPECT_EQ(db.openDatabase(cps), 0);
        DBResultSet rows(40);
        db.select(cps, kClickPathDetailTable, 40, rows);
        std::vector<Detail> out;
        for (bool ok = rows.moveFirst(); ok; ok = rows.moveNext()) {
            const unsigned char* p = rows.getCurrentRecord();
            out.push_back({le::GetI32(p + 4), le::GetI32(p + 8), le::GetI32(p + 12), le::GetI32(p + 16),
                           le::GetI32(p + 20), le::GetI16(p + 28)});
        }
        return out;
    }
    std::vector<std::int32_t> Keys(std::int32_t page) const {
        std::vector<std::int32_t> k;
        auto it = outbounds_.find(page);
        if (it == outbounds_.end()) return k;
        for (const auto& [day, counts] : it->second)
            for (const auto& [key, n] : counts.keys)
                k.push_back(key);
        return k;
    }

    // The result store of the runs: in a folder of its own for each value of runFolder_.
    std::filesystem::path Store() const {
        std::filesystem::create_directories(dir_.path() / runFolder_);
        return dir_.path() / runFolder_ / "General.db";
    }

    test::ScriptedMessages messages_;
    test::TempDir dir_;
    std::string runFolder_;
    PageHistoryMap outbounds_;
    const std::int32_t day_ = test::Noon(2026, 5, 4);
};

TEST_F(ClickTrailRows, ATreeIsWrittenDepthFirstWithItsParentsAndNextSteps) {
    const auto rows = Run([&](test::ReportPass& pass) {
        ClickPathSession& s = pass.Add({});
        const SessionTrail::Place root = s.clickTrail.AddRoot(Node(10, day_));
        s.clickTrail.AddChild(root, Node(11, day_ + 5));
        s.clickTrail.AddChild(root, Node(12, day_ + 9));
        pass.Add({.start = 100, .address = "10.0.0.2", .trail = {20}});
    });
    ASSERT_EQ(rows.size(), 4u);
    const std::int32_t expected[][3] = {{1, -1, 10}, {2, 1, 11}, {3, 1, 12}, {1, -1, 20}};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].subId, expected[i][0]) << i;
        EXPECT_EQ(rows[i].parent, expected[i][1]) << i;
        EXPECT_EQ(rows[i].url, expected[i][2]) << i;
        EXPECT_EQ(rows[i].ext, 0) << i;
    }
    EXPECT_EQ(rows[3].session, 1);
    EXPECT_EQ(Keys(10), (std::vector<std::int32_t>{11, 12}));
    EXPECT_EQ(Keys(11), (std::vector<std::int32_t>{12}));
    EXPECT_EQ(Keys(12), (std::vector<std::int32_t>{-1}));
    EXPECT_EQ(Keys(20), (std::vector<std::int32_t>{-1}));
}

TEST_F(ClickTrailRows, FlagsOfUnknownTimesCacheAndMethods) {
    const auto rows = Run([&](test::ReportPass& pass) {
        ClickPathSession& s = pass.Add({});
        s.clickTrail.AddRoot(Node(30, -1)); // unknown time: 2, no next step
        TrailNode cachedReferrer = Node(31, day_);
        cachedReferrer.fromReferrer = cachedReferrer.cached = 1; // 1 + 2
        s.clickTrail.AddRoot(cachedReferrer);
        TrailNode post = Node(32, day_ + 1);
        post.headMethod = post.postMethod = 1; // 4 + 8
        s.clickTrail.AddRoot(post);
    });
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].ext, 2);
    EXPECT_EQ(rows[1].ext, 3);
    EXPECT_EQ(rows[2].ext, 12);
    EXPECT_TRUE(Keys(30).empty());
    DBInterface db;
    const auto cps = ClickPathStoreFor(dir_ / "General.db");
    ASSERT_EQ(db.openDatabase(cps), 0);
    DBResultSet master(82);
    ASSERT_GE(db.select(cps, kClickPathMasterTable, 82, master), 0);
    ASSERT_TRUE(master.moveFirst());
    EXPECT_NE(le::GetU16(master.getCurrentRecord() + 38) & 16, 0); // the trail began from the cache
    EXPECT_EQ(le::GetI32(master.getCurrentRecord() + 32), day_);   // first known time of the trail
}

TEST_F(ClickTrailRows, ATrailDeeperThanFiveHundredLevelsStopsBelowThem) {
    const auto rows = Run([&](test::ReportPass& pass) {
        ClickPathSession& s = pass.Add({});
        SessionTrail::Place at = s.clickTrail.AddRoot(Node(1, day_));
        for (int depth = 1; depth < 600; ++depth)
            at = s.clickTrail.AddChild(at, Node(1 + depth, day_ + depth));
    });
    EXPECT_EQ(rows.size(), 500u);
    EXPECT_EQ(rows.back().parent, 499);
}

TEST_F(ClickTrailRows, ASpiderWithoutReferrerGetsItsPagesAsAFlatList) {
    const auto rows = Run([&](test::ReportPass& pass) {
        ClickPathSession& s = pass.Add({.spider = true, .trail = {99}});
        s.SetLandingReferrer("-");
        for (std::int32_t i = 0; i < 3; ++i) {
            SessionPageHit h;
            h.pageId = 40 + i;
            h.time = i == 1 ? -1 : day_ + i;
            h.status = 200;
            h.head = i == 2;
            s.pageHits.push_back(h);
        }
    });
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].url, 40);
    EXPECT_EQ(rows[1].parent, -1);
    EXPECT_EQ(rows[1].ext, 2);
    EXPECT_EQ(rows[2].ext, 4);
    EXPECT_TRUE(outbounds_.empty());
}

TEST_F(ClickTrailRows, AnOlderStoreKeepsItsShorterSessionRows) {
    const auto cps = ClickPathStoreFor(dir_ / "General.db");
    {
        DBInterface db;
        ASSERT_EQ(db.createDatabase(cps), 0);
        ASSERT_EQ(db.openDatabase(cps), 0);
        FieldList old{PrimaryKeyField()};
        const char* names[] = {"SESSION",
                               "USER_ID",
                               "COOKIE_NUM",
                               "REGUSER_NUM",
                               "IP",
                               "FIRST_FILE_POSITION",
                               "LAST_FILE_POSITION",
                               "FIRST_DATE"};
        for (const char* n : names)
            old.emplace_back(FT_NUMERIC, 4, n);
        for (const char* n : {"NB_PAGES", "IS_SPIDER", "ENGINE"})
            old.emplace_back(FT_NUMERIC_SHORT, 2, n);
        for (const char* n : {"KEYWORDS_PHRASE", "KEYWORDS_WORDSET", "LANDING_PAGE", "EXTREF_SHORT",
                              "EXTREF_SHORT2", "REVENUE_FROM_VARS_IN_URL", "NB_HITS"})
            old.emplace_back(FT_NUMERIC, 4, n);
        ASSERT_EQ(old.size(), 19u);
        ASSERT_EQ(db.createTable(cps, kClickPathMasterTable, old), 0);
        ASSERT_EQ(SaveLastSessionNo(cps, db, 41), 0);
    }
    Run([&](test::ReportPass& pass) {
        for (int i = 0; i < 3; ++i)
            pass.Add({.start = i, .address = "10.1.0." + std::to_string(i), .trail = {5}});
    });
    DBInterface db;
    ASSERT_EQ(db.openDatabase(cps), 0);
    FieldList fields;
    ASSERT_EQ(db.getFieldsFromTable(cps, kClickPathMasterTable, fields), 0);
    EXPECT_EQ(fields.size(), 19u);
    DBResultSet master(fields);
    ASSERT_GE(db.select(cps, kClickPathMasterTable, 70, master), 0);
    std::vector<std::int32_t> sessions;
    for (bool ok = master.moveFirst(); ok; ok = master.moveNext())
        sessions.push_back(master.getLong(1));
    EXPECT_EQ(sessions, (std::vector<std::int32_t>{42, 43, 44}));
    EXPECT_EQ(GetLastSessionNo(cps), 44);
}

// A visitor's other visits are looked up by cookie number once the store has numbered a cookie;
// the index then covers the visits of earlier passes too.
TEST_F(ClickTrailRows, TheStoreIsIndexedOnCookieNumbersOnceItHasNumberedACookie) {
    CookieManager cookies("shop.example", dir_.path(), "sid", 1, "");
    const auto index =
        DBInterface::indexFolderFor(ClickPathStoreFor(dir_ / "General.db")) / "CLPATH_MASTERi3";
    Run([&](test::ReportPass& pass) { pass.Add({.start = 0, .address = "10.1.0.1", .trail = {5}}); }, -1,
        &cookies);
    EXPECT_FALSE(std::filesystem::exists(index)); // no cookie yet
    Run([&](test::ReportPass& pass) { pass.Add({.start = 9, .cookie = "c1", .trail = {5}}); }, -1, &cookies);
    EXPECT_TRUE(std::filesystem::exists(index));
    DBInterface db;
    const auto cps = ClickPathStoreFor(dir_ / "General.db");
    ASSERT_EQ(db.openDatabase(cps), 0);
    DBResultSet visits(ClickPathMasterFields());
    const std::int32_t cookieNumber = cookies.NumberedCookies().Find("c1");
    EXPECT_EQ(db.selectFromIndex(cps, kClickPathMasterTable, visits, &cookieNumber, 3, true, nullptr, index),
              1);
}

// Visits read beside one another keep the order of one pass over them: a filtered-out visit
// numbers its cookie but gets no rows, a visit whose robot checks or trail are still to be made
// gets them in its turn, and the master rows follow the visits' order.
TEST_F(ClickTrailRows, FilteredAndUncheckedVisitsKeepTheOrderOfOnePass) {
    CookieManager cookies("shop.example", dir_.path(), "sid", 1, "");
    const GlobalFilterList filters{GlobalFilter{}};
    test::ReportPass pass(day_);
    // Each visit's filters are answered already: the second is filtered out.
    const auto add = [&pass](const test::FixtureSession& f, bool out) -> ClickPathSession& {
        ClickPathSession& s = pass.Add(f);
        s.filtersEvaluated = true;
        s.filterResult = out;
        return s;
    };
    add({.start = 0, .address = "10.1.0.1", .cookie = "c1", .trail = {5, 6}}, false);
    add({.start = 5, .address = "10.1.0.2", .cookie = "c2", .trail = {7}}, true);
    ClickPathSession& unchecked =
        add({.start = 9, .address = "10.1.0.3", .cookie = "c3", .trail = {8}}, false);
    unchecked.behaviourChecked = false;
    unchecked.clickTrailBuilt = false;
    add({.start = 12, .address = "10.1.0.4", .cookie = "c1", .trail = {9, 5, 6}}, false);
    auto setup = test::SetupFor(dir_ / "General.db", pass, -1);
    setup.clickPathOption = true;
    setup.cookies = &cookies;
    setup.filters = &filters;
    {
        GlobalReports run(setup);
        ASSERT_TRUE(run.OpenStores());
        run.SetEntryTable(&pass.Root());
        run.GenerateClickPath();
    }
    const TextDictionary& numbered = cookies.NumberedCookies();
    ASSERT_GE(numbered.Find("c1"), 0);
    EXPECT_EQ(numbered.Find("c2"), numbered.Find("c1") + 1)
        << "the filtered visit numbers its cookie in turn";
    EXPECT_EQ(numbered.Find("c3"), numbered.Find("c2") + 1);
    const auto cps = ClickPathStoreFor(dir_ / "General.db");
    DBInterface db;
    ASSERT_EQ(db.openDatabase(cps), 0);
    DBResultSet masters(ClickPathMasterFields());
    ASSERT_EQ(db.select(cps, kClickPathMasterTable, masters.getRecordSize(), masters), 0);
    std::vector<std::vector<std::int32_t>> rows; // PRIMARY_KEY, SESSION, COOKIE_NUM, IP
    for (bool ok = masters.moveFirst(); ok; ok = masters.moveNext()) {
        const unsigned char* p = masters.getCurrentRecord();
        rows.push_back({le::GetI32(p), le::GetI32(p + 4), le::GetI32(p + 12), le::GetI32(p + 20)});
    }
    const auto ip = [](int last) { return static_cast<std::int32_t>((10u << 24) | (1u << 16) | last); };
    const std::vector<std::vector<std::int32_t>> expected{{1, 0, numbered.Find("c1"), ip(1)},
                                                          {2, 2, numbered.Find("c3"), ip(3)},
                                                          {3, 3, numbered.Find("c1"), ip(4)}};
    EXPECT_EQ(rows, expected);
    DBResultSet details(40);
    ASSERT_EQ(db.select(cps, kClickPathDetailTable, 40, details), 0);
    std::vector<std::pair<std::int32_t, std::int32_t>> trail; // SESSION, URL_ID
    for (bool ok = details.moveFirst(); ok; ok = details.moveNext())
        trail.emplace_back(le::GetI32(details.getCurrentRecord() + 4),
                           le::GetI32(details.getCurrentRecord() + 16));
    EXPECT_EQ(trail, (std::vector<std::pair<std::int32_t, std::int32_t>>{
                         {0, 5}, {0, 6}, {2, 8}, {3, 9}, {3, 5}, {3, 6}}));
}

TEST_F(ClickTrailRows, ManyVisitsOfEverySizeComeOutInVisitOrderOnAnyNumberOfThreads) {
    // Visits without pages, short and long trails, spiders' flat lists and one trail deeper than
    // the rows go: their rows are written beside one another and stored as one thread stores them.
    const auto build = [&](test::ReportPass& pass) {
        for (int i = 0; i < 400; ++i) {
            test::FixtureSession f{.start = 7 * i,
                                   .address =
                                       "10.3." + std::to_string(i / 200) + "." + std::to_string(i % 200 + 1)};
            f.spider = i % 41 == 3;
            for (int p = 0; p < i % 11; ++p)
                f.trail.push_back(100 + (3 * i + p) % 60);
            ClickPathSession& s = pass.Add(f);
            if (f.spider) {
                s.SetLandingReferrer("-");
                for (int p = 0; p < i % 7; ++p) {
                    SessionPageHit h;
                    h.pageId = 200 + p;
                    h.time = day_ + 7 * i + p;
                    h.status = 200;
                    s.pageHits.push_back(h);
                }
            } else if (i % 5 == 0 && !f.trail.empty()) {
                s.clickTrail.AddChild(s.clickTrail.FirstRoot(), Node(300 + i % 13, day_ + 7 * i + 2));
            }
            if (i == 250) {
                SessionTrail::Place at = s.clickTrail.AddRoot(Node(1, day_ + 7 * i));
                for (int depth = 1; depth < 520; ++depth)
                    at = s.clickTrail.AddChild(at, Node(1 + depth % 50, day_ + 7 * i + depth));
            }
        }
    };
    const std::vector<Detail> one = Run(build, -1, nullptr, 1);
    const PageHistoryMap oneOutbounds = outbounds_;
    // Each page of a trail is left once, and once more for the child under a visit's first page
    // when other pages follow it; a flat list leaves none.
    std::size_t expected = 0, left = 0;
    for (int i = 0; i < 400; ++i) {
        const int pages = i % 11, child = i % 5 == 0 && pages > 0, deep = i == 250 ? 500 : 0;
        expected += i % 41 == 3 ? i % 7 : pages + child + deep;
        left += i % 41 == 3 ? 0 : pages + child * (1 + (pages > 1)) + deep;
    }
    ASSERT_EQ(one.size(), expected);
    std::size_t counted = 0;
    for (const auto& [page, days] : oneOutbounds)
        for (const auto& [day, counts] : days)
            counted += static_cast<std::size_t>(counts.count);
    EXPECT_EQ(counted, left);
    for (std::size_t r = 1; r < one.size(); ++r) {
        ASSERT_LE(one[r - 1].session, one[r].session) << "row " << r;
        if (one[r - 1].session == one[r].session) EXPECT_EQ(one[r].subId, one[r - 1].subId + 1);
    }
    for (const int threads : {2, 3, 4}) {
        SCOPED_TRACE(threads);
        runFolder_ = "threads" + std::to_string(threads);
        EXPECT_EQ(Run(build, -1, nullptr, threads), one);
        EXPECT_EQ(outbounds_, oneOutbounds);
    }
}

// A store that cannot take the rows fails the pass while the batch threads are still ahead of it,
// waiting for room: the pass ends with the failure, its threads end, and the store keeps what it held.
TEST_F(ClickTrailRows, AStoreThatCannotTakeTheRowsFailsThePassWhileItsThreadsWait) {
    const auto build = [&](test::ReportPass& pass) {
        for (int i = 0; i < 600; ++i)
            pass.Add({.start = 7 * i,
                      .address = "10.4." + std::to_string(i / 200) + "." + std::to_string(i % 200 + 1),
                      .trail = {100 + i % 7, 101, 102, 103, 104}});
    };
    Run(build, -1, nullptr, 1);
    const auto cps = ClickPathStoreFor(Store());
    const std::int32_t lastSession = GetLastSessionNo(cps);
    std::string bytes = test::ReadFileBytes(cps);
    const std::string def = std::string("\x01\x01") + kClickPathDetailTable + '\0';
    const std::size_t at = bytes.find(def);
    ASSERT_NE(at, std::string::npos);
    le::PutI32(bytes.data() + at + 56, 7); // the detail table's write position, off its page
    for (const int threads : {2, 4}) {
        SCOPED_TRACE(threads);
        { std::ofstream(cps, std::ios::binary | std::ios::trunc) << bytes; }
        test::ReportPass pass(day_);
        build(pass);
        auto setup = test::SetupFor(Store(), pass);
        setup.clickPathOption = true;
        setup.reportThreads = threads;
        {
            GlobalReports run(setup);
            ASSERT_TRUE(run.OpenStores());
            run.SetEntryTable(&pass.Root());
            EXPECT_THROW(run.GenerateClickPath(), QuarnError);
        }
        EXPECT_EQ(GetLastSessionNo(cps), lastSession);
        DBInterface db;
        ASSERT_EQ(db.openDatabase(cps), 0);
        DBResultSet master(ClickPathMasterFields());
        ASSERT_GE(db.select(cps, kClickPathMasterTable, 82, master), 0);
        EXPECT_EQ(master.getCount(), 600u);
    }
}

TEST_F(ClickTrailRows, RobotListsThatCannotBeReplacedAreToldAndTheTrailsAreStored) {
    const auto build = [&](test::ReportPass& pass) {
        pass.Add({.trail = {10, 11}});
        pass.Add({.start = 100, .address = "10.0.0.2", .trail = {20}});
    };
    struct Case {
        const char* name;
        const char* inTheWay; // a folder where this list goes
        int threads;
    };
    for (const Case c : {Case{"none", nullptr, 1}, Case{"the address list", "p_robots", 1},
                         Case{"the agent list", "p_robots2", 4}}) {
        SCOPED_TRACE(c.name);
        runFolder_ = c.name;
        const auto folder = ClickPathStoreFor(Store()).parent_path();
        if (c.inTheWay) std::filesystem::create_directories(folder / c.inTheWay / "kept");
        messages_.Clear();
        const auto rows = Run(build, -1, nullptr, c.threads);
        EXPECT_EQ(rows.size(), 3u);
        EXPECT_EQ(messages_.Saw("The robot lists p_robots and p_robots2 cannot both be written to " +
                                folder.string()),
                  c.inTheWay != nullptr);
        if (c.inTheWay) EXPECT_TRUE(std::filesystem::is_directory(folder / c.inTheWay / "kept"));
    }
}

} // namespace
} // namespace quarn
