#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <unordered_map>

#include "ReportFixture.h"
#include "ScriptedMessages.h"
#include "TempDir.h"
#include "platform/Bytes.h"
#include "reports/ClickPathRefs.h"
#include "reports/GlobalReports.h"
#include "reports/ResultReader.h"
#include "reports/ResultTables.h"
#include "reports/UnclosedSessions.h"
#include "reports/VisitorKinds.h"
#include "visitors/CookieManager.h"

namespace quarn {
namespace {

using test::FixtureSession;
using test::ReportPass;
using test::ScriptedMessages;
using test::StandardDefinitions;
using test::TempDir;

struct Row2 {
    std::string label;
    std::int32_t visits, hits, pages;
    double kb;
    std::string returning;
    std::int32_t counted;
};

// Standard columns: label, visits, hits, pages, kB, returning (its share text and divisor).
std::vector<Row2> ReadR2(const std::filesystem::path& store) {
    std::vector<Row2> out;
    auto reader = ResultReader::Open(store, 2, nullptr);
    if (!reader) return out;
    auto rows = reader->ReadAllRows();
    EXPECT_TRUE(rows);
    if (!rows) return out;
    for (std::size_t i = 0; i < rows->size(); ++i) {
        const ResultCell returning = rows->Cell(i, 5);
        out.push_back({std::string(rows->Text(i, 0)), static_cast<std::int32_t>(rows->Number(i, 1)),
                       static_cast<std::int32_t>(rows->Number(i, 2)),
                       static_cast<std::int32_t>(rows->Number(i, 3)), rows->Real(i, 4), returning.text,
                       returning.count});
    }
    return out;
}

struct Row38 {
    std::string period;
    std::int32_t unique, once, twice, more;
    bool operator==(const Row38&) const = default;
};

std::vector<Row38> ReadR38(const std::filesystem::path& store) {
    std::vector<Row38> out;
    auto reader = ResultReader::Open(store, 38, nullptr);
    if (!reader) return out;
    auto rows = reader->ReadAllRows();
    EXPECT_TRUE(rows);
    if (!rows) return out;
    auto n = [&](std::size_t i, std::size_t c) { return static_cast<std::int32_t>(rows->Number(i, c)); };
    for (std::size_t i = 0; i < rows->size(); ++i)
        out.push_back({std::string(rows->Text(i, 0)), n(i, 1), n(i, 2), n(i, 3), n(i, 4)});
    return out;
}

class ReportRun : public ::testing::Test {
  protected:
    std::filesystem::path Store() const { return dir_ / "General.db"; }

    // One pass over the fixture's sessions with the standard definitions.
    void Run(ReportPass& pass, ReportRunSetup setup, bool cumulative = false, bool lastPass = true) {
        test::RunReports(setup, pass.Root(), defs_.Lookup(),
                         {.cumulative = cumulative, .lastPass = lastPass});
    }
    ReportRunSetup Setup(const ReportPass& pass) { return test::SetupFor(Store(), pass); }

    ScriptedMessages messages_;
    TempDir dir_;
    StandardDefinitions defs_;
    const std::int32_t day_ = test::Noon(2026, 3, 10);
};

TEST_F(ReportRun, VisitorKindsAndUniqueVisitorsOfOnePass) {
    ReportPass pass(day_);
    pass.Add({.start = 0, .hits = 4, .pages = 3, .kiloBytes = 2.0, .address = "10.0.0.1", .cookie = "c1"});
    pass.Add({.start = 3600,
              .hits = 2,
              .pages = 1,
              .kiloBytes = 1.0,
              .address = "10.0.0.2",
              .cookie = "c1",
              .returning = true});
    pass.Add({.start = 7200, .hits = 6, .pages = 6, .kiloBytes = 3.0, .address = "10.0.0.9", .robot = true});
    pass.Add({.start = 100, .hits = 10, .pages = 0, .kiloBytes = 4.0, .address = "66.1.1.1", .spider = true});
    pass.Add({.start = 200, .hits = 1, .pages = 1, .kiloBytes = 0.5, .address = "10.0.0.3", .aol = true});
    auto setup = Setup(pass);
    CookieManager cookies("shop.example", dir_.path(), "sid", 1, "");
    setup.cookies = &cookies;
    Run(pass, setup);

    const auto r2 = ReadR2(Store());
    ASSERT_EQ(r2.size(), 4u);
    // One day: the cells are the plain sums; the proxy session counts its traffic, no visit.
    EXPECT_EQ(r2[0].label, "Spiders");
    EXPECT_EQ(r2[0].visits, 1);
    EXPECT_EQ(r2[0].hits, 10);
    EXPECT_EQ(r2[1].label, "People");
    EXPECT_EQ(r2[1].visits, 2);
    EXPECT_EQ(r2[1].hits, 7);
    EXPECT_EQ(r2[1].pages, 5);
    EXPECT_DOUBLE_EQ(r2[1].kb, 3.5);
    EXPECT_EQ(r2[1].returning, "50.00");
    EXPECT_EQ(r2[1].counted, 2);
    EXPECT_EQ(r2[2].label, "Others");
    EXPECT_EQ(r2[2].visits, 1);
    EXPECT_EQ(r2[3].label, "Total");
    EXPECT_EQ(r2[3].visits, 4);
    EXPECT_EQ(r2[3].hits, 23);
    EXPECT_DOUBLE_EQ(r2[3].kb, 10.5);
    // The proxy session is neither returning nor not returning.
    EXPECT_EQ(r2[3].returning, "25.00");
    EXPECT_EQ(r2[3].counted, 4);

    // Cookie c1 is one visitor with two sessions; the spider is nobody.
    const auto r38 = ReadR38(Store());
    ASSERT_EQ(r38.size(), 2u);
    EXPECT_EQ(r38[0].unique, 3);
    EXPECT_EQ(r38[0].once, 2);
    EXPECT_EQ(r38[0].twice, 1);
    EXPECT_EQ(r38[1].unique, 3);
    EXPECT_EQ(r38[0].period.rfind("Week:For the last ", 0), 0u) << r38[0].period;
    EXPECT_EQ(r38[1].period.rfind("Month:For the last ", 0), 0u) << r38[1].period;

    DBInterface db;
    ASSERT_EQ(db.openDatabase(Store()), 0);
    auto span = ReadDateRange(db, Store());
    ASSERT_TRUE(span);
    EXPECT_EQ(span->first, pass.FirstTime());
    EXPECT_EQ(span->second, pass.LastTime());
    EXPECT_TRUE(messages_.shown().empty()) << messages_.shown().front().text;
}

TEST_F(ReportRun, AolShareScalesVisitsOnceAndDaysDivide) {
    ReportPass pass(day_);
    for (int i = 0; i < 4; ++i)
        pass.Add({.start = i * 86400, .hits = 2, .pages = 2, .address = "10.0.1." + std::to_string(i)});
    auto setup = Setup(pass);
    setup.aolRatio = 0.5;
    Run(pass, setup);
    const auto r2 = ReadR2(Store());
    ASSERT_EQ(r2.size(), 4u);
    // Four days, four visits scaled by 2 once: 2 a day (not 4).
    EXPECT_EQ(r2[1].visits, 2);
    EXPECT_EQ(r2[1].hits, 2);
}

TEST_F(ReportRun, ClickPathMasterHasItsFieldsInOrderAndAnIndexOnTheSession) {
    ReportPass pass(day_);
    pass.Add({.cookie = "c1", .trail = {4, 5}});
    pass.Add({.start = 60, .address = "10.0.0.7", .trail = {6}});
    auto setup = Setup(pass);
    setup.clickPathOption = true;
    CookieManager cookies("shop.example", dir_.path(), "sid", 1, "");
    setup.cookies = &cookies;
    Run(pass, setup);

    const auto cps = ClickPathStoreFor(Store());
    EXPECT_EQ(cps.filename(), "Generalclp.db");
    DBInterface db;
    ASSERT_EQ(db.openDatabase(cps), 0);
    FieldList fields;
    ASSERT_EQ(db.getFieldsFromTable(cps, kClickPathMasterTable, fields), 0);
    const char* names[] = {"PRIMARY_KEY",
                           "SESSION",
                           "USER_ID",
                           "COOKIE_NUM",
                           "REGUSER_NUM",
                           "IP",
                           "FIRST_FILE_POSITION",
                           "LAST_FILE_POSITION",
                           "FIRST_DATE",
                           "NB_PAGES",
                           "IS_SPIDER",
                           "ENGINE",
                           "KEYWORDS_PHRASE",
                           "KEYWORDS_WORDSET",
                           "LANDING_PAGE",
                           "EXTREF_SHORT",
                           "EXTREF_SHORT2",
                           "REVENUE_FROM_VARS_IN_URL",
                           "NB_HITS",
                           "NB_HITS_FILES",
                           "FILLER_OS",
                           "FILLER_TIN"};
    ASSERT_EQ(fields.size(), std::size(names));
    int record = 0;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        EXPECT_EQ(fields[i].Name(), names[i]);
        record += fields[i].StoredWidth();
    }
    EXPECT_EQ(record, 82);
    EXPECT_TRUE(db.hasIndex(cps, kClickPathMasterTable, 1));
    EXPECT_TRUE(db.hasIndex(cps, kClickPathDetailTable, 1));

    DBResultSet master(fields);
    ASSERT_GE(db.select(cps, kClickPathMasterTable, 82, master), 0);
    ASSERT_EQ(master.getCount(), 2u);
    master.moveFirst();
    EXPECT_EQ(master.getLong(1), 0);
    EXPECT_EQ(master.getLong(3), 1); // the first cookie number
    EXPECT_EQ(master.getLong(5), static_cast<std::int32_t>(0x0A000001));
    EXPECT_EQ(master.getLong(8), pass.FirstTime());
    master.moveNext();
    EXPECT_EQ(master.getLong(1), 1);
    EXPECT_EQ(master.getLong(3), 0);
    EXPECT_EQ(db.getNbRecords(cps, kClickPathDetailTable), 3);
    EXPECT_EQ(GetLastSessionNo(cps), 1);
}

TEST_F(ReportRun, SessionNumbersAndCookieNumbersContinueAcrossRuns) {
    const std::string longCookie(90, 'k'); // wider than the stored 60 bytes
    for (int run = 0; run < 2; ++run) {
        ReportPass pass(day_ + run * 86400);
        pass.Add({.cookie = longCookie});
        pass.Add({.start = 10, .address = "10.0.0.8", .cookie = run == 0 ? "a" : "b"});
        if (run == 0) pass.Add({.start = 20, .address = "10.0.0.9"});
        auto setup = Setup(pass);
        setup.clickPathOption = run == 0; // the second run builds only the session rows
        CookieManager cookies("shop.example", dir_.path(), "sid", 1, "");
        setup.cookies = &cookies;
        Run(pass, setup, true);
    }
    const auto cps = ClickPathStoreFor(Store());
    EXPECT_EQ(GetLastSessionNo(cps), 4);
    DBInterface db;
    ASSERT_EQ(db.openDatabase(cps), 0);
    FieldList fields;
    db.getFieldsFromTable(cps, kClickPathMasterTable, fields);
    DBResultSet master(fields);
    ASSERT_GE(db.select(cps, kClickPathMasterTable, 82, master), 0);
    std::vector<std::int32_t> keys, sessions, cookiesSeen;
    for (bool ok = master.moveFirst(); ok; ok = master.moveNext()) {
        keys.push_back(master.getLong(0));
        sessions.push_back(master.getLong(1));
        cookiesSeen.push_back(master.getLong(3));
    }
    EXPECT_EQ(keys, (std::vector<std::int32_t>{1, 2, 3, 4, 5}));
    EXPECT_EQ(sessions, (std::vector<std::int32_t>{0, 1, 2, 3, 4}));
    // The long cookie keeps number 1 in the second run; "b" gets a number of its own.
    EXPECT_EQ(cookiesSeen, (std::vector<std::int32_t>{1, 2, 0, 1, 3}));
}

TEST_F(ReportRun, AnOpenSessionIsCarriedIntoTheNextRunAndCountedOnce) {
    ReportPass first(day_);
    first.Add({.start = 0, .duration = 60, .address = "10.0.0.1", .cookie = "c1"});
    first.Add({.start = 0, .duration = 7200, .address = "10.0.0.2", .user = "ann"});
    first.Add({.start = 7200 - 1800, .duration = 0, .address = "10.0.0.3"}); // exactly the time-out before
    first.Add({.start = 7200 - 1799, .duration = 0, .address = "10.0.0.4"}); // one second later
    Run(first, Setup(first), true, true);
    const auto file = dir_ / kUnclosedSessionsName;
    EXPECT_EQ(test::ReadFileBytes(file), std::to_string(day_ + 7200) + "\tann\t1\t10.0.0.2\n" +
                                             std::to_string(day_ + 7200 - 1799) +
                                             "\t10.0.0.4\t3\t10.0.0.4\n");
    std::unordered_map<std::string, std::int32_t> open;
    ASSERT_TRUE(ReadUnclosedSessions(file, open));
    ASSERT_EQ(open.count("ann"), 1u);

    // The next run's scan marks ann's first session as a continuation: it is no new visit.
    ReportPass second(day_ + 7300);
    second.Add({.start = 0, .address = "10.0.0.2", .user = "ann", .continues = true});
    second.Add({.start = 10, .address = "10.0.0.5"});
    std::filesystem::remove(Store());
    Run(second, Setup(second), true, true);
    const auto r2 = ReadR2(Store());
    ASSERT_EQ(r2.size(), 4u);
    EXPECT_EQ(r2[1].visits, 1);
}

// An identity holding a tab or a line break is written escaped and read back whole, not dropped.
TEST_F(ReportRun, AnOpenSessionWhoseIdentityHoldsATabOrALineBreakIsKept) {
    ReportPass first(day_);
    first.Add({.start = 0, .duration = 60, .address = "10.0.0.1", .user = "ann\tlee"});
    first.Add({.start = 0, .duration = 60, .address = "10.0.0.2", .user = "bob\nkay\\x"});
    Run(first, Setup(first), true, true);
    const auto file = dir_ / kUnclosedSessionsName;
    const std::string text = test::ReadFileBytes(file);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2) << text;
    std::unordered_map<std::string, std::int32_t> open;
    ASSERT_TRUE(ReadUnclosedSessions(file, open));
    EXPECT_EQ(open.count("ann\tlee"), 1u);
    EXPECT_EQ(open.count("bob\nkay\\x"), 1u);
}

// Without the click-path option the visitors' IPv6 addresses are numbered all the same: two
// addresses are two unique visitors, not one.
TEST_F(ReportRun, IPv6VisitorsAreToldApartWithoutTheClickPathOption) {
    ReportPass pass(day_);
    pass.Add({.start = 0, .address = "2001:db8::1"});
    pass.Add({.start = 3600, .address = "2001:db8::2"});
    pass.Add({.start = 7200, .address = "2001:db8::1"});
    Run(pass, Setup(pass));
    const auto r38 = ReadR38(Store());
    ASSERT_EQ(r38.size(), 2u);
    EXPECT_EQ(r38[0].unique, 2);
    EXPECT_EQ(r38[0].once, 1);
    EXPECT_EQ(r38[0].twice, 1);
}

class ThrowingReports : public GlobalReports {
  public:
    using GlobalReports::GlobalReports;
    void GenerateReport8(const GlobalReportsDefinition&) override { throw QuarnError("damaged countries"); }
    void ReportPerDay(const GlobalReportsDefinition&) override { throw std::bad_alloc(); }
};

TEST_F(ReportRun, AFailingGeneratorLeavesTheOtherReportsAndClosedIndexedStores) {
    ReportPass pass(day_);
    pass.Add({.cookie = "c1", .trail = {1}});
    auto setup = Setup(pass);
    setup.clickPathOption = true;
    {
        test::ReportRunOptions options;
        options.make = [&](const ReportRunSetup& s) {
            auto run = std::make_unique<ThrowingReports>(s);
            InstallVisitorReports(*run);
            InstallPageReports(*run);
            // The step writes a totals row, so the end of the run has TABLES_TOTAL to index.
            EXPECT_TRUE(run->OpenStores());
            EXPECT_TRUE(run->RunStep("Totals", [&] {
                WriteTableTotals(run->ResultStore(), Store(), "r_9", {{1, false, 3}});
            }));
            return run;
        };
        test::RunReports(setup, pass.Root(), defs_.Lookup(), options);
    }
    EXPECT_TRUE(messages_.Saw("damaged countries"));
    EXPECT_TRUE(messages_.Saw("Not enough memory"));
    EXPECT_EQ(ReadR2(Store()).size(), 4u);
    EXPECT_EQ(ReadR38(Store()).size(), 2u);
    DBInterface db;
    ASSERT_EQ(db.openDatabase(Store()), 0); // closed by the run: a new handle opens it
    EXPECT_TRUE(db.hasIndex(Store(), kTablesTotalTable, 1));
    const auto cps = ClickPathStoreFor(Store());
    ASSERT_EQ(db.openDatabase(cps), 0);
    EXPECT_TRUE(db.hasIndex(cps, kClickPathMasterTable, 1));
}

TEST_F(ReportRun, AStoreThatCannotBeCreatedEndsTheRunWithoutEndingTheProcess) {
    ReportPass pass(day_);
    auto setup = Setup(pass);
    setup.resultStore = dir_ / "no-such-folder" / "General.db";
    EXPECT_THROW(GlobalReports run(setup), QuarnError);
}

TEST_F(ReportRun, ABehaviouralRobotIsListedWithItsVisitNumber) {
    ReportPass pass(day_);
    pass.Add({.address = "10.0.0.1"});
    pass.Add({.start = 5, .address = "192.168.4.7", .robot = true});
    pass.Add({.start = 9, .address = "192.168.4.9", .spider = true, .robot = true});
    auto setup = test::SetupFor(Store(), pass, 41);
    setup.clickPathOption = true;
    Run(pass, setup);
    const std::string key = std::to_string((192u << 16) | (168u << 8) | 4u);
    EXPECT_EQ(test::ReadFileBytes(dir_ / "p_robots"), key + " {(43,192.168.4.7)}\n");
    EXPECT_EQ(test::ReadFileBytes(dir_ / "p_robots2"), "- {(43,192.168.4.7)}\n");
}

TEST_F(ReportRun, UniqueVisitorsCountCookiesAcrossAddressesAndFrequentVisitorsAreReferenced) {
    ReportPass pass(day_);
    // A cookie from three addresses is one visitor with three sessions; an address with and
    // without a cookie is two visitors; a session a week and a day back is only in the month.
    pass.Add({.start = 0, .address = "10.0.0.1", .cookie = "c9"});
    pass.Add({.start = 100, .address = "10.0.0.2", .cookie = "c9"});
    pass.Add({.start = 200, .address = "10.0.0.3", .cookie = "c9"});
    pass.Add({.start = 300, .address = "10.0.0.3"});
    pass.Add({.start = -8 * 86400, .address = "10.0.0.4"});
    auto setup = Setup(pass);
    CookieManager cookies("shop.example", dir_.path(), "sid", 1, "");
    setup.cookies = &cookies;
    Run(pass, setup);
    const auto r38 = ReadR38(Store());
    ASSERT_EQ(r38.size(), 2u);
    EXPECT_EQ(r38[0].unique, 2);
    EXPECT_EQ(r38[0].more, 1);
    EXPECT_EQ(r38[1].unique, 3);
    EXPECT_EQ(ReadRowRefs(dir_ / kClickPathRefsName, 38, 1), (std::vector<std::int32_t>{0, 1, 2}));
}

} // namespace
} // namespace quarn

namespace quarn {
namespace {

TEST(VisitorKindDays, CalendarDaysAreCountedBothEndsIncluded) {
    struct Case {
        std::int32_t first, last;
        std::int64_t days;
    } cases[] = {
        {test::Noon(2008, 1, 30), test::Noon(2008, 3, 1), 32}, // leap year
        {test::Noon(2009, 1, 30), test::Noon(2009, 3, 1), 31},
        {test::Noon(2026, 3, 10), test::Noon(2026, 3, 10) + 3600, 1},
        {test::Noon(2026, 3, 10) + 43199, test::Noon(2026, 3, 10) + 43201, 2}, // across midnight
        {test::Noon(2026, 3, 11), test::Noon(2026, 3, 10), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DaysCovered(c.first, c.last), c.days) << c.first;
}

// Report 38 of one pass whose last record is at t: its rows and the references of each.
struct UniqueVisitorsOfPass {
    std::vector<Row38> rows;
    std::vector<std::int32_t> refs[2];
};
// preparedFor: the last record time the counts are taken for before the turn (-1: at the turn).
UniqueVisitorsOfPass UniqueVisitorRows(const std::vector<test::FixtureSession>& visits, std::int32_t t,
                                       int threads = 0, std::int32_t preparedFor = -1) {
    test::ScriptedMessages messages;
    test::TempDir dir;
    test::StandardDefinitions defs;
    test::ReportPass pass(t);
    for (const test::FixtureSession& v : visits)
        pass.Add(v);
    auto setup = test::SetupFor(dir / "General.db", pass);
    setup.lastRecordTime = t;
    setup.reportThreads = threads;
    {
        GlobalReports run(setup);
        EXPECT_TRUE(run.OpenStores());
        run.SetEntryTable(&pass.Root());
        run.BuildReturningUsers();
        if (preparedFor != -1) run.PrepareUniqueVisitors(preparedFor);
        run.GenerateUniqueVisitors(defs[38], t);
    }
    UniqueVisitorsOfPass out;
    out.rows = ReadR38(dir / "General.db");
    for (int row = 1; row <= 2; ++row)
        out.refs[row - 1] = ReadRowRefs(dir / kClickPathRefsName, 38, row);
    return out;
}

TEST(UniqueVisitorWindows, TheWeekStartsExactlySevenDaysBeforeTheLastRecord) {
    const auto r38 = UniqueVisitorRows(
                         {
                             {.start = -604800, .duration = 0, .address = "10.0.0.1"},  // in the week
                             {.start = -604801, .duration = 0, .address = "10.0.0.2"},  // only in the month
                             {.start = -2592001, .duration = 0, .address = "10.0.0.3"}, // in neither
                             {.start = 0, .duration = 0, .address = "10.0.0.4", .spider = true},
                         },
                         test::Noon(2026, 6, 20))
                         .rows;
    ASSERT_EQ(r38.size(), 2u);
    EXPECT_EQ(r38[0].unique, 1);
    EXPECT_EQ(r38[0].period, "Week:For the last 7 days");
    EXPECT_EQ(r38[1].unique, 2);
    EXPECT_EQ(r38[1].period, "Month:For the last 7.0 days");
}

} // namespace
} // namespace quarn

namespace quarn {
namespace {

TEST(InstalledGenerators, GeneratorsOfSeveralFilesCombineOnOneRunInTheirOrder) {
    test::ScriptedMessages messages;
    test::TempDir dir;
    test::StandardDefinitions defs;
    test::ReportPass pass(test::Noon(2026, 7, 1));
    pass.Add({});
    std::vector<int> order;
    {
        std::int32_t historyDay = -1;
        test::ReportRunOptions options;
        options.make = [&](const ReportRunSetup& setup) {
            auto run = std::make_unique<GlobalReports>(setup);
            run->SetGenerator(
                4, [&](GlobalReports&, const GlobalReportsDefinition& d) { order.push_back(d.ID); });
            run->SetGenerator(8, [&](GlobalReports& r, const GlobalReportsDefinition& d) {
                order.push_back(d.ID);
                r.AolEstimateRef() = 12;
            });
            run->SetGenerator(
                3, [&](GlobalReports&, const GlobalReportsDefinition&) { throw QuarnError("spiders"); });
            run->SetPageHistoryWriters([&](GlobalReports&, std::int32_t day) { historyDay = day; }, {});
            return run;
        };
        options.inspect = [](GlobalReports& run) { EXPECT_EQ(run.AolEstimate(), 12); };
        test::RunReports(test::SetupFor(dir / "General.db", pass), pass.Root(), defs.Lookup(), options);
        EXPECT_EQ(historyDay, pass.LastTime() - pass.LastTime() % 86400);
    }
    EXPECT_EQ(order, (std::vector<int>{8, 4}));
    EXPECT_TRUE(messages.Saw("spiders"));
}

} // namespace
} // namespace quarn

namespace quarn {
namespace {

TEST(UniqueVisitorWindows, VisitsSortedInPartsCountAsVisitsSortedAtOnce) {
    // Enough visits of one kind for the sort to be made in parts; visitors come back across the
    // month, some by cookie from changing addresses.
    std::vector<test::FixtureSession> visits;
    for (int i = 0; i < 18000; ++i) {
        const int visitor = (i * 7919) % 7000;
        test::FixtureSession v{.start = -((i * 137) % 2592000), .duration = 0};
        v.address = "10." + std::to_string(visitor / 250) + "." + std::to_string(visitor % 250) + ".1";
        if (i % 5 == 0) v.cookie = "c" + std::to_string((i * 31) % 900);
        visits.push_back(v);
    }
    const std::int32_t t = test::Noon(2026, 6, 20);
    const auto one = UniqueVisitorRows(visits, t, 1), parts = UniqueVisitorRows(visits, t, 4);
    ASSERT_EQ(one.rows.size(), 2u);
    EXPECT_GT(one.rows[1].more, 100);
    ASSERT_EQ(parts.rows.size(), 2u);
    for (std::size_t r = 0; r < 2; ++r) {
        EXPECT_EQ(parts.rows[r].period, one.rows[r].period);
        EXPECT_EQ(parts.rows[r].unique, one.rows[r].unique);
        EXPECT_EQ(parts.rows[r].once, one.rows[r].once);
        EXPECT_EQ(parts.rows[r].twice, one.rows[r].twice);
        EXPECT_EQ(parts.rows[r].more, one.rows[r].more);
        EXPECT_EQ(parts.refs[r], one.refs[r]);
    }
}

TEST(UniqueVisitorWindows, AnUnreadableAddressIsAVisitorOnlyInAWindowWithoutARealAddressAfterIt) {
    const auto r38 = UniqueVisitorRows(
        {
            {.start = -3600, .duration = 0, .address = "-"},             // in both windows
            {.start = -7200, .duration = 0, .address = "-"},             // in both windows
            {.start = -9 * 86400, .duration = 0, .address = "10.0.0.9"}, // only in the month
            {.start = -9 * 86400 + 60, .duration = 0, .address = "10.0.0.9"},
            {.start = -9 * 86400 + 120, .duration = 0, .address = "10.0.0.9"},
        },
        test::Noon(2026, 6, 20));
    ASSERT_EQ(r38.rows.size(), 2u);
    EXPECT_EQ(r38.rows[0].unique, 1); // the unreadable address, twice
    EXPECT_EQ(r38.rows[1].unique, 1); // 10.0.0.9 three times; the unreadable one is not told apart
    EXPECT_EQ(r38.rows[1].more, 1);
    EXPECT_EQ(r38.refs[0], (std::vector<std::int32_t>{}));
    EXPECT_EQ(r38.refs[1], (std::vector<std::int32_t>{2, 3, 4}));
}

TEST(UniqueVisitorWindows, CountsTakenBeforeTheTurnAreTheTurnsOwnForTheSameLastRecord) {
    const std::int32_t t = test::Noon(2026, 6, 20);
    const std::vector<test::FixtureSession> visits = {
        {.start = -3600, .duration = 0, .address = "10.0.0.1"},
        {.start = -1800, .duration = 0, .address = "10.0.0.1"},
        {.start = -900, .duration = 0, .address = "10.0.0.1"},
        {.start = -60, .duration = 0, .address = "10.0.0.2"},
        {.start = -12 * 86400, .duration = 0, .address = "10.0.0.3"},
    };
    const UniqueVisitorsOfPass atTurn = UniqueVisitorRows(visits, t);
    ASSERT_EQ(atTurn.rows.size(), 2u);
    ASSERT_EQ(atTurn.rows[0].unique, 2);
    ASSERT_EQ(atTurn.rows[1].unique, 3);
    // Ten days earlier the windows hold the oldest visit alone: counts taken for another last
    // record are counted again at the turn.
    for (const std::int32_t preparedFor : {t, t - 10 * 86400}) {
        const UniqueVisitorsOfPass ahead = UniqueVisitorRows(visits, t, 4, preparedFor);
        EXPECT_EQ(ahead.rows, atTurn.rows) << preparedFor;
        EXPECT_EQ(ahead.refs[0], atTurn.refs[0]) << preparedFor;
        EXPECT_EQ(ahead.refs[1], atTurn.refs[1]) << preparedFor;
    }
    EXPECT_EQ(atTurn.refs[1], (std::vector<std::int32_t>{0, 1, 2}));
}

// A replacement left beside the next steps tells its failure when it is joined (with one
// thread at once), and the run joins what is left when it ends.
TEST(ReplacedBeside, AFailureIsToldWhenTheWriteIsJoined) {
    for (const int threads : {1, 4}) {
        SCOPED_TRACE(threads);
        test::ScriptedMessages messages;
        test::TempDir dir;
        test::ReportPass pass(test::Noon(2026, 6, 20));
        auto setup = test::SetupFor(dir / "General.db", pass);
        setup.reportThreads = threads;
        int told = 0;
        std::atomic<bool> lastWritten{false};
        {
            GlobalReports run(setup);
            run.ReplaceBeside([] { return false; }, [&told] { ++told; });
            EXPECT_EQ(told, threads == 1 ? 1 : 0);
            run.JoinReplacedBeside();
            EXPECT_EQ(told, 1);
            run.ReplaceBeside(
                [&lastWritten] {
                    lastWritten = true;
                    return true;
                },
                [&told] { ++told; });
        }
        EXPECT_TRUE(lastWritten.load());
        EXPECT_EQ(told, 1);
    }
}

TEST(UniqueVisitorWindows, AnExistingTableGetsTheSameCompleteRowsAsANewOne) {
    test::ScriptedMessages messages;
    test::TempDir dir;
    test::StandardDefinitions defs;
    const std::int32_t t = test::Noon(2026, 6, 20);
    test::ReportPass pass(t);
    pass.Add({.start = -3600, .duration = 0, .address = "10.0.0.1"});
    pass.Add({.start = -1800, .duration = 0, .address = "10.0.0.1"});
    pass.Add({.start = -60, .duration = 0, .address = "10.0.0.2"});
    auto setup = test::SetupFor(dir / "General.db", pass);
    {
        GlobalReports run(setup);
        ASSERT_TRUE(run.OpenStores());
        run.SetEntryTable(&pass.Root());
        run.BuildReturningUsers();
        run.GenerateUniqueVisitors(defs[38], t - 1801); // one visitor, once
        run.GenerateUniqueVisitors(defs[38], t);        // r_38 now exists: the update path
    }
    const auto rows = ReadR38(dir / "General.db");
    ASSERT_EQ(rows.size(), 2u);
    for (const Row38& r : rows) {
        EXPECT_EQ(r.unique, 2);
        EXPECT_EQ(r.once, 1);
        EXPECT_EQ(r.twice, 1);
        EXPECT_EQ(r.more, 0);
    }
    EXPECT_EQ(rows[0].period.rfind("Week:", 0), 0u);
}

} // namespace
} // namespace quarn
