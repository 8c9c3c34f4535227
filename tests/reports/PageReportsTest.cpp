#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "ReportFixture.h"
#include "ReportRowsSupport.h"
#include "reports/PageHistory.h"
#include "reports/PageReports.h"
#include "reports/ResourceReport.h"
#include "reports/SearchQueryReport.h"
#include "store/DBResultSet.h"
#include "store/DurationElement.h"

namespace quarn::test {
namespace {

constexpr int kGoal7 = 0x2000 + 7;

// Every reference row of an output: those of the map and those laid out as the block holds them.
RefRows AllReferences(const ReportOutput& out) {
    RefRows rows = out.references;
    const std::vector<std::int32_t>& words = out.referenceEntries;
    for (std::size_t at = 0; at + 1 < words.size();) {
        const auto count = static_cast<std::size_t>(words[at + 1]);
        rows[words[at]].assign(words.begin() + static_cast<std::ptrdiff_t>(at + 2),
                               words.begin() + static_cast<std::ptrdiff_t>(at + 2 + count));
        at += 2 + count;
    }
    return rows;
}

class ItemReportsTest : public ReportRowsTest {
  protected:
    struct Lists {
        std::vector<SessionPageHit> pages;
        std::vector<SessionHitRecord> hits;
        std::vector<std::string> searches;
        std::map<std::string, ResourceReferralStats> resources;
    };

    // A session; goalResult > 0 gives it a clone of goal 7 with that result.
    ReportSession& Session(std::int32_t goalResult = 0) {
        FixtureSession f;
        if (goalResult > 0) f.goals = {{7, goalResult}};
        pass_->Add(f);
        ReportSession& v = views_.emplace_back();
        v.entryIndex = static_cast<std::int32_t>(views_.size()) - 1;
        v.entry = pass_->Root().GetEntryAt(v.entryIndex);
        lists_.emplace_back();
        return v;
    }
    Lists& L(const ReportSession& v) { return lists_[static_cast<std::size_t>(v.entryIndex)]; }
    void Page(ReportSession& v, std::int32_t page, std::int32_t referrer, std::int16_t kind,
              std::int32_t day) {
        SessionPageHit h;
        h.pageId = page;
        h.referrerId = referrer;
        h.referrerClass = kind;
        h.day = day;
        L(v).pages.push_back(h);
        ++v.netPages;
    }
    void Hit(ReportSession& v, std::int32_t item, std::int32_t time, std::int16_t status, float kb = 1.0f,
             std::uint8_t kind = 2, std::int32_t referrer = 50) {
        SessionHitRecord h;
        h.pageId = item;
        h.time = time;
        h.status = status;
        h.kiloBytes = kb;
        h.kind = kind;
        h.referrerPageId = referrer;
        L(v).hits.push_back(h);
    }

    ItemReportInputs Inputs() {
        viewVector_.assign(views_.begin(), views_.end());
        for (std::size_t k = 0; k < viewVector_.size(); ++k)
            viewVector_[k].hits = lists_[k].hits;
        run_ = ReportRunInputs{};
        run_.sessions = viewVector_;
        run_.sessionNumberBase = 100;
        sessions_.clear();
        for (std::size_t k = 0; k < viewVector_.size(); ++k) {
            ItemReportSession s;
            s.common = &viewVector_[k];
            s.pages = lists_[k].pages;
            s.searches = lists_[k].searches;
            s.resources = &lists_[k].resources;
            sessions_.push_back(s);
        }
        ItemReportInputs in;
        in.run = &run_;
        in.sessions = sessions_;
        in.pageText = [this](std::int32_t id) -> std::optional<std::string_view> {
            auto it = texts_.find(id);
            return it == texts_.end() ? std::nullopt : std::optional<std::string_view>(it->second);
        };
        in.referrerPageText = [this](std::int32_t id) -> std::optional<std::string_view> {
            auto it = referrerTexts_.find(id);
            return it == referrerTexts_.end() ? std::nullopt : std::optional<std::string_view>(it->second);
        };
        in.isFile = [](std::string_view t) { return t.ends_with(".zip") || t.ends_with(".pdf"); };
        return in;
    }
    static std::string TextAt(const ResultTable& t, const std::vector<unsigned char>& row,
                              std::size_t column) {
        const ResultTable::Column& c = t.columns[column];
        const char* p = reinterpret_cast<const char*>(row.data() + c.offset);
        return std::string(p, ::strnlen(p, static_cast<std::size_t>(c.width)));
    }
    static std::string CellText(const ResultTable& t, const std::vector<unsigned char>& row, int code) {
        return CellOf(t, row, code).text;
    }

    // A new pass with no sessions.
    void Reset() {
        views_.clear();
        lists_.clear();
        pass_ = std::make_unique<ReportPass>(Noon(2009, 5, 1));
    }

    std::unique_ptr<ReportPass> pass_ = std::make_unique<ReportPass>(Noon(2009, 5, 1));
    std::deque<ReportSession> views_;
    std::deque<Lists> lists_;
    std::vector<ReportSession> viewVector_;
    std::vector<ItemReportSession> sessions_;
    ReportRunInputs run_;
    std::map<std::int32_t, std::string_view> texts_ = {
        {1, "/index.html"},      {2, "/news.html"},  {3, "/timed.html"}, {10, "/get/tool.zip"},
        {11, "/doc/manual.pdf"}, {12, "/pictures/"}, {13, "/empty.zip"}};
    std::map<std::int32_t, std::string_view> referrerTexts_ = {{50, "http://a.example/"},
                                                               {51, "http://b.example/"}};
};

TEST_F(ItemReportsTest, PagesOfManyRowsMadeOnThreadsAreThoseMadeOnOne) {
    // Enough pages for the rows to be made in stretches on the report threads.
    const std::int32_t day = Noon(2009, 5, 1) - Noon(2009, 5, 1) % kSecondsPerDay;
    std::deque<std::string> names;
    for (std::int32_t page = 100; page < 5200; ++page)
        if (page % 13 != 0) texts_[page] = names.emplace_back("/p" + std::to_string(page) + ".html");
    PageDurations durations;
    for (std::int32_t v = 0; v < 900; ++v) {
        ReportSession& s = Session(v % 3 == 0 ? 1 + v % 2 : 0);
        s.aol = v % 11 == 0;
        s.returning = v % 5 == 0;
        for (std::int32_t k = 0; k < 9; ++k)
            Page(s, 100 + (v * 7 + k * 577) % 5100, k == 0 ? 50 : 100 + (v * 7 + (k - 1) * 577) % 5100,
                 k == 0 ? kExternalReferrer : kInternalReferrer, day);
    }
    for (std::int32_t page = 100; page < 5200; page += 3) {
        durations[page].totalSeconds = page % 97;
        durations[page].count = 1 + page % 4;
        durations[page].flaggedSeconds = page % 31;
        durations[page].flaggedCount = page % 2;
    }
    const ResultTable t = Table(6, {2, 0, 81, 83, 84, 130, 100, kGoal7});
    ItemReportInputs one = Inputs();
    one.parallel = false;
    one.threads = 1;
    const ReportOutput serial = BuildPagesReport(t, definition_, one, durations, nullptr);
    ASSERT_GT(serial.rows.size(), 4096u);
    for (const int threads : {2, 3, 4}) {
        ItemReportInputs in = Inputs();
        in.parallel = true;
        in.threads = threads;
        const ReportOutput out = BuildPagesReport(t, definition_, in, durations, nullptr);
        EXPECT_EQ(out.rows, serial.rows) << threads;
        EXPECT_EQ(out.references, serial.references) << threads;
        EXPECT_EQ(out.sums, serial.sums) << threads;
        ASSERT_EQ(out.totals.size(), serial.totals.size()) << threads;
        for (std::size_t k = 0; k < out.totals.size(); ++k) {
            EXPECT_EQ(out.totals[k].field, serial.totals[k].field) << threads;
            EXPECT_EQ(out.totals[k].integer, serial.totals[k].integer) << threads;
        }
    }
}

TEST_F(ItemReportsTest, PagesGiveHitsVisitsExitsTimesReturningGoalsAndTheInboundHistory) {
    const std::int32_t day = Noon(2009, 5, 1) - Noon(2009, 5, 1) % kSecondsPerDay;
    ReportSession& a = Session(1);
    Page(a, 1, 5, kExternalReferrer, day);
    Page(a, 2, 1, kInternalReferrer, day);
    Page(a, 1, 2, kInternalReferrer, day);
    ReportSession& b = Session();
    b.returning = true;
    b.aol = true;
    Page(b, 2, 1, kInternalReferrer, day);
    ReportSession& spider = Session(1);
    spider.spider = true;
    Page(spider, 1, 2, kInternalReferrer, day);
    ReportSession& unknown = Session();
    Page(unknown, 99, -1, kNoReferrer, day); // the page table lacks it

    PageDurations durations;
    durations[1].totalSeconds = 150;
    durations[1].count = 1;
    durations[3].totalSeconds = 30; // timed only: no included session requested it
    durations[3].count = 1;
    definition_.excludeSpider = true;
    const ResultTable t = Table(6, {2, 0, 81, 83, 84, 130, 100, kGoal7});
    PageHistory counted;
    const ReportOutput out = BuildPagesReport(t, definition_, Inputs(), durations, &counted);
    const PageHistoryMap inbound = counted.ToMap();
    // Page counts tallied before the durations (beside the click trails) give the same rows.
    const ItemReportInputs in = Inputs();
    const ReportOutput early =
        BuildPagesReport(t, definition_, in, durations, nullptr, TallyPages(t, definition_, in));
    EXPECT_EQ(early.rows, out.rows);
    EXPECT_EQ(early.references, out.references);
    EXPECT_EQ(early.sums, out.sums);

    ASSERT_EQ(out.rows.size(), 3u);
    // Pages 2 and 1 both have 2 hits: the higher id first; the timed-only page last.
    EXPECT_EQ(TextAt(t, out.rows[0], 0), "/news.html");
    EXPECT_EQ(TextAt(t, out.rows[1], 0), "/index.html");
    EXPECT_EQ(TextAt(t, out.rows[2], 0), "/timed.html");
    struct Expect {
        std::int32_t hits, visits;
        const char *time, *exit, *returning, *goal;
        std::int32_t exitVisits, goalDenominator;
    };
    const Expect expected[] = {
        {2, 2, "    -", " 50.00", "50.00", " 50.00", 2, 2}, // b ends on it, a goes on
        {2, 1, " 2.50", "100.00", "0.00", "100.00", 1, 1},  // a's third net page: its exit
        {0, 0, " 0.50", "   ?  ", "0.00", "   ?  ", 0, 0},  // timed only
    };
    for (std::size_t k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        const auto& r = out.rows[k];
        EXPECT_EQ(le::GetI32(r.data()), static_cast<std::int32_t>(k + 1));
        EXPECT_EQ(Int(t, r, 0), expected[k].hits);
        EXPECT_EQ(Int(t, r, 81), expected[k].visits);
        EXPECT_EQ(CellText(t, r, 83), expected[k].time);
        EXPECT_EQ(CellText(t, r, 84), "    -");
        EXPECT_EQ(CellText(t, r, 130), expected[k].exit);
        EXPECT_EQ(CellOf(t, r, 130).count, expected[k].exitVisits);
        EXPECT_EQ(Returning(t, r).first, expected[k].returning);
        EXPECT_EQ(Goal(t, r, kGoal7),
                  std::make_pair(std::string(expected[k].goal), expected[k].goalDenominator));
    }
    EXPECT_EQ(CellOf(t, out.rows[1], 83).count, 1);

    // References: a is session 101; b came through the AOL proxy.
    EXPECT_EQ(out.references.at(1), (std::vector<std::int32_t>{101, -1}));
    EXPECT_EQ(out.references.at(2), (std::vector<std::int32_t>{101}));
    ASSERT_EQ(out.totals.size(), 2u);
    EXPECT_EQ(out.totals[0].integer, 4);
    EXPECT_EQ(out.totals[1].integer, 3);

    // The spider's request stays out of the history; the outside referrer key has bit 31.
    const PageDayCounts& index = inbound.at(1).at(day);
    EXPECT_EQ(index.count, 2);
    EXPECT_EQ(index.keys, (std::map<std::int32_t, std::int32_t>{
                              {static_cast<std::int32_t>(kOutsideReferrerKeyBit | 5), 1}, {2, 1}}));
    EXPECT_EQ(inbound.at(2).at(day).keys.at(1), 2);
}

TEST_F(ItemReportsTest, APageIdFarAboveThePageCountKeepsItsGoalCounts) {
    const std::int32_t big = 5000000;
    texts_[big] = "/far.html";
    ReportSession& a = Session(1);
    Page(a, big, -1, kNoReferrer, 0);
    Page(a, 1, big, kInternalReferrer, 0);
    const ResultTable t = Table(6, {2, 0, kGoal7});
    const ReportOutput out = BuildPagesReport(t, definition_, Inputs(), {}, nullptr);
    ASSERT_EQ(out.rows.size(), 2u);
    EXPECT_EQ(TextAt(t, out.rows[0], 0), "/far.html");
    EXPECT_EQ(Goal(t, out.rows[0], kGoal7), std::make_pair(std::string("100.00"), 1));
    EXPECT_EQ(Goal(t, out.rows[1], kGoal7), std::make_pair(std::string("100.00"), 1));
}

TEST_F(ItemReportsTest, DownloadsFollowTheSixtySecondRuleAndOnlyFilesGiveRows) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::int32_t, std::int16_t>> requests; // seconds, status
        std::int32_t hits, downloads;
    };
    const Case cases[] = {
        {"two 200 answers 30 s apart", {{0, 200}, {30, 200}}, 2, 1},
        {"two 200 answers 90 s apart", {{0, 200}, {90, 200}}, 2, 2},
        {"206 series within 60 s", {{0, 206}, {40, 206}, {80, 206}, {120, 206}}, 4, 1},
        {"200 at 0, 50, 100: the kept time stays at the first", {{0, 200}, {50, 200}, {100, 200}}, 3, 2},
        {"a 304 always counts", {{0, 200}, {5, 304}}, 2, 2},
        {"200 50 s after a 206 that came 40 s after the first", {{0, 200}, {40, 206}, {90, 200}}, 3, 1},
        {"answers of 400 and above leave no trace", {{0, 404}, {100, 500}, {200, 200}}, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        ReportSession& s = Session();
        for (auto [at, status] : c.requests)
            Hit(s, 10, 1000 + at, status);
        const ResultTable t = Table(7, {10, 79, 0, 78, 81});
        const ReportOutput out = BuildDownloadedFilesReport(t, definition_, Inputs());
        ASSERT_EQ(out.rows.size(), 1u);
        EXPECT_EQ(Int(t, out.rows[0], 79), c.hits);
        EXPECT_EQ(Int(t, out.rows[0], 0), c.downloads);
    }

    Reset();
    ReportSession& a = Session(1);
    Hit(a, 10, 0, 200, 10.2f);
    Hit(a, 12, 0, 200, 50.0f);    // a folder: counted, no row
    Hit(a, 1, 0, 200, 70.0f, 1);  // a page
    Hit(a, 11, 0, 200, 99.0f, 3); // kind 3 is left out
    ReportSession& b = Session();
    b.returning = true;
    Hit(b, 11, 0, 200, 10.7f);
    Hit(b, 99, 0, 200, 500.0f); // the page table lacks it: no row, the rest stands
    const ResultTable t = Table(7, {10, 79, 0, 78, 81, 100, kGoal7});
    const ReportOutput out = BuildDownloadedFilesReport(t, definition_, Inputs());
    ASSERT_EQ(out.rows.size(), 2u);
    // 10.2 and 10.7 tie as whole numbers: the higher id first.
    EXPECT_EQ(TextAt(t, out.rows[0], 0), "/doc/manual.pdf");
    EXPECT_EQ(Real(t, out.rows[0], 78), static_cast<double>(10.7f));
    EXPECT_EQ(Returning(t, out.rows[0]), std::make_pair(std::string("100.00"), 1));
    EXPECT_EQ(Goal(t, out.rows[0], kGoal7), std::make_pair(std::string("  0.00"), 1));
    EXPECT_EQ(TextAt(t, out.rows[1], 0), "/get/tool.zip");
    EXPECT_EQ(Goal(t, out.rows[1], kGoal7), std::make_pair(std::string("100.00"), 1));
    EXPECT_EQ(out.references.at(1), (std::vector<std::int32_t>{102}));
    ASSERT_EQ(out.totals.size(), 4u);
    EXPECT_EQ(out.totals[0].integer, 2);         // hits
    EXPECT_NEAR(out.totals[2].real, 20.9, 1e-5); // kilobytes
}

TEST_F(ItemReportsTest, RequestedItemsGiveItemRowsAndReferrerSubRowsWithOwnersAndReferences) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::int32_t, std::int16_t>> requests;
        std::int32_t hits, fetches, answers;
    };
    const Case cases[] = {
        {"one 200", {{0, 200}}, 1, 1, 1},
        {"200 at 0, 30 and 100", {{0, 200}, {30, 200}, {100, 200}}, 3, 2, 2},
        {"a 304 always counts", {{0, 200}, {1, 304}}, 2, 2, 2},
        {"a first 404", {{0, 404}}, 1, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        ReportSession& s = Session();
        for (auto [at, status] : c.requests)
            Hit(s, 10, at, status);
        const ResultTable t = Table(37, {2, 2, 79, 109, 112, 81, 78, 74});
        const std::vector<std::vector<unsigned char>> rows =
            AllRows(BuildRequestedItemsReport(t, definition_, Inputs()));
        ASSERT_EQ(rows.size(), 2u);
        for (const auto& r : rows) {
            EXPECT_EQ(Int(t, r, 79), c.hits);
            EXPECT_EQ(Int(t, r, 109), c.fetches);
            EXPECT_EQ(Int(t, r, 112), c.answers);
            EXPECT_EQ(Int(t, r, 81), 1);
        }
        EXPECT_EQ(Int(t, rows[1], 74), 1);
    }

    Reset();
    ReportSession& a = Session(1);
    Hit(a, 2, 0, 200, 1.0f, 1, 50);
    Hit(a, 2, 100, 200, 2.0f, 1, 51);
    Hit(a, 10, 0, 200, 4.0f, 2, 50);
    Hit(a, 10, 5, 200, 4.0f, 2, 77); // a referrer page that table lacks: no sub-row
    ReportSession& b = Session();
    Hit(b, 2, 0, 200, 8.0f, 1, 50);
    Hit(b, 99, 0, 200, 1.0f, 1, 50); // an item the page table lacks: no row
    const ResultTable t = Table(37, {2, 2, 79, 81, 78, kGoal7, 74});
    const ReportOutput out = BuildRequestedItemsReport(t, definition_, Inputs());
    const std::vector<std::vector<unsigned char>> records = AllRows(out);
    ASSERT_EQ(records.size(), 5u);
    std::vector<std::tuple<std::int32_t, std::string, std::string, std::int32_t, std::int32_t>> rows;
    for (const auto& r : records)
        rows.emplace_back(le::GetI32(r.data()), TextAt(t, r, 0), TextAt(t, r, 1), Int(t, r, 81),
                          Int(t, r, 74));
    using Row = std::tuple<std::int32_t, std::string, std::string, std::int32_t, std::int32_t>;
    EXPECT_EQ(rows, (std::vector<Row>{{1, "/news.html", "", 2, 0},
                                      {2, "", "http://a.example/", 2, 1},
                                      {3, "", "http://b.example/", 1, 1},
                                      {4, "/get/tool.zip", "", 1, 0},
                                      {5, "", "http://a.example/", 1, 4}}));
    EXPECT_EQ(Real(t, records[0], 78), 11.0);
    EXPECT_EQ(Goal(t, records[0], kGoal7), std::make_pair(std::string(" 50.00"), 2));
    // Only sub-rows open a visitor list.
    const RefRows references = AllReferences(out);
    EXPECT_EQ(references.size(), 3u);
    EXPECT_EQ(references.at(2), (std::vector<std::int32_t>{101, 102}));
    EXPECT_FALSE(references.count(1));

    // The rows are made only as they are written: the store holds them byte for byte.
    ASSERT_TRUE(WriteReportOutput(db_, path_, t, 37, out, {}));
    DBResultSet stored(t.recordSize);
    ASSERT_EQ(db_.select(path_, t.name, t.recordSize, stored), 0);
    std::vector<std::vector<unsigned char>> written;
    for (bool ok = stored.moveFirst(); ok; ok = stored.moveNext())
        written.emplace_back(stored.getCurrentRecord(), stored.getCurrentRecord() + t.recordSize);
    EXPECT_EQ(written, records);
}

TEST_F(ItemReportsTest, RequestedItemsListEachReferrerRowsSessionsAscendingAndOnce) {
    // Views out of entry order, one entry met twice: the visitor list stays ascending, each once.
    ReportSession& a = Session();
    ReportSession& b = Session();
    ReportSession& c = Session();
    for (ReportSession* v : {&a, &b, &c})
        Hit(*v, 2, 0, 200, 1.0f, 1, 50);
    Hit(b, 10, 0, 200, 1.0f, 1, 51);
    a.entryIndex = 5;
    b.entryIndex = 1;
    c.entryIndex = 1;
    const ResultTable t = Table(37, {2, 2, 79, 81, 74});
    const ReportOutput out = BuildRequestedItemsReport(t, definition_, Inputs());
    const std::vector<std::vector<unsigned char>> records = AllRows(out);
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(Int(t, records[0], 81), 3); // visits of the item
    EXPECT_EQ(AllReferences(out), (RefRows{{2, {102, 106}}, {4, {102}}}));
}

TEST_F(ItemReportsTest, RequestedItemsFilledOnThreadsEqualThoseOfOneThread) {
    // Enough items for stretches; some the page table lacks, sizes whose sums depend on order.
    std::deque<std::string> names;
    for (std::int32_t id = 1000; id < 1300; ++id)
        if (id % 50 != 7) texts_[id] = names.emplace_back("/item" + std::to_string(id) + ".html");
    for (int n = 0; n < 20; ++n) {
        ReportSession& v = Session(n % 3);
        for (int k = 0; k < 40; ++k)
            Hit(v, 1000 + (n * 37 + k * 11) % 300, k * 45, k % 5 == 0 ? 304 : 200,
                0.1f * static_cast<float>(k + n), 2, k % 4 == 0 ? 77 : 50 + k % 2);
    }
    const ResultTable t = Table(37, {2, 2, 79, 109, 112, 81, 78, kGoal7, 74});
    ItemReportInputs in = Inputs();
    const ReportOutput one = BuildRequestedItemsReport(t, definition_, in);
    for (const int threads : {2, 4, 7}) {
        SCOPED_TRACE(threads);
        in.threads = threads;
        const ReportOutput out = BuildRequestedItemsReport(t, definition_, in);
        EXPECT_EQ(AllRows(out), AllRows(one));
        EXPECT_EQ(AllReferences(out), AllReferences(one));
        ASSERT_EQ(out.totals.size(), one.totals.size());
        for (std::size_t k = 0; k < out.totals.size(); ++k) {
            EXPECT_EQ(out.totals[k].field, one.totals[k].field);
            EXPECT_EQ(out.totals[k].integer, one.totals[k].integer);
            EXPECT_EQ(out.totals[k].real, one.totals[k].real); // the same sums in the same order
        }
    }
    EXPECT_GT(AllRows(one).size(), 600u);
}

TEST_F(ItemReportsTest, SearchQueriesCountAskingsSessionsAndGoalsOncePerSession) {
    ReportSession& a = Session(1);
    L(a).searches = {"shoes", "shoes", "", "boots"};
    ReportSession& b = Session();
    b.aol = true;
    L(b).searches = {"boots", std::string(300, 'x') + "1", std::string(300, 'x') + "2"};
    const ResultTable t = Table(40, {66, 0, 81, kGoal7});
    const ReportOutput out = BuildSearchQueryReport(t, definition_, Inputs());
    ASSERT_EQ(out.rows.size(), 4u);
    struct Expect {
        std::string text;
        std::int32_t count, sessions;
        std::string goal;
    };
    const std::string cut(254, 'x');
    // Equal counts: the text that sorts later comes first.
    const Expect expected[] = {
        {"shoes", 2, 1, "100.00"}, {"boots", 2, 2, " 50.00"}, {cut, 1, 1, "  0.00"}, {cut, 1, 1, "  0.00"}};
    for (std::size_t k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(TextAt(t, out.rows[k], 0), expected[k].text);
        EXPECT_EQ(Int(t, out.rows[k], 0), expected[k].count);
        EXPECT_EQ(Int(t, out.rows[k], 81), expected[k].sessions);
        EXPECT_EQ(Goal(t, out.rows[k], kGoal7).first, expected[k].goal);
    }
    EXPECT_EQ(out.references.at(2), (std::vector<std::int32_t>{101, -1}));
    EXPECT_TRUE(out.hasReferenceBlock);
    EXPECT_FALSE(out.writeTotals);

    Reset();
    Session();
    EXPECT_TRUE(BuildSearchQueryReport(t, definition_, Inputs()).rows.empty());
}

TEST_F(ItemReportsTest, ResourcesOfOtherSitesAddUpOverSessionsWhateverTheExclusionFlags) {
    auto add = [&](ReportSession& s, const std::string& url, const std::string& referrer, std::int32_t hits,
                   float kb) {
        ResourceReferralStats& r = L(s).resources[url];
        r.referrers[referrer].first += hits;
        r.referrers[referrer].second += kb;
        r.totalCount += hits;
        r.totalKiloBytes += kb;
    };
    ReportSession& a = Session();
    a.spider = true;
    add(a, "/img/logo.gif", "http://x.example/", 3, 1.5f);
    add(a, "/img/a.gif", "http://y.example/", 7, 1.0f);
    ReportSession& b = Session();
    add(b, "/img/logo.gif", "http://x.example/", 4, 2.0f);
    add(b, "/img/b.gif", "http://y.example/", 7, 1.0f);
    ReportSession& c = Session();
    c.filteredOut = true;
    add(c, "/img/logo.gif", "http://z.example/", 100, 1.0f);
    definition_.excludeSpider = definition_.excludeHumans = definition_.excludeAbnormalVisits = true;
    const ResultTable t = Table(11, {10, 4, 79, 78, 74});
    const std::string longUrl(255, 'u');
    add(b, longUrl, "http://w.example/", 1, 0.5f);
    const ReportOutput out = BuildResourceReport(t, Inputs());
    ASSERT_EQ(out.rows.size(), 8u);
    using Row = std::tuple<std::int32_t, std::string, std::string, std::int32_t, std::int32_t>;
    std::vector<Row> rows;
    for (const auto& r : out.rows)
        rows.emplace_back(le::GetI32(r.data()), TextAt(t, r, 0).substr(0, 20), TextAt(t, r, 1), Int(t, r, 79),
                          Int(t, r, 74));
    // Three URLs with 7 hits: the one that sorts later first.
    EXPECT_EQ(rows, (std::vector<Row>{{2, "/img/logo.gif", "http://x.example/", 7, 1},
                                      {1, "/img/logo.gif", "", 7, 0},
                                      {4, "/img/b.gif", "http://y.example/", 7, 3},
                                      {3, "/img/b.gif", "", 7, 0},
                                      {6, "/img/a.gif", "http://y.example/", 7, 5},
                                      {5, "/img/a.gif", "", 7, 0},
                                      {8, std::string(20, 'u'), "http://w.example/", 1, 7},
                                      {7, std::string(20, 'u'), "", 1, 0}}));
    EXPECT_EQ(Real(t, out.rows[0], 78), static_cast<double>(3.5f));
    EXPECT_EQ(TextAt(t, out.rows[7], 0), longUrl); // fills its column without a closing zero
    EXPECT_FALSE(out.hasReferenceBlock);
    EXPECT_FALSE(out.writeTotals);
}

TEST_F(ItemReportsTest, TheInboundHistoryCountedInRangesOfPagesOnThreadsIsTheOneOfOneCount) {
    // Enough page views for four ranges of pages, the views of one page met in many sessions,
    // and sessions the definition leaves out.
    const std::int32_t day = Noon(2009, 5, 1) - Noon(2009, 5, 1) % kSecondsPerDay;
    for (std::int32_t s = 0; s < 3000; ++s) {
        ReportSession& v = Session();
        v.spider = s % 97 == 0;
        for (std::int32_t i = 0; i < 90; ++i) {
            const std::int32_t page = 3 + (s * 31 + i * 7) % 400 + (i % 45 == 0 ? 9000 : 0);
            Page(v, page, (s + i) % 13, i % 3 == 0 ? kExternalReferrer : kInternalReferrer,
                 day + (s % 4) * kSecondsPerDay);
        }
    }
    Session(); // no page at all
    definition_.excludeSpider = true;
    const ItemReportInputs in = Inputs();
    // Both add to a history counted earlier, as a second pass does.
    PageHistoryMap earlier;
    earlier[3][day].count = 2;
    earlier[3][day].keys[1] = 2;
    earlier[20000][day].count = 1;
    earlier[20000][day].keys[4] = 1;
    PageHistory one = PageHistory::FromMap(earlier), ranged = PageHistory::FromMap(earlier);
    CountPagesInbound(definition_, in, one, 1);
    CountPagesInbound(definition_, in, ranged, 4);
    const PageHistoryMap expected = one.ToMap();
    EXPECT_EQ(ranged.ToMap(), expected);
    // Outside referrers keep their bit, spiders are left out, and every view counts once.
    std::int64_t views = 0;
    for (const auto& [page, days] : expected)
        for (const auto& [d, counts] : days)
            views += counts.count;
    EXPECT_EQ(views, 3 + (3000 - 31) * 90);
    std::size_t outside = 0, inside = 0;
    for (const auto& [page, days] : expected)
        for (const auto& [d, counts] : days)
            for (const auto& [key, count] : counts.keys)
                ++((static_cast<std::uint32_t>(key) & kOutsideReferrerKeyBit) != 0 ? outside : inside);
    EXPECT_GT(outside, 0u);
    EXPECT_GT(inside, 0u);
}

} // namespace
} // namespace quarn::test
