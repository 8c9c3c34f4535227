#include <gtest/gtest.h>

#include "ConfFixture.h"
#include "ScriptedMessages.h"
#include "config/SearchEngines.h"

namespace quarn {
namespace {

using conftest::ConfFolder;
using conftest::Query;

class SearchEnginesTest : public ::testing::Test {
  protected:
    void SetUp() override { db.Open(folder.conf); }
    std::vector<SearchEngineDef> Load() {
        std::vector<SearchEngineDef> engines;
        LoadSearchEngines(db, engines);
        return engines;
    }
    static SearchEngineEntry Entry(std::string pattern, std::string name, std::string p1, std::string p2 = "",
                                   std::string p3 = "", std::string p4 = "") {
        SearchEngineEntry e;
        e.pattern = std::move(pattern);
        e.name = std::move(name);
        e.param1 = std::move(p1);
        e.param2 = std::move(p2);
        e.param3 = std::move(p3);
        e.param4 = std::move(p4);
        e.language = "English";
        return e;
    }
    static std::vector<SearchEngineEntry> EntriesOf(const std::vector<SearchEngineDef>& engines) {
        std::vector<SearchEngineEntry> out;
        for (const SearchEngineDef& d : engines) {
            SearchEngineEntry e{d.pattern, d.name, d.param1, d.param2, d.param3, d.param4, d.language};
            e.enabled = d.enabled;
            out.push_back(e);
        }
        return out;
    }
    ConfFolder folder;
    SettingsDatabase db;
    test::ScriptedMessages msgs;
};

// The referrer analysis takes the first engine whose pattern occurs in the referrer: an engine
// whose pattern contains an earlier engine's pattern could never be found.
TEST_F(SearchEnginesTest, TheBuiltinEnginesAre38InTheirOrderAndEachCanBeFound) {
    const auto engines = Load();
    const auto builtin = BuiltinSearchEngines();
    ASSERT_EQ(engines.size(), 38u);
    ASSERT_EQ(builtin.size(), 38u);
    for (size_t i = 0; i < engines.size(); ++i) {
        SCOPED_TRACE(engines[i].name);
        EXPECT_EQ(engines[i].pattern, builtin[i].pattern);
        EXPECT_EQ(engines[i].name, builtin[i].name);
        EXPECT_EQ(JoinParticule(engines[i]), builtin[i].particule);
        EXPECT_FALSE(engines[i].param1.empty());
        EXPECT_TRUE(engines[i].enabled);
        for (size_t j = 0; j < i; ++j)
            EXPECT_EQ(engines[i].pattern.find(engines[j].pattern), std::string::npos)
                << "hidden behind " << engines[j].name;
    }
    const auto ids = Query(db, "SELECT id FROM [SearchEngines]");
    for (size_t i = 0; i < ids.size(); ++i)
        EXPECT_EQ(ids[i][0], std::to_string(i));
}

TEST_F(SearchEnginesTest, TheParticuleSplitsIntoAtMostFourKeys) {
    struct Case {
        const char* particule;
        const char* keys[4];
    } cases[] = {{"q+p+query+k+x", {"q", "p", "query", "k"}},
                 {"q", {"q", "", "", ""}},
                 {"", {"", "", "", ""}},
                 {"wd+word", {"wd", "word", "", ""}},
                 {"a++b", {"a", "", "b", ""}}};
    for (const Case& c : cases) {
        SearchEngineDef e;
        SplitParticule(c.particule, e);
        EXPECT_EQ(e.param1, c.keys[0]) << c.particule;
        EXPECT_EQ(e.param2, c.keys[1]) << c.particule;
        EXPECT_EQ(e.param3, c.keys[2]) << c.particule;
        EXPECT_EQ(e.param4, c.keys[3]) << c.particule;
    }
}

TEST_F(SearchEnginesTest, OnlyStatusFalseDisables) {
    db.Execute("UPDATE [SearchEngines] SET status = 'NULL' WHERE id = 0");
    db.Execute("UPDATE [SearchEngines] SET status = 'false' WHERE id = 1");
    db.Execute("UPDATE [SearchEngines] SET status = NULL WHERE id = 2");
    db.Execute("UPDATE [SearchEngines] SET status = FALSE WHERE id = 3");
    const auto engines = Load();
    EXPECT_TRUE(engines[0].enabled);
    EXPECT_TRUE(engines[1].enabled);
    EXPECT_TRUE(engines[2].enabled);
    EXPECT_FALSE(engines[3].enabled);
}

// A save writes the built-in engines' status by id and replaces the added engines, which get
// ids from 38 and keep their four keys and their enabled flag through the reload.
TEST_F(SearchEnginesTest, SavingAndReloadingKeepsEveryEngine) {
    auto entries = EntriesOf(Load());
    entries[5].enabled = false;
    entries[6].listed = false; // not shown under the page's language filter: stored disabled
    entries.push_back(Entry("search.o'reilly.com", "O'Reilly \"Search\"", "q", "p", "query", "k"));
    entries.push_back(Entry("s\xE9"
                            "ek.example",
                            "S\xE9"
                            "ek",
                            "terms"));
    entries.back().enabled = false;
    entries.back().language = "Fran\xE7"
                              "ais";
    WriteSearchEngines(db, EnginesFromEntries(entries));
    EXPECT_TRUE(msgs.shown().empty());

    const auto engines = Load();
    ASSERT_EQ(engines.size(), 40u);
    EXPECT_FALSE(engines[5].enabled);
    EXPECT_FALSE(engines[6].enabled);
    EXPECT_TRUE(engines[7].enabled);
    EXPECT_EQ(engines[38].pattern, "search.o'reilly.com");
    EXPECT_EQ(engines[38].name, "O'Reilly \"Search\"");
    EXPECT_EQ(JoinParticule(engines[38]), "q+p+query+k");
    EXPECT_TRUE(engines[38].enabled);
    EXPECT_EQ(engines[39].name, "S\xE9"
                                "ek");
    EXPECT_EQ(engines[39].language, "Fran\xE7"
                                    "ais");
    EXPECT_FALSE(engines[39].enabled);
    EXPECT_EQ(Query(db, "SELECT id FROM [SearchEngines] WHERE id >= 38"), (conftest::Rows{{"38"}, {"39"}}));

    entries.erase(entries.begin() + 38); // the user removes the first added engine
    WriteSearchEngines(db, EnginesFromEntries(entries));
    const auto after = Load();
    ASSERT_EQ(after.size(), 39u);
    EXPECT_EQ(after[38].name, "S\xE9"
                              "ek");
}

TEST_F(SearchEnginesTest, AFailingInsertKeepsTheOldEngines) {
    auto entries = EntriesOf(Load());
    entries.push_back(Entry("first.example", "First", "q"));
    WriteSearchEngines(db, EnginesFromEntries(entries));
    conftest::RefuseInsert(db, "SearchEngines", "engine", "Refused");
    const auto before = Query(db, "SELECT * FROM [SearchEngines]");

    entries[0].enabled = false;
    entries[38] = Entry("second.example", "Second", "q");
    entries.push_back(Entry("refused.example", "Refused", "q"));
    entries.push_back(Entry("third.example", "Third", "q"));
    WriteSearchEngines(db, EnginesFromEntries(entries));
    EXPECT_EQ(Query(db, "SELECT * FROM [SearchEngines]"), before);
    ASSERT_EQ(msgs.shown().size(), 1u) << "the description box only";
    EXPECT_NE(msgs.shown()[0].text.find("refused by the test"), std::string::npos);
}

} // namespace
} // namespace quarn
