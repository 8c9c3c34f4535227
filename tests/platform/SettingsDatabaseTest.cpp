#include <cstdio>
#include <cstdlib>

#include <gtest/gtest.h>

#include "ScriptedMessages.h"
#include "TempDir.h"
#include "platform/AtomicFile.h"
#include "platform/SettingsDatabase.h"

namespace quarn {
namespace {

class SettingsDatabaseTest : public ::testing::Test {
  protected:
    void SetUp() override { db.Open(dir / "t.mdb", true); }
    test::TempDir dir;
    SettingsDatabase db;
};

// Every column kind of the settings tables reads back as the Jet value-to-text conversion
// gives it, and numbers parse from that text as atoi/atof would.
TEST_F(SettingsDatabaseTest, ValuesReadAsTextByTheirColumnKind) {
    db.Execute("CREATE TABLE T (flag BIT, lng Integer, shrt SHORT, byt BYTE, dbl DOUBLE, dt DATETIME, "
               "txt Text(50), bin LONGBINARY)");
    db.Execute("INSERT INTO T VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
               {false, 42, -3, 10, 3.0, "2011-03-15", "NULL", DbValue()});
    db.Execute("INSERT INTO T VALUES (NULL, NULL, NULL, NULL, ?, NULL, NULL, x'00ff')", {-5.0});
    DbRecordset rs(db, "Select * From [T]");
    struct Case {
        int col;
        const char16_t* first;
        const char16_t* second;
    } cases[] = {
        {0, u"FALSE", u"NULL"},
        {1, u"42", u"NULL"},
        {2, u"-3", u"NULL"},
        {3, u"0x0A", u"NULL"},
        {4, u"3.000000e+00", u"-5.000000e+00"},
        {5, u"03 15 11", u"NULL"},
        {6, u"NULL", u"NULL"},
        {7, u"NULL", u"Array of VT_UI1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rs.Text(c.col), c.first) << "column " << c.col;
    EXPECT_FALSE(rs.Flag(0));
    EXPECT_EQ(rs.Int(4), 3);
    EXPECT_EQ(rs.Long(1), 42);
    rs.MoveNext();
    ASSERT_FALSE(rs.IsEOF());
    for (const Case& c : cases)
        EXPECT_EQ(rs.Text(c.col), c.second) << "column " << c.col;
    EXPECT_TRUE(rs.Flag(0)) << "a null flag reads as true";
    EXPECT_EQ(rs.Int(4), -5);
    EXPECT_EQ(rs.Int(1), 0) << "\"NULL\" reads as 0";
}

TEST_F(SettingsDatabaseTest, FloatingPointTextsAreThoseOfTheCLocale) {
    db.Execute("CREATE TABLE R (d DOUBLE, c CURRENCY)");
    const double values[] = {3, -5, 0.5, 1e-10, 123456789.25, -2.5e-7, 1e300};
    for (double v : values)
        db.Execute("INSERT INTO R VALUES (?, ?)", {v, v});
    DbRecordset rs(db, "SELECT * FROM R");
    for (double v : values) {
        char e[64], f[400];
        std::snprintf(e, sizeof e, "%e", v);
        std::snprintf(f, sizeof f, "%.4f", v);
        EXPECT_EQ(rs.Utf8(0), e);
        EXPECT_EQ(rs.Utf8(1), f);
        EXPECT_EQ(rs.Double(0), std::strtod(e, nullptr)) << "atof of the text";
        rs.MoveNext();
    }
}

TEST_F(SettingsDatabaseTest, AFlagIsTrueUnlessItsTextIsExactlyFalse) {
    db.Execute("CREATE TABLE F (t Text(10))");
    struct Case {
        const char* text;
        bool flag;
    } cases[] = {{"FALSE", false}, {"false", true}, {"", true}, {"TRUE", true}, {"0", true}};
    for (const Case& c : cases) {
        db.Execute("DELETE FROM F");
        db.Execute("INSERT INTO F VALUES (?)", {c.text});
        DbRecordset rs(db, "SELECT * FROM F");
        EXPECT_EQ(rs.Flag(0), c.flag) << c.text;
    }
}

TEST_F(SettingsDatabaseTest, AColumnPastTheEndOfTheRowIsAnErrorNamingItsPosition) {
    db.Execute("CREATE TABLE T (a Integer, b Integer)");
    db.Execute("INSERT INTO T VALUES (1, 2)");
    DbRecordset rs(db, "SELECT * FROM T");
    try {
        rs.Text(12);
        FAIL() << "no error";
    } catch (const DbException& e) {
        EXPECT_EQ(e.error().code, kDbErrNoSuchColumn);
        EXPECT_NE(e.error().description.find("12"), std::string::npos) << e.error().description;
    }
    rs.MoveNext();
    EXPECT_THROW(rs.Text(0), DbException) << "no current row";
}

// Values are bound, never pasted into the statement: apostrophes, quotes, SQL text and letters
// beyond ASCII come back exactly as they went in.
TEST_F(SettingsDatabaseTest, BoundTextsRoundTripUnchanged) {
    db.Execute("CREATE TABLE T (t Text(255))");
    const std::string ansi[] = {"O'Reilly", "say \"hi\"", "'); DROP TABLE T; --", "caf\xE9 \x80 na\xEFve",
                                "a''b"};
    for (const std::string& s : ansi)
        db.Execute("INSERT INTO T VALUES (?)", {s});
    db.Execute("INSERT INTO T VALUES (?)", {std::u16string(u"Z\u00fcrich \u65e5\u672c")});
    DbRecordset rs(db, "SELECT * FROM T");
    for (const std::string& s : ansi) {
        ASSERT_FALSE(rs.IsEOF());
        EXPECT_EQ(rs.Ansi(0), s);
        rs.MoveNext();
    }
    ASSERT_FALSE(rs.IsEOF());
    EXPECT_EQ(rs.Text(0), u"Z\u00fcrich \u65e5\u672c");
}

TEST_F(SettingsDatabaseTest, AFailingStatementRollsTheWholeListBack) {
    db.Execute("CREATE TABLE T (n Integer UNIQUE)");
    db.Execute("INSERT INTO T VALUES (1)");
    db.Execute("INSERT INTO T VALUES (2)");
    const std::vector<DbStatement> save = {{"DELETE FROM T", {}},
                                           {"INSERT INTO T VALUES (?)", {7}},
                                           {"INSERT INTO T VALUES (?)", {7}}, // refused: not unique
                                           {"INSERT INTO T VALUES (?)", {8}}};
    DbBatchFailure failure;
    EXPECT_FALSE(ExecuteInTransaction(db, save, &failure));
    EXPECT_EQ(failure.index, 2u);
    DbRecordset rs(db, "SELECT n FROM T ORDER BY n");
    std::vector<int> kept;
    for (; !rs.IsEOF(); rs.MoveNext())
        kept.push_back(rs.Int(0));
    EXPECT_EQ(kept, (std::vector<int>{1, 2}));
    EXPECT_TRUE(ExecuteInTransaction(db, {{"INSERT INTO T VALUES (?)", {3}}}));
}

// A file built before it is moved in place keeps no journal beside it, yet a failed list still
// rolls back whole; once committed it reads as any other, and then journals its writes again.
TEST(SettingsDatabaseOpen, AFileBeingBuiltKeepsNoJournalFileButStillRollsBack) {
    test::TempDir dir;
    const auto building = dir / "built.mdb.tmp";
    {
        SettingsDatabase db;
        db.OpenToBuild(building);
        db.Execute("CREATE TABLE T (n Integer UNIQUE)");
        DbTransaction tx(db);
        db.Execute("INSERT INTO T VALUES (1)");
        EXPECT_FALSE(std::filesystem::exists(dir / "built.mdb.tmp-journal"));
        tx.Commit();
        EXPECT_FALSE(
            ExecuteInTransaction(db, {{"INSERT INTO T VALUES (?)", {2}}, {"INSERT INTO T VALUES (?)", {1}}}));
    }
    ASSERT_TRUE(CommitReplacement(building, dir / "built.mdb"));
    SettingsDatabase db;
    db.Open(dir / "built.mdb");
    DbRecordset rs(db, "SELECT group_concat(n) FROM T");
    EXPECT_EQ(rs.Utf8(0), "1");
    DbRecordset mode(db, "PRAGMA journal_mode");
    EXPECT_EQ(mode.Utf8(0), "delete");
}

TEST(SettingsDatabaseOpen, MissingOrForeignFilesAreErrorsNotCrashes) {
    test::TempDir dir;
    SettingsDatabase db;
    EXPECT_THROW(db.Open(dir / "absent.mdb"), DbException);
    EXPECT_FALSE(std::filesystem::exists(dir / "absent.mdb")) << "opening never creates";
    const auto junk = dir.Write("junk.mdb", std::string(4096, 'x'));
    EXPECT_THROW(db.Open(junk), DbException);
    EXPECT_FALSE(db.IsOpen());
    EXPECT_EQ(test::ReadFileBytes(junk), std::string(4096, 'x')) << "the file is left as it was";
    EXPECT_THROW({ DbRecordset rs(db, "SELECT 1"); }, DbException) << "a closed database";
}

TEST(ShowDaoException, WithErrorInformationAsksForHelp) {
    test::ScriptedMessages msgs;
    int helped = 0;
    SetDbHelpHook([&](const DbError&) { ++helped; });
    msgs.Answer(MsgAnswer::No);
    ShowDaoException({"Table 'X' is missing.", 3078, true});
    msgs.Answer(MsgAnswer::Yes);
    ShowDaoException({"Table 'X' is missing.", 3078, true});
    SetDbHelpHook(nullptr);
    ASSERT_EQ(msgs.shown().size(), 2u);
    EXPECT_EQ(msgs.shown()[0].text, "Table 'X' is missing.   (3078)\n\nWould you like to see help?");
    EXPECT_EQ(msgs.shown()[0].buttons, MsgButtons::YesNo);
    EXPECT_EQ(helped, 1);
}

TEST(ShowDaoException, WithoutErrorInformationShowsTheResultCode) {
    test::ScriptedMessages msgs;
    const int32_t code = static_cast<int32_t>(0x800A0BB9u);
    ShowDaoException({"", code, false});
    ASSERT_EQ(msgs.shown().size(), 1u);
    EXPECT_EQ(msgs.shown()[0].text,
              "ERROR:CDaoException\n\nSCODE_CODE      =3001\nSCODE_FACILITY  =10\nSCODE_SEVERITY  =1\n"
              "ResultFromScode =" +
                  std::to_string(code) + "\n");
    EXPECT_EQ(msgs.shown()[0].buttons, MsgButtons::Ok);
}

TEST(BoolToText, NonZeroIsTrue) {
    EXPECT_EQ(BoolToText(0), u"FALSE");
    EXPECT_EQ(BoolToText(-1), u"TRUE");
    EXPECT_EQ(BoolToText(2), u"TRUE");
}

} // namespace
} // namespace quarn
