#include <gtest/gtest.h>

#include <cstring>

#include "ScriptedMessages.h"
#include "TempDir.h"
#include "platform/Bytes.h"
#include "reports/ResultTables.h"

namespace quarn {
namespace {

using test::ScriptedMessages;
using test::TempDir;

class ResultStore : public ::testing::Test {
  protected:
    void SetUp() override {
        path_ = dir_ / "General.db";
        ASSERT_EQ(db_.createDatabase(path_), 0);
        ASSERT_EQ(db_.openDatabase(path_), 0);
    }
    ScriptedMessages messages_;
    TempDir dir_;
    std::filesystem::path path_;
    DBInterface db_;
};

TEST_F(ResultStore, ResultTableTakesItsLayoutFromTheCatalogue) {
    struct Case {
        std::vector<int> codes;
        int keyWidth, recordSize, goalColumns;
    } cases[] = {
        {{85 /*F_COUNTRY*/, 79, 78}, 40, 4 + 40 + 4 + 8, 0},
        {{79, -1, 78}, 0, 4 + 4 + 8, 0},
        {{80, 81, 0x2000 + 7, 0x6000 + 9}, 30, 4 + 30 + 4 + 25 + 25, 2},
    };
    int id = 100;
    for (const Case& c : cases) {
        std::vector<FieldReportsDefinition> columns;
        for (int code : c.codes)
            columns.emplace_back(code, "");
        ResultTable t;
        ASSERT_TRUE(CreateResultTable(db_, path_, ++id, columns, t));
        EXPECT_EQ(t.keyWidth, c.keyWidth) << id;
        EXPECT_EQ(t.recordSize, c.recordSize) << id;
        EXPECT_EQ(static_cast<int>(t.goalIds.size()), c.goalColumns) << id;
        FieldList stored;
        ASSERT_EQ(db_.getFieldsFromTable(path_, t.name, stored), 0);
        EXPECT_EQ(stored.size(), t.fields.size());
    }
    ResultTable goals;
    ASSERT_TRUE(CreateResultTable(db_, path_, 2, {{0x2000 + 7, ""}, {0x6000 + 9, ""}}, goals));
    EXPECT_EQ(goals.goalIds, (std::vector<std::int32_t>{7, 9}));
    EXPECT_EQ(goals.fields[1].Name(), "F_ACTION_7");
}

TEST_F(ResultStore, ARescanReplacesItsResultTable) {
    ResultTable t;
    ASSERT_TRUE(CreateResultTable(db_, path_, 8, {{79, ""}}, t));
    ASSERT_TRUE(CreateResultTable(db_, path_, 8, {{80, ""}, {79, ""}}, t));
    FieldList stored;
    ASSERT_EQ(db_.getFieldsFromTable(path_, "r_8", stored), 0);
    EXPECT_EQ(stored.size(), 3u);
    EXPECT_TRUE(messages_.shown().empty());
}

TEST(GoalCell, RateTextIsRightAlignedInSixCharacters) {
    struct Case {
        double rate;
        bool undefined;
        const char* text;
    } cases[] = {{5.0, false, "  5.00"},
                 {100.0, false, "100.00"},
                 {0.0, false, "  0.00"},
                 {1000.0, false, "   ?  "},
                 {12.0, true, "   ?  "}};
    for (const Case& c : cases) {
        unsigned char cell[kGoalCellWidth] = {};
        PutGoalCell(cell, c.rate, c.undefined, 42);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(cell), 6), c.text) << c.rate;
        EXPECT_EQ(cell[6], 0);
        EXPECT_EQ(le::GetI32(cell + 21), 42);
    }
}

TEST_F(ResultStore, TotalsRowsArePrintedPerTypeAndTheNewestRowOfATableWins) {
    ASSERT_TRUE(WriteTableTotals(db_, path_, "r_8", {{1, false, 99}}));
    ASSERT_TRUE(WriteTableTotals(db_, path_, "r_4", {{4, true, 0, 2.5}}));
    ASSERT_TRUE(WriteTableTotals(db_, path_, "r_8", {{1, false, 12}, {2, false, 7}, {3, false, 0}}));
    EXPECT_EQ(db_.getNbRecords(path_, kTablesTotalTable), 2);
    // The readers' index keeps the first row of a name: it finds the newest totals.
    ASSERT_EQ(db_.createIndex(path_, kTablesTotalTable, 1, false, false), 0);
    DBResultSet found(123);
    ASSERT_EQ(db_.selectFromIndex(path_, kTablesTotalTable, found, "r_8", 1, true), 1);
    ASSERT_TRUE(found.moveFirst());
    EXPECT_STREQ(reinterpret_cast<const char*>(found.getCurrentRecord() + 48), "12");

    auto r4 = ReadTableTotals(db_, path_, "r_4");
    ASSERT_TRUE(r4);
    EXPECT_EQ(r4->texts, (std::vector<std::string>{"      2.500"}));
    EXPECT_EQ(r4->fields, (std::vector<std::int32_t>{4}));
    auto r8 = ReadTableTotals(db_, path_, "r_8");
    ASSERT_TRUE(r8);
    EXPECT_EQ(r8->texts, (std::vector<std::string>{"12", "7", "0"}));
    EXPECT_FALSE(ReadTableTotals(db_, path_, "r_9"));

    // The row as stored: three slots of 15 bytes.
    DBResultSet rows(124 - 1);
    ASSERT_GE(db_.select(path_, kTablesTotalTable, 123, rows), 0);
    ASSERT_TRUE(rows.moveFirst() && rows.moveNext());
    const unsigned char* p = rows.getCurrentRecord();
    EXPECT_EQ(le::GetI32(p + 24), 3);
    EXPECT_STREQ(reinterpret_cast<const char*>(p + 48), "12");
    EXPECT_STREQ(reinterpret_cast<const char*>(p + 63), "7");
    EXPECT_STREQ(reinterpret_cast<const char*>(p + 78), "0");
}

TEST_F(ResultStore, DateRangeOfSeveralPassesSpansThemAll) {
    EXPECT_FALSE(ReadDateRange(db_, path_));
    ASSERT_TRUE(UpdateDateRanges(db_, path_, 5000, 9000));
    ASSERT_TRUE(UpdateDateRanges(db_, path_, 9500, 12000));
    auto span = ReadDateRange(db_, path_);
    ASSERT_TRUE(span);
    EXPECT_EQ(span->first, 5000);
    EXPECT_EQ(span->second, 12000);
    EXPECT_EQ(db_.getNbRecords(path_, kDateRangeTable), 1); // the record the readers take first
    EXPECT_TRUE(messages_.shown().empty());
}

} // namespace
} // namespace quarn
