#include <gtest/gtest.h>

#include "ReportRowsSupport.h"
#include "reports/SessionsReport.h"

namespace quarn {
namespace {

using test::At;

const std::vector<int> kSessionColumns = {106, 102, 108, 111, 0, 109, 79, 78, 110, 113, 90};

class SessionsReport : public test::ReportRowsTest {
  protected:
    void AddSessions() {
        ReportSession& s0 = Add({{At(2009, 3, 7, 10), 1}, {At(2009, 3, 7, 10, 1), 1}});
        s0.SetCookie("c-b");
        s0.returning = true;
        ReportSession& s1 = Add({{At(2009, 3, 7, 9), 1, false, 200, 9},
                                 {At(2009, 3, 7, 9, 1), 1, false, 200, 9},
                                 {At(2009, 3, 7, 9, 2), 1, false, 200, 9},
                                 {At(2009, 3, 7, 9, 3), 1},
                                 {At(2009, 3, 7, 9, 4), 1}});
        s1.SetUserName("bob");
        s1.spider = true;
        s1.netPages = 1;
        ReportSession& s2 =
            Add({{At(2009, 3, 7, 11), 0.5f}, {At(2009, 3, 7, 11, 1), 0.5f}, {At(2009, 3, 7, 11, 2), 0.5f}});
        s2.SetClientAddress("10.0.0.3");
        s2.robot = true;
        ReportSession& s3 = Add({{At(2009, 3, 7, 8), 1}, {At(2009, 3, 7, 8, 1), 1}});
        s3.SetSpecialCookie("sp");
        ReportSession& s4 = Add({{At(2009, 3, 7, 7), 1}, {At(2009, 3, 7, 7, 1), 1}});
        s4.aol = true;
        s4.SetClientAddress("172.16.0.9");
        ReportSession& s5 = Add({{At(2009, 3, 7, 12), 4, false, 200, 4}});
        s5.SetCookie("c-a");
    }
    std::vector<std::int32_t> Order(const ResultTable& t, const ReportOutput& out) {
        std::vector<std::int32_t> numbers;
        for (const auto& r : test::AllRows(out))
            numbers.push_back(Int(t, r, 113));
        return numbers;
    }
};

TEST_F(SessionsReport, EverySortColumnOrdersLargestFirstAndLastMetFirstAmongEquals) {
    const ResultTable t = Table(36, kSessionColumns);
    AddSessions();
    definition_.max_number_displayed = -1;
    struct Case {
        int column;
        std::vector<std::int32_t> order;
    } cases[] = {
        {1, {5, 2, 0, 1, 3}},
        {2, {5, 3, 2, 1, 0}},
        {3, {3, 0, 5, 1, 2}},
        {4, {2, 3, 1, 5, 0}},
        {5, {2, 1, 5, 3, 0}},
        {6, {2, 3, 0, 1, 5}},
        {7, {5, 1, 3, 2, 0}},
        {8, {1, 2, 3, 0, 5}},
        {9, {1, 5, 3, 0, 2}},
        {10, {0, 5, 3, 2, 1}},
        {0, {}},
    };
    for (const Case& c : cases) {
        definition_.defSortCol = c.column;
        // Without an estimate there is no AOL row.
        const ReportOutput out =
            BuildSessionsReport(t, definition_, Inputs(At(2009, 3, 7, 7), At(2009, 3, 7, 12)), "");
        EXPECT_EQ(Order(t, out), c.order) << "sort column " << c.column;
    }
}

TEST_F(SessionsReport, RowCellsTheDisplayLimitAndTheAolRow) {
    const ResultTable t = Table(36, kSessionColumns);
    AddSessions();
    definition_.defSortCol = 1;
    definition_.max_number_displayed = 3; // two session rows, then the AOL row
    ReportRunInputs in = Inputs(At(2009, 3, 7, 7), At(2009, 3, 7, 12));
    in.aolRatio = 0.25;
    in.sessionNumberBase = 99;
    const ReportOutput out = BuildSessionsReport(t, definition_, in, "quarn_id");
    const auto records = test::AllRows(out);
    EXPECT_EQ(aolEstimate_, 1); // five counted sessions x 0.25
    ASSERT_EQ(records.size(), 3u);

    const auto& first = records[0];
    EXPECT_EQ(Int(t, first, 106), At(2009, 3, 7, 12));
    EXPECT_EQ(Text(t, first, 102), "c-a");
    EXPECT_EQ(CellOf(t, first, 108).number, 0);
    EXPECT_EQ(CellOf(t, first, 111).number, 0);
    EXPECT_EQ(Int(t, first, 0), 0);
    EXPECT_EQ(Int(t, first, 109), 1);
    EXPECT_EQ(Int(t, first, 79), 1);
    EXPECT_DOUBLE_EQ(Real(t, first, 78), 4.0);
    EXPECT_EQ(Text(t, first, 110), "No");
    EXPECT_EQ(Int(t, first, 113), 5 + 100);
    EXPECT_EQ(static_cast<std::uint32_t>(Int(t, first, 90)), 0x0A000001u);

    const auto& robot = records[1];
    EXPECT_EQ(Text(t, robot, 102), "10.0.0.3");
    EXPECT_EQ(CellOf(t, robot, 108).number, 3);
    EXPECT_EQ(CellOf(t, robot, 111).number, 2);
    EXPECT_DOUBLE_EQ(Real(t, robot, 78), 1.5);

    const auto& aol = records[2];
    EXPECT_EQ(le::GetI32(aol.data()), 3);
    EXPECT_EQ(Int(t, aol, 106), At(2009, 3, 7, 7));
    EXPECT_EQ(Text(t, aol, 102), "1 estimated AOL America visitors");
    EXPECT_EQ(CellOf(t, aol, 108).number, 3);
    EXPECT_EQ(Int(t, aol, 0), 2);
    EXPECT_EQ(Int(t, aol, 79), 2);
    EXPECT_EQ(Text(t, aol, 110), "");
    EXPECT_EQ(Int(t, aol, 113), -1);
    EXPECT_EQ(static_cast<std::uint32_t>(Int(t, aol, 90)), 0xAC100009u);
}

TEST_F(SessionsReport, IdentityKindsReturningTextsAndAnEarlierEstimate) {
    const ResultTable t = Table(36, kSessionColumns);
    AddSessions();
    definition_.defSortCol = 1;
    definition_.max_number_displayed = -1;
    aolEstimate_ = 7; // set by an earlier report of the run
    ReportRunInputs in = Inputs(At(2009, 3, 7, 7), At(2009, 3, 7, 12));
    in.aolRatio = 0.25;
    const ReportOutput out = BuildSessionsReport(t, definition_, in, "NULL");
    const auto records = test::AllRows(out);
    EXPECT_EQ(aolEstimate_, 7);
    struct Row {
        const char* identity;
        int kind;
        const char* returning;
    } rows[] = {{"c-a", 0, "?"}, {"10.0.0.3", 3, "?"}, {"c-b", 0, "Yes"},
                {"bob", 1, "?"}, {"sp", 2, "?"},       {"7 estimated AOL America visitors", 3, ""}};
    ASSERT_EQ(records.size(), std::size(rows));
    for (std::size_t i = 0; i < records.size(); ++i) {
        EXPECT_EQ(Text(t, records[i], 102), rows[i].identity);
        EXPECT_EQ(CellOf(t, records[i], 108).number, rows[i].kind) << rows[i].identity;
        EXPECT_EQ(Text(t, records[i], 110), rows[i].returning) << rows[i].identity;
    }
    // Every session behind the proxy or excluded: no row at all, not even the AOL row.
    definition_.excludeHumans = definition_.excludeSpider = definition_.excludeAbnormalVisits = true;
    EXPECT_TRUE(test::AllRows(BuildSessionsReport(t, definition_, in, "")).empty());
}

} // namespace
} // namespace quarn
