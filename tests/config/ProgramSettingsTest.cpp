#include <gtest/gtest.h>
#include <sqlite3.h>

#include "ConfFixture.h"
#include "ScriptedMessages.h"
#include "config/GeneralConfig.h"

namespace quarn {
namespace {

using conftest::ConfFolder;
using conftest::Query;

class GeneralConfigTest : public ::testing::Test {
  protected:
    void SetUp() override { db.Open(folder.conf); }
    ProgramSettings Load() {
        ProgramSettings s;
        LoadGeneralConfig(db, s);
        return s;
    }
    ConfFolder folder;
    SettingsDatabase db;
    test::ScriptedMessages msgs;
};

TEST_F(GeneralConfigTest, ANewConfDatabaseHoldsTheDefaults) {
    const ProgramSettings s = Load();
    EXPECT_EQ(s.visitTimeOut, 1800);
    EXPECT_EQ(s.identityCookieName, "");
    EXPECT_EQ(s.sessionCookieName, "NULL");
    EXPECT_TRUE(s.alphanumCookie);
    EXPECT_FALSE(s.aliasMode);
    EXPECT_EQ(s.timeZone, 0);
    EXPECT_EQ(s.useCounter, 0);
    EXPECT_TRUE(msgs.shown().empty());
}

// The texts of the cookie and switch positions, read as the loader reads them.
TEST_F(GeneralConfigTest, TextPositionsFollowTheirOwnRules) {
    struct Case {
        const char* column;
        const char* stored;
        const char* cookie; // expected identity cookie name (cookieName cases)
        int flag;           // expected switch (-1: not a switch case)
    } cases[] = {
        {"cookieName", "NULL", "", -1},          {"cookieName", "uid", "uid", -1},
        {"alphanumCookie", "FALSE", nullptr, 0}, {"alphanumCookie", "false", nullptr, 1},
        {"aliasmode", "1", nullptr, 1},          {"aliasmode", "x", nullptr, 1},
        {"aliasmode", "", nullptr, 1},           {"aliasmode", "0", nullptr, 0},
        {"aliasmode", "01", nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.column) + "=" + c.stored);
        db.Execute(std::string("UPDATE [General] SET ") + c.column + " = ?", {c.stored});
        const ProgramSettings s = Load();
        if (c.cookie) EXPECT_EQ(s.identityCookieName, c.cookie);
        if (std::string(c.column) == "alphanumCookie") EXPECT_EQ(s.alphanumCookie, c.flag == 1);
        if (std::string(c.column) == "aliasmode") EXPECT_EQ(s.aliasMode, c.flag == 1);
    }
    db.Execute("UPDATE [General] SET sessionCookieName = 'NULL'");
    EXPECT_EQ(Load().sessionCookieName, "NULL");
}

TEST_F(GeneralConfigTest, AMissingPositionEndsTheReadWithTheErrorBox) {
    db.Execute("CREATE TABLE G2 AS SELECT TimeOut, DiscardQuery, reserved2, lastLogDateFormat, cookieName "
               "FROM [General]");
    db.Execute("DROP TABLE [General]");
    db.Execute("ALTER TABLE G2 RENAME TO [General]");
    db.Execute("UPDATE [General] SET TimeOut = 600, cookieName = 'uid'");
    ProgramSettings s;
    s.sessionCookieName = "before";
    s.timeZone = 7;
    LoadGeneralConfig(db, s);
    EXPECT_EQ(s.visitTimeOut, 600);
    EXPECT_EQ(s.identityCookieName, "uid");
    EXPECT_EQ(s.sessionCookieName, "before");
    EXPECT_EQ(s.timeZone, 7);
    ASSERT_EQ(msgs.shown().size(), 1u);
    EXPECT_NE(msgs.shown()[0].text.find("column 5"), std::string::npos) << msgs.shown()[0].text;
}

TEST_F(GeneralConfigTest, GeneralParametersWriteDiscardQueryFromThePolicy) {
    for (int policy : {0, 1, 2, 3}) {
        WriteGeneralParameters(db, 2400 + policy, policy, 4);
        EXPECT_EQ(Query(db, "SELECT TimeOut, DiscardQuery, nbCommonWordsWSET FROM [General]"),
                  (conftest::Rows{{std::to_string(2400 + policy), policy ? "TRUE" : "FALSE", "4"}}));
    }
}

TEST_F(GeneralConfigTest, SingleSettingsRoundTrip) {
    EXPECT_TRUE(WriteLastLogDateFormat(db, 64));
    WriteAliasMode(db, true);
    WriteTimeZone(db, -11);
    const ProgramSettings s = Load();
    EXPECT_EQ(s.lastLogDateFormat, 64);
    EXPECT_TRUE(s.aliasMode);
    EXPECT_EQ(s.timeZone, -11);
    WriteAliasMode(db, false);
    EXPECT_FALSE(Load().aliasMode);
}

// time_zone and incUse are numeric columns whose values read as floating-point texts; an offset
// of two digits must not read as its first digit.
TEST_F(GeneralConfigTest, NumericColumnsReadTheirWholeNumber) {
    for (int hours : {-23, -11, -5, 0, 3, 10, 23}) {
        WriteTimeZone(db, hours);
        EXPECT_EQ(Load().timeZone, hours);
    }
}

TEST_F(GeneralConfigTest, AFailedSingleSettingShowsTheErrorAndTheStatement) {
    db.Execute("ALTER TABLE [General] DROP COLUMN time_zone");
    WriteTimeZone(db, 3);
    ASSERT_EQ(msgs.shown().size(), 2u);
    EXPECT_NE(msgs.shown()[0].text.find("time_zone"), std::string::npos);
    EXPECT_EQ(msgs.shown()[1].text, "UPDATE [General] SET time_zone = 3");
    msgs.Clear();
    db.Execute("ALTER TABLE [General] DROP COLUMN lastLogDateFormat");
    EXPECT_FALSE(WriteLastLogDateFormat(db, 8)) << "the caller keeps its old code";
    EXPECT_EQ(msgs.shown().size(), 1u) << "description box only";
}

TEST_F(GeneralConfigTest, TheUseCounterMovesOncePerProcessAndStopsAtThree) {
    struct Case {
        int stored;
        int afterFirst;
    } cases[] = {{0, 1}, {1, 2}, {2, 3}, {3, 3}};
    for (const Case& c : cases) {
        db.Execute("UPDATE [General] SET incUse = ?", {c.stored});
        ProgramSettings s = Load();
        bool raised = false;
        const int changesBefore = sqlite3_total_changes(db.handle());
        UpdateUseCounter(db, s, raised);
        EXPECT_EQ(s.useCounter, c.afterFirst);
        UpdateUseCounter(db, s, raised); // a second load in the same process
        EXPECT_EQ(s.useCounter, c.afterFirst);
        EXPECT_EQ(Load().useCounter, c.afterFirst);
        EXPECT_EQ(sqlite3_total_changes(db.handle()) - changesBefore, c.stored == c.afterFirst ? 0 : 1)
            << "the counter is written only when it moves";
    }
}

} // namespace
} // namespace quarn
