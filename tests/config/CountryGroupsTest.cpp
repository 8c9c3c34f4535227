#include <gtest/gtest.h>

#include "ConfFixture.h"
#include "ScriptedMessages.h"
#include "config/CountryGroups.h"

namespace quarn {
namespace {

using conftest::ConfFolder;
using conftest::Query;
using conftest::Rows;

class CountryGroupsTest : public ::testing::Test {
  protected:
    void SetUp() override { db.Open(folder.conf); }
    CountryGroupMap Load(bool* ok = nullptr) {
        CountryGroupMap groups;
        const bool r = LoadCountryGroups(db, groups);
        if (ok) *ok = r;
        return groups;
    }
    ConfFolder folder;
    SettingsDatabase db;
    test::ScriptedMessages msgs;
};

TEST_F(CountryGroupsTest, GroupsAreStoredAsRangesOfCountryRows) {
    const CountryGroupMap groups = {
        {"Asia", {u"JAPAN", u"KOREA, REPUBLIC OF"}},
        {"Europe", {u"C\u00d4TE D'IVOIRE", u"FRANCE", u"\u00c5LAND ISLANDS"}}, // apostrophe, non-ASCII
        {"Empty", {}},
        {"O'Brien's \"group\"", {u"IRELAND"}},
    };
    EXPECT_TRUE(SaveCountryGroups(db, groups));
    EXPECT_EQ(Query(db, "SELECT * FROM [group_of_countries]"),
              (Rows{{"Asia", "1:2"}, {"Empty", "3:2"}, {"Europe", "3:5"}, {"O'Brien's \"group\"", "6:6"}}));
    EXPECT_EQ(Query(db, "SELECT name FROM [list_of_countries] WHERE no_pays = 3"),
              (Rows{{"C\xD4TE D'IVOIRE"}}));
    bool ok = false;
    EXPECT_EQ(Load(&ok), groups);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(msgs.shown().empty());
}

TEST_F(CountryGroupsTest, ListTextsSelectTheRowsThatExist) {
    for (int n = 1; n <= 7; ++n)
        if (n != 4) db.Execute("INSERT INTO list_of_countries VALUES (?, ?)", {n, "C" + std::to_string(n)});
    db.Execute("INSERT INTO list_of_countries VALUES (57, 'C57')");
    db.Execute("INSERT INTO list_of_countries VALUES (2, 'duplicate')");
    struct Case {
        const char* list;
        std::vector<std::u16string> countries;
    } cases[] = {
        {"3:5", {u"C3", u"C5"}},                                // row 4 is missing
        {"2:5:7", {u"C2", u"C3", u"C5", u"C6", u"C7", u"C57"}}, // reads as 2 to 57
        {"6:5", {}},
        {"1:999999999", {u"C1", u"C2", u"C3", u"C5", u"C6", u"C7", u"C57"}},
        {"x", {}},
    };
    for (const Case& c : cases) {
        db.Execute("DELETE FROM group_of_countries");
        db.Execute("INSERT INTO group_of_countries VALUES ('G', ?)", {c.list});
        EXPECT_EQ(Load().at("G"), c.countries) << c.list;
    }
}

TEST_F(CountryGroupsTest, MissingTablesLoadNothingSilentlyAndTheSaveCreatesThem) {
    db.Execute("DROP TABLE list_of_countries");
    db.Execute("DROP TABLE group_of_countries");
    bool ok = true;
    EXPECT_TRUE(Load(&ok).empty());
    EXPECT_FALSE(ok);
    EXPECT_TRUE(msgs.shown().empty());
    EXPECT_TRUE(SaveCountryGroups(db, {{"G", {u"FRANCE"}}}));
    EXPECT_EQ(Load().at("G"), std::vector<std::u16string>{u"FRANCE"});
}

TEST_F(CountryGroupsTest, AFailedInsertKeepsTheOldGroups) {
    ASSERT_TRUE(SaveCountryGroups(db, {{"Old", {u"SPAIN"}}}));
    conftest::RefuseInsert(db, "list_of_countries", "name", "REFUSED");
    EXPECT_FALSE(SaveCountryGroups(db, {{"A", {u"ITALY"}}, {"B", {u"REFUSED"}}}));
    EXPECT_EQ(Load(), (CountryGroupMap{{"Old", {u"SPAIN"}}}));
    EXPECT_EQ(msgs.shown().size(), 1u);
}

} // namespace
} // namespace quarn
