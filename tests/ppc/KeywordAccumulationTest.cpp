#include <algorithm>
#include <deque>
#include <gtest/gtest.h>

#include "KeywordFixture.h"
#include "goals/ActionClasses.h"
#include "goals/ActionCombineActions.h"
#include "scan/ClickPathSession.h"
#include "scan/ScanTables.h"
#include "store/LookupCaches.h"

namespace quarn::test {
namespace {

constexpr const char* kPhrase = "red shoes";

class KeywordAccumulation : public ::testing::Test {
  protected:
    KeywordAccumulation() {
        ClearLookupCaches();
        kw.SetDocument(&project);
        kw.SetSessionSource(&sessions, true);
    }
    ~KeywordAccumulation() override { ClearLookupCaches(); }

    // A session of n page hits (pages 100, 101, ...) with the given entries of the phrase.
    std::int32_t Session(int n, std::vector<KeywordEntry> entries, std::string cookie = {}) {
        SessionShape shape;
        for (int i = 0; i < n; ++i)
            shape.pages.push_back(100 + i);
        shape.entries = std::move(entries);
        shape.cookie = std::move(cookie);
        return sessions.Add(std::move(shape));
    }
    const KeywordStats& Row(std::set<std::int32_t> numbers, const std::string& phrase = kPhrase) {
        EXPECT_TRUE(kw.AccumulateSession(phrase, numbers));
        return kw.Keywords().at(phrase.substr(0, 256));
    }
    void AddGoal(std::shared_ptr<Action> goal) {
        ActionDef def;
        def.id = goal->Id();
        def.evaluator = std::move(goal);
        project.goals.goals.push_back(std::move(def));
    }

    FakeProject project;
    FakeSessions sessions;
    KWOptimizer kw;
};

// Every record of the phrase map: its phrase and its stored counters, in key order.
std::vector<std::pair<std::string, std::vector<std::int32_t>>> CountersByPhrase(KWOptimizer& kw) {
    std::vector<std::pair<std::string, std::vector<std::int32_t>>> all;
    for (const auto& [phrase, stats] : kw.Keywords()) {
        std::vector<std::int32_t> c;
        for (int i = 0; i < KeywordStats::kCounterCount; ++i)
            c.push_back(stats.Counter(i));
        all.emplace_back(phrase, std::move(c));
    }
    return all;
}

KeywordEntry Paid(int hit) { return {"red+shoes", true, hit}; }
KeywordEntry Organic(int hit) { return {"red+shoes", false, hit}; }

TEST_F(KeywordAccumulation, SessionsCountEntriesReboundsContinuationsAndPagesAfterTheEntry) {
    struct Case {
        const char* name;
        int hits;
        std::vector<KeywordEntry> entries;
        // paidHits organicHits paidRebounds organicRebounds paidContinuations organicContinuations
        // paidAfter organicAfter mixed pages
        std::array<std::int32_t, 10> expected;
    };
    const Case cases[] = {
        {"only hit is a paid entry", 1, {Paid(0)}, {1, 0, 1, 0, 0, 0, 0, 0, 0, 1}},
        {"paid entry then two pages", 3, {Paid(0)}, {1, 0, 0, 0, 1, 0, 2, 0, 0, 3}},
        {"paid then organic entry", 3, {Paid(0), Organic(1)}, {1, 1, 1, 0, 0, 1, 0, 1, 1, 3}},
        {"organic entry at the end", 2, {Organic(1)}, {0, 1, 0, 1, 0, 0, 0, 0, 0, 2}},
        {"two paid entries in a row", 3, {Paid(0), Paid(1)}, {2, 0, 1, 0, 1, 0, 1, 0, 0, 3}},
        {"other phrase only", 2, {{"blue+shoes", true, 0}}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 2}},
    };
    for (const Case& c : cases) {
        kw.Keywords().clear();
        const KeywordStats& s = Row({Session(c.hits, c.entries)});
        const std::array<std::int32_t, 10> got = {s.paidHits,
                                                  s.organicHits,
                                                  s.paidRebounds,
                                                  s.organicRebounds,
                                                  s.paidContinuations,
                                                  s.organicContinuations,
                                                  s.paidPagesAfterEntry,
                                                  s.organicPagesAfterEntry,
                                                  s.mixedSessions,
                                                  s.pages};
        EXPECT_EQ(got, c.expected) << c.name;
        EXPECT_EQ(s.sessions, 1) << c.name;
        EXPECT_EQ(s.paidSessions, c.expected[0] > 0 ? 1 : 0) << c.name;
        EXPECT_EQ(s.paidSessionPages, c.expected[0] > 0 ? c.hits : 0) << c.name;
    }
}

TEST_F(KeywordAccumulation, EntriesMatchThePhraseWithItsPlusRunsTidied) {
    struct Case {
        const char* entry;
        bool matches;
    };
    const Case cases[] = {
        {"red+shoes", true},  {"red+++shoes", true},  {"+++red+shoes", true}, {"red+shoes+", true},
        {"red shoes", true},  {"red+shoes++", false}, {"redshoes", false},    {"red+shoe", false},
        {"Red+shoes", false}, {"+", false},
    };
    for (const Case& c : cases) {
        kw.Keywords().clear();
        const KeywordStats& s = Row({Session(1, {{c.entry, false, 0}})});
        EXPECT_EQ(s.organicHits, c.matches ? 1 : 0) << c.entry;
    }
}

TEST_F(KeywordAccumulation, VisitorsAreCountedOncePerIdentityWithinARow) {
    const KeywordStats& s =
        Row({Session(1, {Paid(0)}, "cookieA"), Session(1, {Paid(0)}, "cookieA"), Session(1, {Paid(0)}),
             Session(1, {Paid(0)}), Session(1, {Organic(0)}, "cookieB")});
    EXPECT_EQ(s.sessions, 5);
    EXPECT_EQ(s.visitors, 4); // cookieA once, the two without identity each time, cookieB
    EXPECT_EQ(s.paidVisitors, 3);
    EXPECT_EQ(s.organicVisitors, 1);
}

TEST_F(KeywordAccumulation, WithoutAPaidClickInTheRunNothingIsCounted) {
    kw.SetSessionSource(&sessions, false);
    EXPECT_FALSE(kw.AccumulateSession(kPhrase, std::set<std::int32_t>{Session(1, {Paid(0)})}));
    EXPECT_TRUE(kw.Keywords().empty());
}

// A phrase's row fed again starts its record afresh, unless the project accumulates: then the
// row adds to the record it finds.
TEST_F(KeywordAccumulation, ARowFedAgainReplacesItsRecordUnlessTheProjectAccumulates) {
    for (const bool cumulative : {false, true}) {
        project.cumulative = cumulative;
        kw.Keywords().clear();
        Row({Session(2, {Paid(0)})});
        const KeywordStats& s = Row({Session(3, {Organic(0)})});
        EXPECT_EQ(s.sessions, cumulative ? 2 : 1) << cumulative;
        EXPECT_EQ(s.pages, cumulative ? 5 : 3) << cumulative;
        EXPECT_EQ(s.paidHits, cumulative ? 1 : 0) << cumulative;
        EXPECT_EQ(s.organicHits, 1) << cumulative;
    }
}

TEST_F(KeywordAccumulation, ACumulativeSecondRunAddsToTheStoredRecordAlsoForLongPhrases) {
    project.cumulative = true;
    const std::string longPhrase(300, 'w');
    const std::int32_t paid = Session(2, {Paid(0)});
    const std::int32_t longSession = Session(1, {{longPhrase, false, 0}});
    for (int run = 0; run < 2; ++run) {
        kw.SetupConversionTarget({});
        Row({paid});
        Row({longSession}, longPhrase);
        ASSERT_TRUE(kw.SaveDb());
    }
    KWOptimizer reader;
    reader.SetDocument(&project);
    std::int32_t chosen = 0, conversion = 0;
    reader.LoadDb(chosen, conversion);
    ASSERT_EQ(reader.Keywords().size(), 2u); // the long phrase kept one record
    EXPECT_EQ(reader.Keywords().at(kPhrase).paidHits, 2);
    EXPECT_EQ(reader.Keywords().at(kPhrase).pages, 4);
    EXPECT_EQ(reader.Keywords().at(longPhrase.substr(0, 256)).organicHits, 2);
}

// A run's feed into an empty map is saved as the map would be, before and after anything reads
// the map; a later row joins the same records, and a cleared map saves nothing over the file.
TEST_F(KeywordAccumulation, AFeedIntoAnEmptyMapIsSavedAndReadBackAsTheMapHoldsIt) {
    const std::string longPhrase(300, 'w');
    const std::vector<std::int32_t> blue = {Session(2, {{"blue+shoes", true, 0}})};
    const std::vector<std::int32_t> red = {Session(3, {Paid(0)}), Session(1, {Organic(0)}, "c")};
    const std::vector<std::int32_t> wide = {Session(1, {{longPhrase, false, 0}})};
    const std::vector<KeywordRow> rows = {{"blue shoes", blue}, {kPhrase, red}, {longPhrase, wide}};
    const auto load = [&] {
        KWOptimizer reader;
        reader.SetDocument(&project);
        std::int32_t chosen = 0, conversion = 0;
        reader.LoadDb(chosen, conversion);
        return CountersByPhrase(reader);
    };
    kw.SetupConversionTarget({});
    ASSERT_TRUE(kw.AccumulateRows(rows, 1));
    ASSERT_TRUE(kw.SaveDb()); // nothing read the map before
    const auto saved = load();
    ASSERT_EQ(saved.size(), 3u);
    EXPECT_EQ(saved[0].first, "blue shoes");
    EXPECT_EQ(saved[1].first, kPhrase);
    EXPECT_EQ(saved[2].first, longPhrase.substr(0, 256));
    EXPECT_EQ(saved[1].second[0], 2); // sessions
    EXPECT_EQ(saved[1].second[7], 1); // paid hits
    EXPECT_EQ(saved[2].second[8], 1); // organic hits
    ASSERT_EQ(kw.Keywords().size(), 3u);
    EXPECT_EQ(kw.Keywords().at(kPhrase).paidHits, 1);
    EXPECT_TRUE(kw.AccumulateSession("zebra", std::set<std::int32_t>{Session(1, {{"zebra", false, 0}})}));
    ASSERT_EQ(kw.Keywords().size(), 4u);
    ASSERT_TRUE(kw.SaveDb());
    const auto again = load();
    ASSERT_EQ(again.size(), 4u);
    EXPECT_EQ(std::vector(again.begin(), again.begin() + 3), saved);
    kw.ClearKeywords();
    EXPECT_TRUE(kw.Keywords().empty());
    ASSERT_TRUE(kw.SaveDb());
    EXPECT_EQ(load().size(), 4u);
}

TEST_F(KeywordAccumulation, GoalTargetsConvertTheirSessions) {
    LookupCaches& caches = TheLookupCaches();
    caches.pages.Insert("/thanks.html", 100 + 1);
    caches.pages.Insert("/shop/cart", 100 + 2);
    caches.queries.Insert("order=1", 7);
    AddGoal(std::make_shared<ActionVisitPage>("/thanks.html", 1));
    AddGoal(std::make_shared<ActionVisitDirectory>("/shop", 2));
    AddGoal(std::make_shared<ActionPostPage>("order=1", 3));
    AddGoal(std::make_shared<ActionPostToPage>("/thanks.html", 4));

    SessionShape reaches;
    reaches.pages = {100, 101, 102};
    reaches.entries = {Paid(0)};
    SessionShape postsQuery; // POST with the goal's query on a page whose id equals the query id
    postsQuery.pages = {100, 7};
    postsQuery.entries = {Paid(0)};
    postsQuery.post = {false, true};
    postsQuery.queries = {-1, 7};
    SessionShape pageSevenGet; // page id 7 without POST: no conversion by query
    pageSevenGet.pages = {100, 7};
    pageSevenGet.entries = {Paid(0)};
    const std::int32_t a = sessions.Add(reaches);
    const std::int32_t b = sessions.Add(postsQuery);
    const std::int32_t c = sessions.Add(pageSevenGet);

    struct Case {
        const char* name;
        int column; // goal id
        std::int32_t session;
        int conversions;
    };
    const Case cases[] = {
        {"page", 1, a, 1},
        {"directory", 2, a, 1},
        {"page, other session", 1, b, 0},
        {"post from a page", 3, b, 1},
        {"post from a page, GET", 3, c, 0},
        {"post to a page", 4, b, 0},
    };
    for (const Case& cs : cases) {
        kw.SetupConversionTarget({{0x2000 + cs.column, "goal"}});
        EXPECT_EQ(kw.ConversionColumn(), 1) << cs.name;
        EXPECT_EQ(Row({cs.session}).paidConversions, cs.conversions) << cs.name;
    }
}

TEST_F(KeywordAccumulation, TheStoredChosenColumnWinsOverTheFirstGoalColumn) {
    TheLookupCaches().pages.Insert("/a", 1);
    AddGoal(std::make_shared<ActionVisitPage>("/a", 1));
    AddGoal(std::make_shared<ActionVisitDirectory>("/b", 2));
    const std::vector<FieldReportsDefinition> columns = {
        {5, "hits"}, {0x2000 + 1, "a"}, {0x2000 + 2, "b"}, {0x2000 + 9, "gone"}};
    kw.SetupConversionTarget(columns);
    EXPECT_EQ(kw.ConversionColumn(), 2);
    EXPECT_EQ(kw.TargetId(), 1);
    ASSERT_TRUE(kw.SaveChosenColumn(3));
    kw.SetupConversionTarget(columns);
    EXPECT_EQ(kw.ConversionColumn(), 3);
    EXPECT_EQ(kw.TargetPrefix(), "/b");
    EXPECT_EQ(kw.TargetId(), -1);
}

TEST_F(KeywordAccumulation, ACombinedGoalConvertsThroughItsClone) {
    TheLookupCaches().pages.Insert("/done", 101);
    auto combined = std::make_shared<ActionCombineActions>(5);
    combined->AddChild(ActionVisitPage("/done", 6));
    AddGoal(combined);
    kw.SetupConversionTarget({{0x2000 + 5, "combined"}});
    ASSERT_NE(kw.GoalClone(), nullptr);
    EXPECT_EQ(Row({Session(2, {Paid(0)})}).paidConversions, 1);
    kw.Keywords().clear();
    EXPECT_EQ(Row({Session(1, {Paid(0)})}).paidConversions, 0);
}

TEST_F(KeywordAccumulation, ConversionsOfTheVisitorReportNeedAMatchFirst) {
    TheLookupCaches().pages.Insert("/thanks.html", 42);
    AddGoal(std::make_shared<ActionVisitPage>("/thanks.html", 1));
    kw.SetupConversionTarget({{0x2000 + 1, "goal"}});
    Row({Session(1, {Paid(0)})});

    EXPECT_FALSE(kw.MatchConversionTarget(41, kPhrase));
    kw.AddConversion(kPhrase, 1, 1);
    EXPECT_EQ(kw.Keywords().at(kPhrase).paidConversions, 0);
    EXPECT_FALSE(kw.MatchConversionTarget(42, "unknown phrase"));
    EXPECT_TRUE(kw.MatchConversionTarget(42, kPhrase));
    kw.AddConversion(kPhrase, 2, 3);
    EXPECT_EQ(kw.Keywords().at(kPhrase).organicConversions, 2);
    EXPECT_EQ(kw.Keywords().at(kPhrase).paidConversions, 3);
}

TEST_F(KeywordAccumulation, UnknownSessionNumbersAreSkipped) {
    const KeywordStats& s = Row({-1, Session(1, {Paid(0)}), 999});
    EXPECT_EQ(s.sessions, 1);
}

} // namespace
} // namespace quarn::test

namespace quarn::test {
namespace {

// The sessions of a scan's entry table, read through the table itself.
TEST(KeywordEntryTable, ReferralsGiveTheirPaidFlagAndHitIndexAndTheCookieCountsAsIdentity) {
    SessionScanContext shared;
    ScanTableContext tables;
    tables.sessions = &shared;
    EntryPage root(tables, nullptr);
    for (int n = 0; n < 2; ++n) {
        ClickPathSession& s = *root.CreateEntry()->GetSession();
        for (int k = 0; k < 4; ++k) {
            SessionPageHit hit;
            hit.pageId = 10 + k;
            s.pageHits.push_back(hit);
        }
        SearchReferral referral;
        referral.phrase = "red+shoes";
        referral.numbers[0] = 1; // paid
        referral.numbers[1] = 2; // the third page hit
        s.AddSearchReferral(referral);
        s.cookieRecorded = true;
        s.SetIdentityCookie("same-visitor");
        s.proxyOnlyVisitor = n == 1;
    }
    FakeProject project;
    KWOptimizer kw;
    kw.SetDocument(&project);
    kw.SetSessionTable(&root, true);
    ASSERT_TRUE(kw.AccumulateSession("red shoes", std::set<std::int32_t>{0, 1, 5}));
    const KeywordStats& s = kw.Keywords().at("red shoes");
    EXPECT_EQ(s.sessions, 2);
    EXPECT_EQ(s.paidHits, 2);
    EXPECT_EQ(s.paidPagesAfterEntry, 2); // one page after the entry in each session
    EXPECT_EQ(s.paidContinuations, 2);
    EXPECT_EQ(s.visitors, 1); // one cookie
    EXPECT_EQ(s.aolSessions, 1);
    EXPECT_EQ(s.pages, 8);
}

// Rows fed on several threads leave the phrase map rows fed one after the other leave: the rows
// of a stretch tally their visitors on their own, and a cumulative project's stored records and
// phrases that share their kept bytes come out as in order.
TEST(KeywordEntryTable, RowsFedOnThreadsLeaveWhatOneThreadLeaves) {
    SessionScanContext shared;
    ScanTableContext tables;
    tables.sessions = &shared;
    EntryPage root(tables, nullptr);
    const std::string longPrefix(256, 'x');
    std::vector<std::string> phrases;
    for (int p = 0; p < 300; ++p)
        phrases.push_back("phrase " + std::to_string(1000 + p));
    phrases.push_back(longPrefix + "a");
    phrases.push_back(longPrefix + "b"); // shares its record with the one before
    std::sort(phrases.begin(), phrases.end());
    std::vector<std::vector<std::int32_t>> rows(phrases.size());
    std::deque<std::string> referred; // the sessions' referrals view these
    for (int n = 0; n < 1500; ++n) {
        ClickPathSession& s = *root.CreateEntry()->GetSession();
        for (int k = 0; k < 1 + n % 5; ++k) {
            SessionPageHit hit;
            hit.pageId = 10 + (n + k) % 7;
            s.pageHits.push_back(hit);
        }
        const std::size_t row = static_cast<std::size_t>(n * 7919) % phrases.size();
        std::string& plus = referred.emplace_back(phrases[row]);
        std::replace(plus.begin(), plus.end(), ' ', '+');
        SearchReferral referral;
        referral.phrase = plus;
        referral.numbers[0] = n % 3 == 0; // paid
        referral.numbers[1] = n % 2;
        s.AddSearchReferral(referral);
        s.cookieRecorded = n % 4 != 0;
        s.SetIdentityCookie("visitor-" + std::to_string(n % 11));
        s.proxyOnlyVisitor = n % 9 == 0;
        rows[row].push_back(n);
    }
    const auto feed = [&](KWOptimizer& kw, int threads, bool withLong) {
        kw.SetupConversionTarget({});
        kw.SetSessionTable(&root, true);
        std::vector<KeywordRow> feedRows;
        for (std::size_t r = 0; r < phrases.size(); ++r)
            if (withLong || phrases[r].size() < 256) feedRows.push_back({phrases[r], rows[r]});
        ASSERT_TRUE(kw.AccumulateRows(feedRows, threads));
    };
    const auto counters = [](KWOptimizer& kw) { return CountersByPhrase(kw); };
    const struct {
        bool cumulative, withLong;
    } cases[] = {{false, false}, {false, true}, {true, false}, {true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "cumulative " << c.cumulative << ", long " << c.withLong);
        FakeProject project;
        project.cumulative = c.cumulative;
        if (c.cumulative) { // a stored record for every phrase
            KWOptimizer first;
            first.SetDocument(&project);
            feed(first, 1, c.withLong);
            ASSERT_TRUE(first.SaveDb());
        }
        KWOptimizer one, four;
        one.SetDocument(&project);
        four.SetDocument(&project);
        feed(one, 1, c.withLong);
        feed(four, 4, c.withLong);
        const auto expected = counters(one);
        EXPECT_EQ(counters(four), expected);
        EXPECT_EQ(four.Keywords().at(phrases[0]).sessions,
                  static_cast<std::int32_t>(rows[0].size()) * (c.cumulative ? 2 : 1));
    }
}

} // namespace
} // namespace quarn::test
