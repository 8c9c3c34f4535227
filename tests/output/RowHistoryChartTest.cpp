#include "output/RowHistoryChart.h"

#include <gtest/gtest.h>

#include <ctime>

#include "TempDir.h"
#include "VisitStoreFixture.h"
#include "goals/ActionClasses.h"
#include "goals/ActionCombineActions.h"
#include "util/Calendar.h"

namespace quarn {
namespace {

std::int32_t At(int day, int hour) {
    std::tm date{};
    date.tm_year = 109;
    date.tm_mon = 2;
    date.tm_mday = day;
    date.tm_hour = hour;
    return DateToSeconds(date);
}

// A session of page 5 on a day of March 2009, with its page hits.
RowHistorySession Session(std::int32_t id, int day, std::uint16_t flags, std::int32_t pages, int pageHits) {
    RowHistorySession s;
    s.id = id;
    s.flags = flags;
    s.pages = pages;
    s.firstDate = At(day, 10);
    for (int h = 0; h < pageHits; ++h)
        s.hits.push_back({At(day, 10) + h * 60, h % 2 == 0 ? 5 : 6, {}});
    return s;
}

GlobalReportsDefinition Definition(std::vector<FieldReportsDefinition> columns) {
    GlobalReportsDefinition d;
    d.columns = std::move(columns);
    return d;
}

TEST(RowHistoryChart, SeriesOfTheColumnsAtMostTen) {
    const auto series = RowHistorySeriesOf(Definition({{2, "Page"},
                                                       {79, "Nb Hits"},
                                                       {0x2005, "Sale"},
                                                       {32, "Avg Pages"},
                                                       {100, "% returning visitors"},
                                                       {3, "x"}}));
    ASSERT_EQ(series.size(), 3u);
    EXPECT_EQ(series[0].kind, RowSeriesKind::Hits);
    EXPECT_EQ(series[1].kind, RowSeriesKind::AvgPages);
    EXPECT_EQ(series[2].kind, RowSeriesKind::Returning);
    std::vector<FieldReportsDefinition> many{{2, "Page"}};
    for (int i = 0; i < 12; ++i)
        many.push_back({81, "Visits " + std::to_string(i)});
    EXPECT_EQ(RowHistorySeriesOf(Definition(many)).size(), 10u);
    EXPECT_TRUE(RowHistorySeriesOf(Definition({{10, "File"}, {0, "Nb Pages"}})).empty());
}

TEST(RowHistoryChart, DayTableOfThePagesSessions) {
    const auto series = RowHistorySeriesOf(Definition({{2, "Page"},
                                                       {79, "Nb Hits"},
                                                       {32, "Avg Pages"},
                                                       {100, "% returning visitors"},
                                                       {135, "% cookies"}}));
    const RowHistoryKey key{2, 5, "/index.html"};
    RowHistoryDays days;
    // The 1st: four sessions, one returning and one with a cookie; the 2nd: none; the 3rd: one.
    AddRowHistorySession(days, series, key, Session(1, 1, 2, 4, 3));
    AddRowHistorySession(days, series, key, Session(2, 1, 0, 2, 1));
    RowHistorySession withCookie = Session(3, 1, 0, 3, 2);
    withCookie.cookie = 17;
    AddRowHistorySession(days, series, key, withCookie);
    AddRowHistorySession(days, series, key, Session(4, 1, 0, 1, 0)); // no hit: dated by its first date
    AddRowHistorySession(days, series, key, Session(5, 3, 0, 5, 4));
    RowHistorySession skipped = Session(6, 1, 2, 9, 9);
    skipped.address = -1;
    AddRowHistorySession(days, series, key, skipped);

    const DailyHistoryChart chart = MakeRowHistoryChart(days, series, "Pages:/index.html", 6);
    ASSERT_TRUE(chart.drawable) << chart.message;
    EXPECT_EQ(chart.startDay, 1);
    EXPECT_EQ(chart.xLabels, (std::vector<std::string>{"0", "1", "2"}));
    ASSERT_EQ(chart.datasets.size(), 4u);
    EXPECT_EQ(chart.datasets[0].label, "Nb Hits(including images): max=4, min =0"); // 2 + 1 + 1 page hits
    EXPECT_EQ(chart.datasets[1].label, "Avg Pages: max=5.00, min =0.00");
    EXPECT_EQ(chart.datasets[2].label, "% returning visitors: max=25.00, min =0.00"); // 1 of 4
    EXPECT_EQ(chart.datasets[3].label, "% cookies: max=25.00, min =0.00");
    EXPECT_EQ(chart.datasets[2].values, (std::vector<double>{100, 0, 0})); // the gap day is 0
    EXPECT_EQ(chart.dayClickPathIds[0], (std::vector<std::int32_t>{1, 3}));
    EXPECT_TRUE(chart.dayClickPathIds[1].empty());

    // Reports of files and referrers count their hits without the images note.
    EXPECT_EQ(MakeRowHistoryChart(days, series, "t", 7).datasets[0].label, "Nb Hits: max=4, min =0");
}

TEST(RowHistoryChart, OneDayGivesTheTwoPointsMessage) {
    const auto series = RowHistorySeriesOf(Definition({{2, "Page"}, {81, "Nb Visits"}}));
    RowHistoryDays days;
    AddRowHistorySession(days, series, {2, 5, ""}, Session(1, 4, 0, 1, 2));
    AddRowHistorySession(days, series, {2, 5, ""}, Session(2, 4, 0, 1, 2));
    const DailyHistoryChart chart = MakeRowHistoryChart(days, series, "t", 6);
    EXPECT_FALSE(chart.drawable);
    EXPECT_EQ(chart.message, "Sorry, you need at least two points to draw a graph.");
    EXPECT_FALSE(MakeRowHistoryChart({}, series, "t", 6).drawable);
}

TEST(RowHistoryChart, ReferrerRowsCountTheirReferrersHits) {
    const auto series = RowHistorySeriesOf(Definition({{4, "Referrer"}, {79, "Nb Hits"}}));
    RowHistorySession s = Session(1, 1, 0, 1, 0);
    s.hits = {{At(1, 9), 5, "example.com"}, {At(1, 9) + 5, 5, "www.example.com"}, {At(2, 9), 5, "other.org"}};
    RowHistoryDays days;
    AddRowHistorySession(days, series, {4, -1, "www.example.com"}, s);
    const DailyHistoryChart chart = MakeRowHistoryChart(days, series, "t", 9);
    ASSERT_TRUE(chart.drawable);
    EXPECT_EQ(chart.datasets[0].label, "Nb Hits(including images): max=2, min =0");
}

// The hits series of one session per key kind: phrases and word sets count the session with
// its flag word's 4-bit number, countries its hits and pages, files its files of the key.
TEST(RowHistoryChart, SessionKeysCountTheirSessionsOnTheFirstHit) {
    struct Case {
        RowHistoryKey key;
        double hits, pages; // the first day's values
    };
    RowHistorySession s = Session(1, 1, 2 << 5, 4, 3); // 4-bit number 2
    s.phrase = 12;
    s.wordSet = 30;
    s.country = "FRANCE";
    s.hitCount = 9;
    s.files = {"/a.pdf", "/b.zip", "/a.pdf"};
    RowHistorySession other = Session(2, 2, 0, 1, 1); // a second day, matching nothing
    const Case cases[] = {
        {{66, -1, "shoes", 12}, 3, 3},        // phrase 12: 2 + 1 for each hit-type series
        {{66, -1, "boots", 13}, 0, 0},        // another phrase
        {{66, -1, "shoes", -1}, 0, 0},        // a phrase the store does not hold
        {{3, -1, "red shoes", -1, 30}, 3, 3}, // word set 30
        {{85, -1, "FRANCE"}, 9, 4},           // NB_HITS and NB_PAGES
        {{85, -1, "SPAIN"}, 0, 0},            // another country
        {{10, -1, "/a.pdf"}, 2, 0},           // two of the files; no pages series for files
    };
    for (const Case& c : cases) {
        const auto series =
            RowHistorySeriesOf(Definition({{c.key.firstColumn, "Key"}, {79, "Nb Hits"}, {0, "Nb Pages"}}));
        RowHistoryDays days;
        AddRowHistorySession(days, series, c.key, s);
        AddRowHistorySession(days, series, c.key, other);
        ASSERT_EQ(days.size(), 2u);
        const std::vector<RowDayEntry>& first = days.begin()->second;
        EXPECT_EQ(first[0].count, c.hits) << c.key.text;
        if (c.key.firstColumn == 10) {
            EXPECT_EQ(series.size(), 1u);
        } else {
            EXPECT_EQ(first[1].count, c.pages) << c.key.text;
        }
        EXPECT_EQ(days.rbegin()->second[0].count, 0) << c.key.text;
    }

    // Report 39 also counts the display network's hits of a referrer row.
    RowHistorySession paid = Session(3, 1, 0, 1, 0);
    paid.hits = {{At(1, 9), 5, "googleads.g.doubleclick.net"}, {At(1, 9) + 5, 5, "www.example.com"}};
    const auto series = RowHistorySeriesOf(Definition({{4, "Referrer"}, {79, "Nb Hits"}}));
    for (const std::int32_t report : {21, 39}) {
        RowHistoryDays days;
        AddRowHistorySession(days, series, {4, -1, "www.example.com", -1, -1, report}, paid);
        EXPECT_EQ(days.begin()->second[0].count, report == 39 ? 2 : 1);
    }
}

ActionDef Goal(std::int32_t id, std::shared_ptr<Action> evaluator, bool percent) {
    ActionDef goal;
    goal.id = id;
    goal.evaluator = std::move(evaluator);
    goal.b_percent = percent;
    return goal;
}

// Goal columns: the share of a day's sessions that converted (or their number), each session
// counted once, whether its page hit, its cookie, its page count or a combined goal decides.
TEST(RowHistoryChart, GoalColumnsCountConvertedSessions) {
    GoalState goals;
    goals.goals.push_back(Goal(1, std::make_shared<ActionVisitPage>("/order.html", 1), true));
    goals.goals.push_back(Goal(2, std::make_shared<ActionAcceptCookies>(2), false));
    goals.goals.push_back(Goal(3, std::make_shared<ActionVisitXNbPages>(">", 11, 2, 3), true));
    auto combined = std::make_shared<ActionCombineActions>(4);
    combined->SetOperator("AND");
    combined->AddChild(ActionVisitPage("/order.html", 40));
    combined->AddChild(ActionAcceptCookies(41));
    goals.goals.push_back(Goal(4, combined, true));
    goals.goals.push_back(Goal(5, std::make_shared<ActionBookmark>(5), true)); // not checkable here
    const auto series = RowHistorySeriesOf(Definition({{2, "Page"},
                                                       {0x2001, "Order"},
                                                       {0x6002, "Cookie"},
                                                       {0x2003, "Pages"},
                                                       {0x2004, "Both"},
                                                       {0x2005, "Bookmark"},
                                                       {81, "Nb Visits"}}),
                                           &goals);
    ASSERT_EQ(series.size(), 5u);
    EXPECT_TRUE(series[1].followed);
    const RowHistoryKey key{2, 5, "/index.html"};

    // Day 1: four sessions; the first orders twice and has a cookie and three pages, the second
    // has a cookie only. Day 3: one session that orders.
    auto withPages = [](RowHistorySession s, std::vector<std::string> names) {
        for (std::size_t h = 0; h < s.hits.size() && h < names.size(); ++h)
            s.hits[h].page = names[h];
        return s;
    };
    std::vector<RowHistorySession> sessions = {
        withPages(Session(1, 1, 0, 3, 3), {"/index.html", "/order.html", "/order.html"}),
        withPages(Session(2, 1, 0, 1, 1), {"/index.html"}),
        withPages(Session(3, 1, 0, 1, 1), {"/index.html"}),
        withPages(Session(4, 1, 0, 2, 2), {"/index.html", "/about.html"}),
        withPages(Session(5, 3, 0, 1, 1), {"/order.html"}),
    };
    sessions[0].cookie = 7;
    sessions[1].cookie = 8;
    RowGoalChecks checks;
    RowHistoryDays days;
    for (const RowHistorySession& s : sessions)
        AddRowHistorySession(days, series, key, s, &checks);
    const DailyHistoryChart chart = MakeRowHistoryChart(days, series, "t", 16);
    ASSERT_TRUE(chart.drawable) << chart.message;
    EXPECT_EQ(chart.datasets[0].label, "Order: max=100.00, min =0.00"); // 1 of 4, then 1 of 1
    EXPECT_EQ(chart.datasets[1].label, "Cookie: max=2.00, min =0.00");  // no percentage: 2 sessions
    EXPECT_EQ(chart.datasets[2].label, "Pages: max=25.00, min =0.00");  // 3 pages > 2: 1 of 4
    EXPECT_EQ(chart.datasets[3].label, "Both: max=25.00, min =0.00");   // order and cookie: session 1
    EXPECT_EQ(chart.datasets[0].values, (std::vector<double>{25, 0, 100}));
    EXPECT_EQ(chart.dayClickPathIds[0], (std::vector<std::int32_t>{1, 1, 2, 1, 1}));
}

// The sessions as the store keeps them: their hits' pages and POST flags, and the names of
// their files from TABLE_FILES_LIST.
TEST(RowHistoryChart, StoredSessionsWithTheirPagesAndFiles) {
    test::TempDir dir;
    const auto path = dir.path() / "clp.db";
    test::VisitStoreContent store;
    store.pages = {{1, "/index.htm"}, {2, "/order.htm"}, {3, "/a.pdf"}, {4, "/b.zip"}};
    const std::int32_t t = At(5, 10);
    store.visits = {
        {.session = 5,
         .cookie = 2,
         .user = 3,
         .ip = 0x01020304,
         .firstFile = 1,
         .lastFile = 3,
         .firstDate = t,
         .pages = 2,
         .hits = 4},
        {.session = 7, .ip = 0x05060708, .firstDate = t, .pages = 1},
    };
    store.details = {{5, 1, -1, 1, t, t + 20}, {5, 2, 1, 2, t + 20, t + 40, 0x8}, {7, 1, -1, 1, t, t + 5}};
    store.fileRecords = {{{t + 1, 4}, {t + 2, 3}}, {{t + 3, 3}}};
    test::WriteVisitStore(path, store);
    const auto sessions = ReadRowHistorySessions(
        path, {5, -1, 9, 7}, {}, [](std::uint32_t address, std::uint16_t) { return std::to_string(address); },
        true);
    ASSERT_TRUE(sessions);
    ASSERT_EQ(sessions->size(), 2u); // -1 and 9 (no record) passed over
    const RowHistorySession& s = sessions->front();
    EXPECT_EQ(s.user, 3);
    EXPECT_EQ(s.pages, 2); // a 2-byte field of the store
    EXPECT_EQ(s.hitCount, 4);
    EXPECT_EQ(s.country, std::to_string(0x01020304));
    EXPECT_EQ(s.files, (std::vector<std::string>{"/a.pdf", "/a.pdf"})); // positions 1 and 2
    ASSERT_EQ(s.hits.size(), 2u);
    EXPECT_EQ(s.hits[1].page, "/order.htm");
    EXPECT_FALSE(s.hits[0].post);
    EXPECT_TRUE(s.hits[1].post);
    EXPECT_TRUE((*sessions)[1].files.empty());
    EXPECT_EQ(FindNumberedText(path, kPagesTable, "/order.htm"), 2);
    EXPECT_EQ(FindNumberedText(path, kPagesTable, "/none.htm"), -1);
}

} // namespace
} // namespace quarn
