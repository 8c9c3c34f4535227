// The lines of the visitor list of a report row and the kept rows of the list window.
#include <gtest/gtest.h>

#include "TempDir.h"
#include "VisitStoreFixture.h"
#include "clickpath/VisitorLines.h"
#include "clickpath/VisitorListRows.h"
#include "visitors/ZoneManager.h"

namespace quarn {
namespace {

using test::FixtureVisit;
using test::TempDir;
using test::VisitStoreContent;

// Answers a fixed name per first address byte; "UNRESOLVED" otherwise.
class FixedZones final : public ZoneManager {
  public:
    explicit FixedZones(std::map<std::string, std::string, std::less<>> byPrefix)
        : byPrefix_(std::move(byPrefix)) {}
    const std::string& FindZone(std::string_view address, bool, int) const override {
        for (const auto& [prefix, name] : byPrefix_)
            if (address.substr(0, prefix.size()) == prefix) return name;
        return Unresolved();
    }
    const std::string& FindZoneByNumber(std::uint32_t) const override { return Unresolved(); }
    std::size_t EntryCount() const override { return byPrefix_.size(); }

  private:
    std::map<std::string, std::string, std::less<>> byPrefix_;
};

VisitStoreContent LinesStore(bool oldMaster = false) {
    VisitStoreContent c;
    c.oldMaster = oldMaster;
    c.pages = {{1, "/"}};
    c.refererPages = {{1, "-"}};
    c.cookies = {{1, "ck-one"}};
    c.shortReferrers = {{1, "search.example"}, {2, "googleads.g.doubleclick.net"}};
    c.visits = {
        {.session = 1,
         .cookie = 1,
         .ip = 0x01020304,
         .firstDate = 0,
         .pages = 3,
         .flags = 0x800,
         .extref = 1,
         .hits = 9,
         .files = 4},
        {.session = 2, .ip = 0, .firstDate = -1, .pages = 12, .extref = 2, .hits = 1, .files = 0},
        {.session = 3,
         .ip = 0x0a000001,
         .firstDate = 86400 + 3661,
         .pages = 100,
         .flags = 0x1000,
         .extref2 = 5,
         .hits = 2,
         .files = 2},
    };
    return c;
}

class VisitorLinesStore : public ::testing::Test {
  protected:
    VisitorLineRequest Request(std::vector<std::int32_t> ids) {
        VisitorLineRequest r;
        r.store = path;
        r.ids = std::move(ids);
        r.countries = &countries;
        return r;
    }
    TempDir dir;
    std::filesystem::path path = dir.path() / "clp.db";
    FixedZones countries{{{"1.", "AUSTRALIA"}, {"10.", "PRIVATE"}}};
};

TEST_F(VisitorLinesStore, VisitorLinesOfRowSessions) {
    test::WriteVisitStore(path, LinesStore());
    VisitorLines out;
    ASSERT_TRUE(BuildVisitorLines(Request({1, -1, 2, 77, 3}), out));
    using Line = std::vector<std::string>;
    ASSERT_EQ(out.lines.size(), 4u);
    EXPECT_EQ(out.lines[0][0], "1.2.3.4");
    EXPECT_EQ(out.lines[0][2], "3");
    EXPECT_EQ(out.lines[0][3], "4"); // NB_HITS_FILES
    EXPECT_EQ(out.lines[0][4], "AUSTRALIA");
    EXPECT_EQ(out.lines[0][5], "search.example");
    EXPECT_EQ(out.lines[1], (Line{kAolGroupText, "-", "-", "-"}));
    EXPECT_EQ(out.lines[2], (Line{kAolUserText, "?", "12", "0", "UNITED STATES", kDisplayNetworkText}));
    EXPECT_EQ(out.lines[3][1].substr(10), " 01:01:01");
    EXPECT_EQ(out.lines[3][5], kDisplayNetworkText); // EXTREF_SHORT2 set
    EXPECT_EQ(out.ids, (std::vector<std::int32_t>{1, 2, 3}));
    EXPECT_EQ(out.addresses, (std::vector<std::string>{"1.2.3.4", kAolUserText, "10.0.0.1"}));
    EXPECT_EQ(out.marked, (std::set<std::int32_t>{1}));
    EXPECT_FALSE(out.locationColumn);
}

TEST_F(VisitorLinesStore, VisitorLinesVariants) {
    test::WriteVisitStore(path, LinesStore(true));
    struct Case {
        const char* name;
        int mode;
        std::int32_t report;
        bool firstRow;
        bool zones;
        std::vector<std::string> first;
    };
    FixedZones custom{{{"1.2.", "OFFICE"}}};
    const Case cases[] = {
        {"19 fields: NB_HITS", 1, 5, false, false, {"1.2.3.4", "", "3", "9", "AUSTRALIA", "search.example"}},
        {"mode 2: cookie name", 2, 5, false, false, {"ck-one", "", "3", "9", "AUSTRALIA", "search.example"}},
        {"report 23 first row", 1, 23, true, false, {"1.2.3.4", "", "3", "9", "AUSTRALIA", "-"}},
        {"custom zones",
         1,
         5,
         false,
         true,
         {"1.2.3.4", "", "3", "9", "AUSTRALIA", "search.example", "OFFICE"}},
    };
    for (const Case& c : cases) {
        VisitorLineRequest r = Request({1, 3});
        r.mode = c.mode;
        r.shownReport = c.report;
        r.firstListRowSelected = c.firstRow;
        if (c.zones) r.customZones = &custom;
        VisitorLines out;
        ASSERT_TRUE(BuildVisitorLines(r, out)) << c.name;
        std::vector<std::string> first = out.lines[0];
        first[1].clear();
        EXPECT_EQ(first, c.first) << c.name;
        EXPECT_EQ(out.lines[1].size(), c.first.size()) << c.name;
    }
    // Mode 2 keeps the address of a session without a cookie name.
    VisitorLineRequest r = Request({3});
    r.mode = 2;
    VisitorLines out;
    ASSERT_TRUE(BuildVisitorLines(r, out));
    EXPECT_EQ(out.lines[0][0], "10.0.0.1");
}

TEST_F(VisitorLinesStore, VisitorLinesOfTheDetailList) {
    VisitStoreContent c = LinesStore();
    c.visits.push_back(
        {.session = 3, .ip = 0x0a000009, .firstDate = -1, .pages = 1}); // a second record of id 3
    test::WriteVisitStore(path, c);
    FixedZones custom{{{"1.2.", "OFFICE"}}};
    VisitorLineRequest r = DetailListLineRequest(Request({2, 3}));
    r.customZones = &custom;
    VisitorLines out;
    ASSERT_TRUE(BuildVisitorLines(r, out));
    using Line = std::vector<std::string>;
    ASSERT_EQ(out.lines.size(), 3u);
    EXPECT_EQ(out.lines[0], (Line{kDetailAolText, "?", "12", "0", "UNRESOLVED", kContentNetworkText}));
    EXPECT_EQ(out.lines[2][0], "10.0.0.9");
    EXPECT_EQ(out.ids, (std::vector<std::int32_t>{2, 3, 3}));
    EXPECT_EQ(out.flags.size(), 3u); // one flag per line, so the list's marks stay on their rows
    EXPECT_FALSE(out.locationColumn);
}

TEST_F(VisitorLinesStore, VisitorLinesLocationTexts) {
    test::WriteVisitStore(path, LinesStore());
    struct Case {
        const char* name;
        bool found;
        std::string city, region, org;
        bool orgDb;
        std::string text;
    };
    const Case cases[] = {
        {"city and region", true, "Perth", "WA", "", false, "Perth (WA)"},
        {"org database open", true, "Perth", "WA", "", true, "Perth"},
        {"city and org", true, "Perth", "WA", "Acme", false, "Perth/Acme"},
        {"org only", false, "", "", "Acme", false, "Acme"},
        {"N/A org", true, "Perth", "", "N/A", false, "Perth"},
        {"nothing", false, "", "", "", false, ""},
    };
    for (const Case& c : cases) {
        VisitorLineRequest r = Request({1});
        r.organisationDbOpen = c.orgDb;
        r.location = [&](const std::string& address, std::string& city, std::string& region,
                         std::string& org) {
            EXPECT_EQ(address, "1.2.3.4");
            city = c.city;
            region = c.region;
            org = c.org;
            return c.found;
        };
        VisitorLines out;
        ASSERT_TRUE(BuildVisitorLines(r, out));
        ASSERT_EQ(out.lines[0].size(), 7u) << c.name;
        EXPECT_EQ(out.lines[0][6], c.text) << c.name;
    }
}

TEST_F(VisitorLinesStore, VisitorLinesProgressCancelAndMissingStore) {
    VisitStoreContent c = LinesStore();
    test::WriteVisitStore(path, c);
    std::vector<std::int32_t> ids(2500, 1);
    std::vector<int> seen;
    VisitorLines out;
    ASSERT_TRUE(BuildVisitorLines(Request(ids), out, [&](int p) { seen.push_back(p); }));
    EXPECT_EQ(seen, (std::vector<int>{40, 80}));
    EXPECT_EQ(out.lines.size(), 2500u);
    EXPECT_EQ(VisitorLinesProgressText(40), "In progress: 40 % of the data loaded , pleas wait");

    VisitorLines cancelled;
    EXPECT_FALSE(BuildVisitorLines(Request(ids), cancelled, {}, [] { return true; }));
    EXPECT_TRUE(cancelled.lines.empty());

    VisitorLineRequest missing = Request({1});
    missing.store = dir.path() / "none.db";
    VisitorLines none;
    EXPECT_FALSE(BuildVisitorLines(missing, none));
}

TEST(VisitorListRows, FillSortAndCopy) {
    const std::vector<std::vector<std::string>> lines = {
        {"1.1.1.1", "2024/01/01 00:00:00", "7", "1", "X", "-"},
        {kAolGroupText, "-", "-", "-"},
        {"2.2.2.2", "2024/01/01 00:00:01", "12", "2", "Y", "-", "Perth"},
        {"3.3.3.3", "2024/01/01 00:00:02", "100", "3", "Z", "-", "Oslo", "extra"},
    };
    const std::vector<std::int32_t> visits = {5, 3, 9};
    const std::vector<std::int32_t> flags = {0, 0x1000, 0};
    const std::set<std::int32_t> marked = {9};
    const std::vector<std::string> keys = {"k1", "k2", "k3"};
    VisitorListRows rows;
    rows.Fill({&lines, &visits, &flags, &marked, &keys, true});
    ASSERT_EQ(rows.Size(), 4u);
    EXPECT_EQ(rows.VisibleCells(), 6u);
    EXPECT_EQ(rows.Row(0).SortKey(2), "   7");
    EXPECT_EQ(rows.Row(0).SortKey(6), "-"); // a missing city
    EXPECT_EQ(rows.Row(0).SortKey(7), "0"); // the hidden row number
    EXPECT_EQ(rows.Row(1).visitNumber, -1);
    EXPECT_EQ(rows.Row(1).Key(), "AOL");
    EXPECT_EQ(rows.Row(2).visitNumber, 3); // the AOL row consumes no visit number
    EXPECT_EQ(rows.Row(2).possibleSpider, 1);
    EXPECT_EQ(rows.Row(3).marked, 1);
    EXPECT_EQ(rows.Row(3).SortKey(7), "3"); // an over-long row is trimmed to the list's cells
    EXPECT_EQ(rows.Row(3).Key(), "k3");

    const std::vector<std::size_t> all = {0, 2, 3};
    EXPECT_EQ(rows.SortedOrder(all, 2, false), (std::vector<std::size_t>{3, 2, 0}));
    EXPECT_EQ(rows.SortedOrder(all, 2, true), (std::vector<std::size_t>{0, 2, 3}));

    EXPECT_EQ(rows.CopyText({0, 3}),
              "IP/Cookie\tTime In\tNb Pages\tNb Hits Files\tCountry\tReferrer\tCity/Organisation\tIP\r\n"
              "1.1.1.1\t2024/01/01 00:00:00\t7\t1\tX\t-\tk1\r\n"
              "3.3.3.3\t2024/01/01 00:00:02\t100\t3\tZ\t-\tk3\r\n");
}

} // namespace
} // namespace quarn
