// The tip of the day: which rows make the next tip, their read marks and the once-a-day rule.
#include <gtest/gtest.h>

#include <fstream>

#include "TempDir.h"
#include "config/ConfSchema.h"
#include "config/TipOfDay.h"
#include "platform/SettingsDatabase.h"

namespace fs = std::filesystem;

namespace quarn {
namespace {

using test::TempDir;

struct Row {
    int subId;
    int read;
    const char* text;
};

void WriteTips(const fs::path& conf, std::initializer_list<Row> rows) {
    SettingsDatabase db;
    db.Open(conf, true);
    db.TryExecute("DROP TABLE [TipsOfDay]");
    db.Execute("CREATE TABLE [TipsOfDay] (id Integer, subId Integer, [read] Integer, tip Text(255), spare "
               "Text(50))");
    int id = 1;
    for (const Row& r : rows)
        db.Execute("INSERT INTO [TipsOfDay] VALUES (?, ?, ?, ?, NULL)", {id++, r.subId, r.read, r.text});
    db.Close();
}

std::vector<int> ReadMarks(const fs::path& conf) {
    SettingsDatabase db;
    db.Open(conf);
    std::vector<int> marks;
    for (DbRecordset rs(db, "SELECT [read] FROM [TipsOfDay]"); !rs.IsEOF(); rs.MoveNext())
        marks.push_back(rs.Int(0));
    return marks;
}

TEST(TipOfDay, TheFirstUnreadNumberGivesItsRowsAndIsMarkedRead) {
    TempDir data;
    const fs::path conf = data / "conf.mdb";
    struct Case {
        std::initializer_list<Row> rows;
        const char* tip;
        std::vector<int> marks;
    } cases[] = {
        {{{7, 0, "first part, "}, {7, 0, "second part"}, {9, 0, "other"}},
         "first part, second part",
         {1, 1, 0}},
        {{{7, 1, "old"}, {7, 0, "new text"}}, "new text", {1, 1}},
        {{{3, 1, "read"}, {4, 1, "read too"}}, "", {1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tip);
        WriteTips(conf, c.rows);
        std::string tip;
        ASSERT_TRUE(LoadTipOfDay(conf, tip));
        EXPECT_EQ(tip, c.tip);
        EXPECT_EQ(ReadMarks(conf), c.marks);
    }
    std::string tip;
    EXPECT_FALSE(LoadTipOfDay(data / "missing.mdb", tip));
}

TEST(TipOfDay, OneTipADayOfTheMonthAndNoneTooShort) {
    TempDir data;
    const fs::path conf = data / "conf.mdb";
    const fs::path last = data / "db/lsdte.txt";
    WriteTips(conf, {{1, 0, "A tip worth reading"}, {2, 0, "Another tip to read"}, {3, 0, "tiny"}});
    TipOfDayChoice c = ChooseTipOfDay(data.path(), 5);
    EXPECT_TRUE(c.show);
    EXPECT_EQ(c.text, "A tip worth reading");
    std::ifstream in(last);
    std::string day;
    std::getline(in, day);
    EXPECT_EQ(day, "5");
    EXPECT_FALSE(ChooseTipOfDay(data.path(), 5).show); // the same day: blocked, nothing read
    EXPECT_EQ(ReadMarks(conf), (std::vector<int>{1, 0, 0}));
    EXPECT_TRUE(ChooseTipOfDay(data.path(), 6).show);
    // A tip under five characters is marked read but not shown, and the day stays.
    c = ChooseTipOfDay(data.path(), 7);
    EXPECT_FALSE(c.show);
    EXPECT_EQ(ReadMarks(conf), (std::vector<int>{1, 1, 1}));
    std::ifstream again(last);
    std::getline(again, day);
    EXPECT_EQ(day, "6");
}

TEST(TipOfDay, ANewConfDatabaseShipsUnreadTips) {
    TempDir data;
    CreateConfDatabase(data / "conf.mdb");
    std::string tip;
    ASSERT_TRUE(LoadTipOfDay(data / "conf.mdb", tip));
    EXPECT_GE(tip.size(), 5u);
}

} // namespace
} // namespace quarn
