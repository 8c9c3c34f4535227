#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <ctime>
#include <set>

#include "TempDir.h"
#include "goals/ActionClasses.h"
#include "platform/Bytes.h"
#include "reports/ReportListRows.h"
#include "reports/ReportSessionView.h"
#include "reports/ResultTables.h"
#include "util/Calendar.h"

namespace quarn {
namespace {

// Records given cell by cell, in the columns of the test.
class FakeRecords final : public ListRecords {
  public:
    void Add(std::int32_t key, std::vector<ResultCell> cells) {
        keys_.push_back(key);
        cells_.push_back(std::move(cells));
    }
    std::size_t Count() const override { return keys_.size(); }
    std::int32_t Key(std::size_t i) const override { return keys_[i]; }
    ResultCell Cell(std::size_t i, std::size_t c) const override {
        return c < cells_[i].size() ? cells_[i][c] : ResultCell{};
    }

  private:
    std::vector<std::int32_t> keys_;
    std::vector<std::vector<ResultCell>> cells_;
};

ResultColumn Col(int code, CellKind kind, int width = 4, std::string caption = "c", int field = 0) {
    ResultColumn c;
    c.code = code;
    c.kind = kind;
    c.width = width;
    c.caption = std::move(caption);
    c.field = field;
    return c;
}
ResultColumn Percent(bool vert, bool horiz) {
    ResultColumn c = Col(-1, CellKind::Percent, 0, "%");
    c.percentVert = vert;
    c.percentHoriz = horiz;
    return c;
}
ResultCell Num(std::int64_t n, CellKind kind = CellKind::Integer) {
    ResultCell c;
    c.kind = kind;
    c.number = n;
    return c;
}
ResultCell Real(double v) {
    ResultCell c;
    c.kind = CellKind::Real;
    c.real = v;
    return c;
}
ResultCell Text(std::string t, CellKind kind = CellKind::Text) {
    ResultCell c;
    c.kind = kind;
    c.text = std::move(t);
    return c;
}
ResultCell Goal(std::string rate, std::int32_t count, float cost = 0, float revenue = 0) {
    ResultCell c = Text(std::move(rate), CellKind::Goal);
    c.count = count;
    c.cost = cost;
    c.revenue = revenue;
    return c;
}
const ResultCell kNone{};

GlobalReportsDefinition Definition(int sortCol = 1, int ascending = 0, std::string detail = "NULL") {
    GlobalReportsDefinition d;
    d.defSortCol = sortCol;
    d.int_col10 = ascending;
    d.text_col17 = std::move(detail);
    return d;
}

std::vector<std::string> ShownColumn(const ReportListContent& content, std::size_t column) {
    std::vector<std::string> out;
    for (std::size_t r : content.topRows)
        out.push_back(content.rows[r].Shown(content.columns[column].cell));
    return out;
}
std::vector<std::string> KeyColumn(const ReportListContent& content, std::size_t column) {
    std::vector<std::string> out;
    for (std::size_t r : content.topRows)
        out.emplace_back(content.rows[r].SortKey(content.columns[column].cell));
    return out;
}
using Texts = std::vector<std::string>;

TEST(ReportListRows, EveryCellKindHasItsTextAndPaddedSortKey) {
    std::tm t{};
    t.tm_year = 125, t.tm_mon = 0, t.tm_mday = 2, t.tm_hour = 3, t.tm_min = 4, t.tm_sec = 5;
    const std::int32_t when = DateToSeconds(t);
    const std::vector<ResultColumn> cols = {
        Col(77, CellKind::Text, 50, "Spider"), Col(200, CellKind::Integer, 2),
        Col(106, CellKind::DateTime),          Col(108, CellKind::Code, 2),
        Col(111, CellKind::Code, 2),           Col(105, CellKind::Text, 258),
        Col(83, CellKind::CountedText, 10),    Col(78, CellKind::Real, 8, "KB"),
        Col(79, CellKind::Integer, 4),         Col(113, CellKind::ClickPathRef),
    };
    FakeRecords records;
    records.Add(1, {Text("a"), Num(0), Num(when, CellKind::DateTime), Num(0, CellKind::Code),
                    Num(0, CellKind::Code), Text("/x.html404"), Text("12:34:56", CellKind::CountedText),
                    Real(1.5), Num(9), Num(17, CellKind::ClickPathRef)});
    records.Add(2, {Text("b"), Num(-1), kNone, Num(1, CellKind::Code), Num(1, CellKind::Code), Text("abc"),
                    kNone, Real(1234.567), Num(10), kNone});
    records.Add(3, {Text("c"), Num(-2), kNone, Num(2, CellKind::Code), Num(2, CellKind::Code)});
    records.Add(4, {Text("d"), Num(7), kNone, Num(3, CellKind::Code), Num(3, CellKind::Code)});
    const ReportListContent c = BuildReportListRows(3, Definition(), cols, records, {});
    ASSERT_EQ(c.columns.size(), cols.size());
    EXPECT_EQ(ShownColumn(c, 1), (Texts{"   ?", "   ?", " N/A ", "7"}));
    EXPECT_EQ(KeyColumn(c, 1), (Texts{"       ?", "       ?", "    N/A ", "       7"}));
    EXPECT_EQ(ShownColumn(c, 2)[0], "2025/01/02 03:04:05");
    EXPECT_EQ(ShownColumn(c, 3), (Texts{"Cookie", "Auth. User", "Sess Cookie", "IP"}));
    EXPECT_EQ(ShownColumn(c, 4), (Texts{"Person", "Spider", "Robot?", "Robot?"}));
    EXPECT_EQ(ShownColumn(c, 5), (Texts{"/x.html", "abc", "", ""}));
    EXPECT_EQ(KeyColumn(c, 5)[0], "/x.html") << "text cells are not padded";
    EXPECT_EQ(ShownColumn(c, 6)[0], "12:34:");
    EXPECT_EQ(KeyColumn(c, 6)[0], "  12:34:");
    EXPECT_EQ(ShownColumn(c, 7)[0], " 1.50");
    EXPECT_EQ(KeyColumn(c, 7)[0].size(), 15u) << "F_KB keys are 15 wide";
    EXPECT_EQ(ShownColumn(c, 8), (Texts{"9", "10", "0", "0"}));
    EXPECT_LT(KeyColumn(c, 8)[0], KeyColumn(c, 8)[1]) << "9 sorts before 10";
    EXPECT_EQ(ShownColumn(c, 9)[0], "View Detail");
    EXPECT_EQ(KeyColumn(c, 9)[0], "      17");
    EXPECT_EQ(c.linkColumns, (std::vector<std::int32_t>{9}));
    EXPECT_TRUE(c.rows[0].HasLinkInColumn(9));
    EXPECT_EQ(c.columns[0].caption, std::string(12, ' ') + "Spider" + std::string(12, ' '));
}

TEST(ReportListRows, TenDigitCountsSortAfterNineDigitOnes) {
    const std::vector<ResultColumn> cols = {Col(85, CellKind::Text, 40), Col(81, CellKind::Integer)};
    FakeRecords records;
    records.Add(1, {Text("a"), Num(999999999)});
    records.Add(2, {Text("b"), Num(1000000000)});
    records.Add(3, {Text("c"), Num(5)});
    const ReportListContent c = BuildReportListRows(5, Definition(), cols, records, {});
    const Texts keys = KeyColumn(c, 1);
    EXPECT_EQ(keys[0].size(), 10u);
    EXPECT_LT(keys[2], keys[0]);
    EXPECT_LT(keys[0], keys[1]);
    EXPECT_EQ(ShownColumn(c, 1), (Texts{"999999999", "1000000000", "5"}));
}

TEST(ReportListRows, GoalCellsByPercentSettingAndMoneyMode) {
    GoalState goals;
    ActionDef counted;
    counted.id = 1;
    counted.b_percent = false;
    counted.evaluator = std::make_shared<ActionAcceptCookies>(1);
    ActionDef rate = counted;
    rate.id = 2;
    rate.b_percent = true;
    rate.longDescription = "Accepts <b>cookies</b>";
    ActionDef money = counted;
    money.id = 3;
    money.cost_type1 = 1;
    money.b_percent = true;
    goals.goals = {counted, rate, money};
    const std::vector<ResultColumn> cols = {Col(18, CellKind::Text, 255, "Phrase"), Col(0, CellKind::Integer),
                                            Col(0x2001, CellKind::Goal, 25), Col(0x2002, CellKind::Goal, 25),
                                            Col(0x6003, CellKind::Goal, 25)};
    FakeRecords records;
    records.Add(1,
                {Text("kw"), Num(10), Goal(" 25.00", 6), Goal(" 12.50", 8), Goal(" 50.00", 2, 5.0f, 3.0f)});
    records.Add(
        2, {Text("free"), Num(4), Goal(" 50.00", 3), Goal("   ?  ", 0), Goal(" 50.00", 2, 0.001f, 3.0f)});
    records.Add(3,
                {Text("win"), Num(4), Goal(" 50.00", 5), Goal("  0.00", 0), Goal(" 50.00", 2, 1.0f, 7.0f)});
    const std::map<std::string, float> prices = {{"kw", 0.4f}};

    struct Case {
        int mode;
        bool subtract;
        Texts money;
        const char* caption;
    } cases[] = {
        {0, false, {" 50.00", " 50.00", " 50.00"}, "c"},
        {1, false, {"(1.00)", "3.00", "6.00"}, "Net Revenue"},
        {2, false, {"0.75", "  ?   ", "7.00"}, "ROI"},
        {3, false, {"4.00", "0.00", "1.00"}, "Cost"},
        {3, true, {"5.00", "0.00", "1.00"}, "Cost"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << k.mode << (k.subtract ? " subtract" : ""));
        goals.goals[2].cost_type2 = k.subtract ? 3 : 0;
        ReportListState state;
        state.goals = &goals;
        state.prices = &prices;
        state.goalValueMode = k.mode;
        const ReportListContent c = BuildReportListRows(18, Definition(), cols, records, state);
        EXPECT_TRUE(c.goalValueFlag);
        EXPECT_EQ(c.goalSubtractMode, k.subtract);
        EXPECT_EQ(ShownColumn(c, 2), (Texts{"1", "1", "2"})) << "count x rate / 100, a fraction of .5 down";
        EXPECT_EQ(ShownColumn(c, 3), (Texts{" 12.50", "   ?  ", "  0.00"}));
        EXPECT_EQ(ShownColumn(c, 4), k.money);
        EXPECT_EQ(c.columns[4].caption, k.caption);
        EXPECT_EQ(KeyColumn(c, 4)[0].size(), k.mode == 0 ? 6u : 9u);
        EXPECT_EQ(c.columns[3].tooltip, "Accepts <b>cookies</b>");
    }
    goals.goals[2].evaluator = std::make_shared<ActionComingBack>("3", 3);
    GlobalReportsDefinition def;
    def.columns = {{18, "Phrase"}, {0x6003, "Back"}};
    EXPECT_FALSE(ReportShowsGoalMoney(def, &goals)) << "a coming-back goal's cost is no money column";
    def.columns.push_back({0x6009, "Gone"});
    EXPECT_TRUE(ReportShowsGoalMoney(def, &goals)) << "a goal missing from the list";
}

TEST(ReportListRows, PercentagesLeaveOutTotalDetailAndHiddenRows) {
    const std::vector<ResultColumn> vertical = {Col(85, CellKind::Text, 40), Col(81, CellKind::Integer),
                                                Percent(true, false), Col(74, CellKind::Integer)};
    FakeRecords records;
    records.Add(1, {Text("FRANCE"), Num(30), kNone, Num(0)});
    records.Add(2, {Text("BELGIUM"), Num(10), kNone, Num(0)});
    records.Add(3, {Text("Total"), Num(40), kNone, Num(0)});
    records.Add(4, {Text("detail"), Num(99), kNone, Num(1)});
    const ReportListContent c = BuildReportListRows(10, Definition(), vertical, records, {});
    EXPECT_EQ(ShownColumn(c, 2), (Texts{"75.00", "25.00", "100.00"}));
    EXPECT_EQ(c.rows.size(), 4u);
    EXPECT_EQ(c.topRows.size(), 3u);

    FakeRecords zero;
    zero.Add(1, {Text("FRANCE"), Num(0), kNone, Num(0)});
    EXPECT_EQ(ShownColumn(BuildReportListRows(10, Definition(), vertical, zero, {}), 2), (Texts{"0.00"}));

    const std::vector<ResultColumn> horizontal = {Col(89, CellKind::Text, 12), Col(81, CellKind::Integer),
                                                  Percent(false, true),        Col(79, CellKind::Integer),
                                                  Percent(false, true),        Col(73, CellKind::Integer)};
    FakeRecords days;
    days.Add(1, {Text("Mon"), Num(1), kNone, Num(3), kNone, Num(0)});
    days.Add(2, {Text("Tue"), Num(0), kNone, Num(0), kNone, Num(0)});
    const ReportListContent h = BuildReportListRows(12, Definition(), horizontal, days, {});
    EXPECT_EQ(ShownColumn(h, 2), (Texts{"25.00", "0.00"}));
    EXPECT_EQ(ShownColumn(h, 4), (Texts{"75.00", "0.00"}));
    EXPECT_EQ(ShownColumn(h, 5), (Texts{"4", "0"}));

    // Report 21's mail filter hides rows from the sum too.
    const std::vector<ResultColumn> referrers = {Col(4, CellKind::Text, 255), Col(81, CellKind::Integer),
                                                 Percent(true, false)};
    FakeRecords refs;
    refs.Add(1, {Text("mail.example.com"), Num(1)});
    refs.Add(2, {Text("www.example.org"), Num(3)});
    ReportListState state;
    state.mailFilter = 2;
    EXPECT_EQ(ShownColumn(BuildReportListRows(21, Definition(), referrers, refs, state), 2),
              (Texts{"100.00"}));
}

TEST(ReportListRows, MailFilterAndPaidMarksOfTheExternalReferrers) {
    const std::vector<ResultColumn> cols = {Col(4, CellKind::Text, 255, "Referer"),
                                            Col(81, CellKind::Integer)};
    FakeRecords records;
    records.Add(1, {Text("mail.example.com"), Num(1)});
    records.Add(2, {Text("www.example.org"), Num(2)});
    records.Add(3, {Text("webmail.example.net"), Num(3)});
    const std::set<std::string> paid = {"www.example.org"};
    const Texts expected[] = {{"mail.example.com", "www.example.org", "webmail.example.net"},
                              {"mail.example.com", "webmail.example.net"},
                              {"www.example.org"}};
    for (int filter = 0; filter < 3; ++filter) {
        SCOPED_TRACE(filter);
        ReportListState state;
        state.mailFilter = filter;
        state.paidReferrers = &paid;
        const ReportListContent c = BuildReportListRows(21, Definition(), cols, records, state);
        EXPECT_EQ(ShownColumn(c, 0), expected[filter]);
        for (std::size_t r : c.topRows)
            EXPECT_EQ(c.rows[r].paidMark, c.rows[r].Text(0) == "www.example.org");
    }
    ReportListState other;
    other.mailFilter = 1;
    EXPECT_EQ(BuildReportListRows(4, Definition(), cols, records, other).topRows.size(), 3u)
        << "only report 21 filters";
}

// Large lists are built in parts side by side: the filtered rows keep the records' order, each
// numeric key padded to the widest of the column; a build cancelled half-way holds only rows it
// finished, every one whole.
TEST(ReportListRows, PartsBuiltSideBySideKeepOrderAndStopWhole) {
    class Shared final : public ListRecords {
      public:
        explicit Shared(std::size_t n) {
            for (std::size_t i = 0; i < n; ++i)
                keys_.push_back((i % 2 ? "www.site" : "mail.host") + std::to_string(i));
        }
        std::size_t Count() const override { return keys_.size(); }
        std::int32_t Key(std::size_t i) const override { return static_cast<std::int32_t>(i + 1); }
        ResultCell Cell(std::size_t i, std::size_t c) const override {
            return c == 0 ? quarn::Text(keys_[i]) : Num(static_cast<std::int64_t>(i));
        }
        bool ConcurrentReads() const override { return true; }
        std::string_view Text(std::size_t i, std::size_t) const override { return keys_[i]; }

      private:
        std::vector<std::string> keys_;
    };
    const std::vector<ResultColumn> cols = {Col(4, CellKind::Text, 255, "Referer"),
                                            Col(81, CellKind::Integer)};
    const Shared records(30000); // above the rows built in one part
    ReportListState state;
    state.mailFilter = 1;
    const ReportListContent all = BuildReportListRows(21, Definition(), cols, records, state);
    ASSERT_EQ(all.topRows.size(), 15000u);
    for (std::size_t r = 0; r < all.rows.size(); ++r) {
        EXPECT_EQ(all.rows[r].primaryKey, static_cast<std::int32_t>(2 * r + 1));
        EXPECT_EQ(all.rows[r].rowIndex, static_cast<std::int32_t>(r));
        ASSERT_EQ(all.rows[r].SortKey(1).size(), all.rows.back().SortKey(1).size()) << r; // padded alike
    }

    std::atomic<int> asked{0};
    const ReportListContent stopped =
        BuildReportListRows(21, Definition(), cols, records, state, {}, nullptr, [&] { return ++asked > 6; });
    EXPECT_LT(stopped.rows.size(), 15000u);
    EXPECT_FALSE(stopped.rows.empty());
    std::set<std::int32_t> keys;
    for (const ListViewRow& row : stopped.rows) {
        ASSERT_EQ(row.CellCount(), all.rows.front().CellCount());
        EXPECT_EQ(row.Text(0).substr(0, 4), "mail");
        EXPECT_TRUE(keys.insert(row.primaryKey).second);
    }
    EXPECT_EQ(stopped.topRows.size(), stopped.rows.size());
}

// The list built block by block as the store is read is the list built over every record: the
// same question at the same row, the same rows in the same order, and a ten-digit count in the
// last block pads its column in all.
TEST(ReportListRows, BuiltAsTheStoreIsReadEqualsBuiltOverEveryRecord) {
    const test::TempDir dir;
    const auto store = dir / "General.db";
    GlobalReportsDefinition d = Definition();
    d.ID = 21;
    d.columns = {{4, "Referer"}, {0, "Hits"}, {81, "Visits"}};
    constexpr int kRecords = 45000; // three blocks; every tenth referrer is a mail one
    {
        DBInterface db;
        ASSERT_EQ(db.createDatabase(store), 0);
        ASSERT_EQ(db.openDatabase(store), 0);
        ResultTable t;
        ASSERT_TRUE(CreateResultTable(db, store, 21, d.columns, t));
        std::vector<std::vector<unsigned char>> records;
        for (int i = 0; i < kRecords; ++i) {
            records.push_back(t.NewRow(i + 1));
            unsigned char* r = records.back().data();
            PutTextCell(r + t.columns[0].offset, t.columns[0].width,
                        (i % 10 ? "www.site" : "mail.host") + std::to_string(i) + ".example");
            le::PutI32(r + t.columns[1].offset, (i * 7919) % 100003);
            le::PutI32(r + t.columns[2].offset, i == 44901 ? 1000000000 : i);
        }
        std::vector<const unsigned char*> ptrs;
        for (const auto& r : records)
            ptrs.push_back(r.data());
        ASSERT_EQ(db.insertRecords(store, t.name, ptrs, t.recordSize), 0);
        db.closeDatabase(store);
    }
    auto reader = ResultReader::Open(store, 21, &d);
    ASSERT_TRUE(reader);
    auto all = reader->ReadAllRows();
    ASSERT_TRUE(all);
    struct Case {
        int mailFilter;
        bool answer; // to the 40,000 question
        std::size_t rows;
        int asked;
    } cases[] = {{0, false, 40000, 1}, {2, false, 40000, 1}, {2, true, 40500, 1}, {1, false, 4500, 0}};
    for (const Case& c : cases) {
        ReportListState state;
        state.mailFilter = c.mailFilter;
        int asked = 0;
        const auto answer = [&] {
            ++asked;
            return c.answer;
        };
        const auto blocks = BuildReportListRows(21, d, *reader, state, answer);
        ASSERT_TRUE(blocks);
        EXPECT_EQ(asked, c.asked) << c.mailFilter;
        const ReportListContent whole =
            BuildReportListRows(21, d, reader->Columns(), ResultRowsRecords(*all), state, answer);
        EXPECT_EQ(asked, 2 * c.asked) << c.mailFilter;
        ASSERT_EQ(blocks->rows.size(), c.rows) << c.mailFilter;
        ASSERT_EQ(blocks->rows.size(), whole.rows.size());
        EXPECT_EQ(blocks->stoppedAtQuestion, whole.stoppedAtQuestion);
        EXPECT_EQ(blocks->topRows, whole.topRows);
        for (std::size_t r = 0; r < whole.rows.size(); ++r) {
            const ListViewRow& a = blocks->rows[r];
            const ListViewRow& b = whole.rows[r];
            ASSERT_EQ(a.primaryKey, b.primaryKey) << r;
            ASSERT_EQ(a.rowIndex, b.rowIndex) << r;
            ASSERT_EQ(a.CellCount(), b.CellCount()) << r;
            for (std::size_t k = 0; k < b.CellCount(); ++k) {
                ASSERT_EQ(a.SortKey(k), b.SortKey(k)) << r << " " << k;
                ASSERT_EQ(a.Shown(k), b.Shown(k)) << r << " " << k;
            }
        }
        if (c.answer) EXPECT_EQ(whole.rows.front().SortKey(2), "         1"); // padded to ten digits
    }
}

TEST(ReportListRows, AnOwnerKeyReportListsTopRowsWithViewDetail) {
    const std::vector<ResultColumn> cols = {Col(8, CellKind::Text, 255, "Entry"), Col(81, CellKind::Integer),
                                            Col(74, CellKind::Integer), Col(90, CellKind::Hidden)};
    FakeRecords records;
    records.Add(1, {Text("/a"), Num(5), Num(0), Num(11, CellKind::Hidden)});
    records.Add(2, {Text("/a?x"), Num(2), Num(1), Num(12, CellKind::Hidden)});
    records.Add(3, {Text("/b"), Num(1), Num(0), Num(13, CellKind::Hidden)});
    const ReportListContent c = BuildReportListRows(7, Definition(2, 0, "F_SUB"), cols, records, {});
    ASSERT_EQ(c.columns.size(), 2u) << "no list column for the owner key or the hidden cell";
    EXPECT_EQ(c.topRows, (std::vector<std::size_t>{0, 2}));
    EXPECT_EQ(ShownColumn(c, 1), (Texts{"View Detail", "View Detail"}));
    EXPECT_EQ(c.columns[1].fixedWidth, 80);
    EXPECT_TRUE(c.rows[0].hasDetail);
    EXPECT_EQ(c.rows[1].ownerKey, 1);
    EXPECT_EQ(c.ownerKeys, (std::set<std::int32_t>{0, 1}));
    EXPECT_EQ(c.linkColumns, (std::vector<std::int32_t>{1}));
    EXPECT_EQ(c.rows[0].CellCount(), 3u);
    EXPECT_EQ(c.rows[0].Text(2), "11");
    EXPECT_TRUE(c.pageColumnFlag);
}

TEST(ReportListRows, CaptionsFromTheStoreSortColumnAndDirection) {
    std::vector<ResultColumn> cols = {
        Col(82, CellKind::Integer, 4, "Hour"), Col(91, CellKind::Integer, 4, "x"), Percent(true, false),
        Col(79, CellKind::Integer, 4, "NULL"), Col(9, CellKind::Integer, 4, "Visits\\nper day")};
    cols[1].fieldName = "F_ENGINE1";
    cols[3].fieldName = "F_NB_HITS";
    FakeRecords records;
    records.Add(1, {Num(1), Num(2), kNone, Num(3), Num(4)});
    const ReportListContent c = BuildReportListRows(5, Definition(3, 1), cols, records, {});
    EXPECT_EQ(c.columns[0].caption, "Hour") << "no padding for F_HOUR";
    EXPECT_EQ(c.columns[1].caption, "ENGINE1");
    EXPECT_EQ(c.columns[2].caption, "    %    ");
    EXPECT_EQ(c.columns[3].caption, "NB_HITS");
    EXPECT_EQ(c.columns[4].caption, "Visits\nper day");
    EXPECT_EQ(c.columns[4].widthSample, "Visits");
    EXPECT_EQ(c.sortColumn, 3) << "a percentage column before the sort column moves it right";
    EXPECT_TRUE(c.sortAscending);
    EXPECT_TRUE(c.sorted);
    EXPECT_FALSE(BuildReportListRows(43, Definition(), cols, records, {}).sorted);
}

TEST(ReportListRows, FirstRecordsOfTheSortFieldBothWays) {
    std::vector<ResultColumn> cols = {Col(85, CellKind::Text, 40, "c", 1),
                                      Col(81, CellKind::Integer, 4, "v", 2)};
    FakeRecords records;
    const int visits[] = {5, 9, 1, 7, 3};
    for (int i = 0; i < 5; ++i)
        records.Add(i + 1, {Text(std::string(1, char('a' + i))), Num(visits[i])});
    EXPECT_EQ(FirstRecordsBySortField(Definition(2, 1), cols, records, 3),
              (std::vector<std::size_t>{2, 4, 0}));
    EXPECT_EQ(FirstRecordsBySortField(Definition(2, 0), cols, records, 3),
              (std::vector<std::size_t>{1, 3, 0}));
    EXPECT_EQ(FirstRecordsBySortField(Definition(1, 0), cols, records, 2), (std::vector<std::size_t>{4, 3}));
}

TEST(ReportListRows, TheManyRowsQuestionAnsweredNoKeepsTheFirstRows) {
    const std::vector<ResultColumn> cols = {Col(85, CellKind::Text, 40), Col(81, CellKind::Integer)};
    FakeRecords records;
    for (std::size_t i = 0; i <= kRowsBeforeQuestion; ++i)
        records.Add(static_cast<std::int32_t>(i), {Text("k"), Num(1)});
    for (const bool yes : {false, true}) {
        int asked = 0;
        const ReportListContent c = BuildReportListRows(5, Definition(), cols, records, {}, [&] {
            ++asked;
            return yes;
        });
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(c.topRows.size(), yes ? kRowsBeforeQuestion + 1 : kRowsBeforeQuestion);
        EXPECT_EQ(c.stoppedAtQuestion, !yes);
    }
}

TEST(ReportListRows, CopiedRowsHoldEveryColumnTabJoined) {
    const std::vector<ResultColumn> cols = {Col(85, CellKind::Text, 40), Col(81, CellKind::Integer),
                                            Col(79, CellKind::Integer)};
    FakeRecords records;
    records.Add(1, {Text("CAF\xC9"), Num(9), Num(1)});
    records.Add(2, {Text("B"), Num(10), Num(2)});
    const ReportListContent c = BuildReportListRows(5, Definition(), cols, records, {});
    std::vector<std::size_t> cells;
    for (const auto& col : c.columns)
        cells.push_back(col.cell);
    const std::string text = CopyRowsText({&c.rows[0], &c.rows[1]}, cells);
    EXPECT_EQ(text, "CAF\xC3\x89\t9\t1\r\nB\t10\t2\r\n");
    EXPECT_EQ(std::count(text.begin(), text.end(), '\t'), 2 * (c.columnCount - 1));
}

} // namespace
} // namespace quarn

namespace quarn {
namespace {

TEST(ReportListRowsAliases, APageSharingAHundredCharacterPrefixGetsItsOwnAlias) {
    const std::string prefix = "/" + std::string(99, 'p');
    const std::string first = prefix + "/one.html", second = prefix + "/two.html";
    PageAliasMap aliases;
    aliases.emplace(prefix, PageAlias{first, u"First page"});
    aliases.emplace(prefix, PageAlias{second, u"Second page"});
    aliases.emplace("/short.html", PageAlias{"/short.html", u"Caf\u00e9"});
    const std::vector<ResultColumn> cols = {{2, "Page", "PAGES", CellKind::Text, 255, 1},
                                            {0, "Hits", "NB_PAGES_ACCESSED", CellKind::Integer, 4, 2}};
    class Pages final : public ListRecords {
      public:
        explicit Pages(std::vector<std::string> p) : p_(std::move(p)) {}
        std::size_t Count() const override { return p_.size(); }
        std::int32_t Key(std::size_t i) const override { return static_cast<std::int32_t>(i + 1); }
        ResultCell Cell(std::size_t i, std::size_t c) const override {
            ResultCell cell;
            cell.kind = c == 0 ? CellKind::Text : CellKind::Integer;
            cell.text = c == 0 ? p_[i] : "";
            return cell;
        }

      private:
        std::vector<std::string> p_;
    } records({second, first, "/short.html", "/none.html"});
    ReportListState state;
    state.aliases = &aliases;
    state.aliasMode = true;
    GlobalReportsDefinition def;
    def.text_col17 = "NULL";
    const ReportListContent c = BuildReportListRows(1, def, cols, records, state);
    EXPECT_EQ(c.rows[0].Shown(0), "Second page");
    EXPECT_EQ(c.rows[1].Shown(0), "First page");
    EXPECT_EQ(c.rows[2].Shown(0), "Caf\xC3\xA9");
    EXPECT_EQ(c.rows[3].Shown(0), "/none.html");
    EXPECT_EQ(c.rows[0].Text(0), second) << "the row keeps its page for sorting and actions";
    EXPECT_TRUE(c.pageColumnFlag);
    state.aliasMode = false;
    EXPECT_EQ(BuildReportListRows(1, def, cols, records, state).rows[0].Shown(0), second);
}

} // namespace
} // namespace quarn
