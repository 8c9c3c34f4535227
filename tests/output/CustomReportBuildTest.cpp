#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "ClickPathStoreFixture.h"
#include "ScriptedMessages.h"
#include "TempDir.h"
#include "output/CustomReportBuild.h"
#include "output/UsersDetails.h"
#include "platform/Bytes.h"
#include "reports/ClickPathRowRefs.h"
#include "reports/ResultReader.h"
#include "util/Calendar.h"
#include "visitors/IdentityQueries.h"

namespace fs = std::filesystem;

namespace quarn::test {
namespace {

constexpr std::int32_t kDay = 86400;
constexpr std::int32_t kBase = 500000000;

class CustomReport : public ::testing::Test {
  protected:
    void SetUp() override {
        // Pages 1 "/shop/a", 2 "/home"; the hits of sessions 0 to 5.
        WriteClickPathHits(clp, {{1, "/shop/a"}, {2, "/home"}}, {{7, "shoes"}},
                           {{0, 1, kBase},
                            {1, 1, kBase + kDay},
                            {2, 1, kBase + 2 * kDay},
                            {3, 1, kBase + 3 * kDay},
                            {4, 1, kBase + 4 * kDay},
                            {5, 1, kBase + 5 * kDay},
                            {6, 2, kBase + 6 * kDay}});
        // Sessions 0-2: cookie 1 (u1); 3: cookie 2 (u2); 4: cookie 3 (u3) and the name alice (u2);
        // 5: cookie 3 (u3, without details); 6: a page that does not match.
        WriteClickPathMasters(clp, {{0, 1, 0, kBase},
                                    {1, 1, 0, kBase + kDay},
                                    {2, 1, 0, kBase + 2 * kDay},
                                    {3, 2, 0, kBase + 3 * kDay},
                                    {4, 3, 1, kBase + 4 * kDay},
                                    {5, 3, 0, kBase + 5 * kDay},
                                    {6, 2, 0, kBase + 6 * kDay}});
        DBInterface store;
        ASSERT_EQ(store.openDatabase(clp), 0);
        const LookupTableLayout cookies{kCookiesTable, "NUM", "COOKIE_NAME", kIdentityTextWidth};
        ASSERT_EQ(AppendNumberedTexts(store, clp, cookies, {{1, "ck1"}, {2, "ck2"}, {3, "ck3"}}, 1), 0);
        ASSERT_EQ(AppendNumberedTexts(store, clp, kRegUsersTable, {{1, "alice"}}, 1), 0);
        store.closeDatabase(clp);

        const UsersDetailsFiles files(db);
        ASSERT_TRUE(files.WriteCookieUserIds({{"ck1", "u1"}, {"ck2", "u2"}, {"ck3", "u3"}}));
        ASSERT_TRUE(files.WriteAuthUserIds({{"alice", "u2"}}));
        ASSERT_TRUE(files.WriteMainTable({{"u1", {"u1", std::string(49, 'a'), std::string(60, 'n')}},
                                          {"u2", {"u2", std::string(50, 'b')}}},
                                         {"USER_ID", "STRING (Name)", "NUMBER"}));
    }
    CustomReportRequest Request(int kind, std::string value, std::int32_t from, std::int32_t to) {
        CustomReportRequest r;
        r.condition = {kind, std::move(value), from, to};
        r.columns = {"Name", "NUMBER", "Missing"};
        r.resultStore = dir.path() / "results.db";
        r.clickPathStore = clp;
        r.detailsFolder = db;
        return r;
    }
    std::string Read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }

    ScriptedMessages messages;
    TempDir dir;
    fs::path clp = dir.path() / "resultsclp.db";
    fs::path db = dir.path() / "db";
};

TEST_F(CustomReport, OneRowPerUserWithItsSessionsAndItsDetails) {
    const CustomReportBuild build = BuildCustomReport(Request(4, "/shop", kBase, kBase + 10 * kDay));
    ASSERT_TRUE(build.completed);
    ASSERT_EQ(build.users.size(), 3u);
    EXPECT_EQ(build.users.at("u1").sessions, (std::set<std::int32_t>{0, 1, 2}));
    EXPECT_EQ(build.users.at("u2").sessions, (std::set<std::int32_t>{3, 4})) << "the name's user wins";
    EXPECT_EQ(build.users.at("u3").row, 0) << "no details, no row";
    ASSERT_EQ(build.records.size(), 2u);
    const std::string& u1 = build.records[0];
    ASSERT_EQ(u1.size(), 4u + 150u);
    EXPECT_EQ(le::GetI32(u1.data()), 1);
    EXPECT_EQ(u1.substr(4, 50), std::string(49, 'a') + '\0') << "a 49-byte value keeps its zero";
    EXPECT_EQ(u1.substr(54, 50), std::string(50, 'n')) << "a 60-byte value is cut";
    EXPECT_EQ(u1.substr(104, 50), std::string(50, '\0'));
    EXPECT_EQ(le::GetI32(build.records[1].data()), 2);
    EXPECT_EQ(build.records[1].substr(4, 50), std::string(50, 'b'));
    EXPECT_EQ(build.Sessions(), 5);

    const fs::path store = dir.path() / "cust_rep.db", refs = dir.path() / "clPathRefs42";
    ASSERT_TRUE(WriteCustomReport(store, refs, Request(4, "", 0, 0).columns, build));
    auto reader = ResultReader::Open(store, 42, nullptr);
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->RowCount(), 2u);
    std::vector<std::int32_t> ids;
    CollectRowClickPathIds(42, 1, store, ids, false, "", nullptr);
    EXPECT_EQ(ids, (std::vector<std::int32_t>{0, 1, 2}));
    ids.clear();
    CollectRowClickPathIds(42, 2, store, ids, false, "", nullptr);
    EXPECT_EQ(ids, (std::vector<std::int32_t>{3, 4}));

    // A cancelled build keeps the written report.
    const std::string before = Read(store) + Read(refs);
    CustomReportRequest cancelled = Request(4, "/shop", kBase, kBase + 10 * kDay);
    cancelled.cancelled = [] { return true; };
    EXPECT_FALSE(BuildCustomReport(cancelled).completed);
    EXPECT_EQ(Read(store) + Read(refs), before);
}

TEST_F(CustomReport, TheDatesChooseTheSessions) {
    struct Case {
        int kind;
        std::int32_t from, to;
        std::size_t users;
    } cases[] = {
        {4, 0, 0, 0},                            // a query segment needs a date range
        {4, kBase + kDay, kBase + kDay + 10, 1}, // session 1 only
        {4, kBase + 20 * kDay, 0, 0},            // nothing in range
        {4, 0, kBase + 10 * kDay, 0},            // from 0 with a to: no session by date
        {2, 0, kBase, 0},                        // kinds 1-3 without a result store: nobody
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        const CustomReportBuild build = BuildCustomReport(Request(c.kind, "/shop", c.from, c.to));
        ASSERT_TRUE(build.completed);
        EXPECT_EQ(build.users.size(), c.users);
    }
    CustomReportRequest none = Request(4, "/shop", kBase, kBase + 10 * kDay);
    none.columns.clear();
    const CustomReportBuild build = BuildCustomReport(none);
    ASSERT_EQ(build.records.size(), 2u);
    EXPECT_EQ(build.records[0].size(), 4u);
    none.clickPathStore = dir.path() / "none.db";
    EXPECT_FALSE(BuildCustomReport(none).completed);
    EXPECT_TRUE(messages.Saw("Your project needs to be built with log files before to run this report!"));
}

} // namespace
} // namespace quarn::test

namespace quarn::test {
namespace {

TEST(CustomReportDates, ParseDateTextReadsTheDayOfTheText) {
    auto at = [](int y, int m, int d, int h, int mi, int s) {
        std::tm t{};
        t.tm_year = y - 1900, t.tm_mon = m - 1, t.tm_mday = d, t.tm_hour = h, t.tm_min = mi, t.tm_sec = s;
        return DateToSeconds(t);
    };
    struct Case {
        const char* text;
        bool endOfDay, ok;
        std::int32_t seconds;
    } cases[] = {
        {"2009/03/07", false, true, at(2009, 3, 7, 0, 0, 0)},
        {"2009-03-07", false, true, at(2009, 3, 7, 0, 0, 0)},
        {"2009.3.7 and more", false, true, at(2009, 3, 7, 0, 0, 0)},
        {"2009/03/07", true, true, at(2009, 3, 7, 23, 59, 59)},
        {"2009/03/32", false, true, at(2009, 3, 32, 0, 0, 0)},
        {"2009/00/07", false, true, 0},
        {"09/03/07", false, false, -7},
        {"20090307", false, false, -7},
        {"2009/03", false, false, -7},
        {"2009/03/33", false, false, -7},
        {"2009/13/01", false, false, -7},
        {"2101/01/01", false, false, -7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::int32_t seconds = -7;
        EXPECT_EQ(ParseDateText(c.text, c.endOfDay, seconds), c.ok);
        EXPECT_EQ(seconds, c.seconds);
    }
}

} // namespace
} // namespace quarn::test
