#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "TempDir.h"
#include "store/DBInterface.h"
#include "store/LookupCaches.h"
#include "visitors/AuthUsersManager.h"
#include "visitors/CookieManager.h"
#include "visitors/RunDictionaryLoads.h"

namespace quarn {
namespace {

using test::TempDir;

StorePath StoreWith(const TempDir& dir, const LookupTableLayout& layout,
                    const std::vector<NumberedText>& rows) {
    const StorePath path = dir / "clp.db";
    DBInterface store;
    EXPECT_EQ(store.createDatabase(path), 0);
    EXPECT_EQ(store.openDatabase(path), 0);
    EXPECT_EQ(AppendNumberedTexts(store, path, layout, rows, 1), 0);
    return path;
}

struct DictionaryCase {
    const char* name;
    LookupTableLayout layout;
    std::function<TextDictionary&(CookieManager&)> dictionary;
    std::function<int(const StorePath&, CookieManager&)> load;
};

const std::vector<DictionaryCase>& Dictionaries() {
    static const std::vector<DictionaryCase> cases = {
        {"phrases, 8-bit", SearchPhrasesTable(false),
         [](CookieManager& m) -> TextDictionary& { return m.SearchPhrases(); }, LoadSearchPhrases},
        {"phrases, Unicode", SearchPhrasesTable(true),
         [](CookieManager& m) -> TextDictionary& { return m.SearchPhrases(); }, LoadSearchPhrases},
        {"word sets, Unicode", WordSetsTable(true),
         [](CookieManager& m) -> TextDictionary& { return m.WordSets(); }, LoadWordSets},
        {"short referrers", kShortReferersTable,
         [](CookieManager& m) -> TextDictionary& { return m.ShortReferers(); }, LoadShortReferers},
    };
    return cases;
}

TEST(LookupCacheLoadsTest, CookieManagerDictionariesRoundTripAndContinue) {
    for (const DictionaryCase& c : Dictionaries()) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        CookieManager first("example.com", dir.path(), "UID", "", 1, "");
        TextDictionary& written = c.dictionary(first);
        const std::string longText(300, 'q');
        for (const std::string& t :
             {std::string("red shoes"), std::string("caf%E9"), std::string("red shoes"), longText})
            written.Number(t);
        const StorePath path = StoreWith(dir, c.layout, written.EntriesBetween(-1));

        CookieManager second("example.com", dir.path(), "UID", "", 1, "");
        TextDictionary& read = c.dictionary(second);
        read.Number("left over");
        EXPECT_EQ(c.load(path, second), 2);
        EXPECT_EQ(read.Find("left over"), -1);
        EXPECT_EQ(read.Find("red shoes"), 0);
        EXPECT_EQ(read.Find("caf%E9"), 1);
        EXPECT_EQ(read.Find(longText.substr(0, static_cast<std::size_t>(c.layout.textWidth) - 1)), 2);
        EXPECT_EQ(read.Number("new one"), 3);
    }
}

TEST(LookupCacheLoadsTest, StoredNumbersHoldWhenATextRepeatsOrOnlyIdZeroIsStored) {
    struct Case {
        const char* name;
        std::vector<NumberedText> rows;
        int loaded;
        std::vector<std::pair<const char*, std::int32_t>> found;
        std::int32_t nextNew;
    };
    const Case cases[] = {
        {"repeated text", {{0, "a"}, {1, "b"}, {2, "a"}, {3, "c"}}, 3, {{"a", 0}, {"b", 1}, {"c", 3}}, 4},
        {"only id 0", {{0, "a"}}, 0, {{"a", 0}}, 1},
        {"no row", {}, -1, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const StorePath path = StoreWith(dir, kShortReferersTable, c.rows);
        CookieManager m("example.com", dir.path(), "UID", "", 1, "");
        EXPECT_EQ(LoadShortReferers(path, m), c.loaded);
        for (const auto& [text, number] : c.found)
            EXPECT_EQ(m.ShortReferers().Find(text), number) << text;
        EXPECT_EQ(m.AddShortReferer("www.new.com"), c.nextNew);
    }
}

TEST(LookupCacheLoadsTest, RegisteredUsersJoinTheDictionaryFromTheOpenStore) {
    TempDir dir;
    const StorePath path = StoreWith(dir, kRegUsersTable, {{5, "ann"}, {6, "bob"}, {7, "ann"}});
    DBInterface store;
    ASSERT_EQ(store.openDatabase(path), 0);
    AuthUsersManager users("example.com", dir.path());
    users.UserNumbers().Insert("carl", 2);
    EXPECT_EQ(LoadRegisteredUsers(path, store, users.UserNumbers()), 7);
    EXPECT_EQ(users.UserNumbers().Find("carl"), 2);
    EXPECT_EQ(users.UserNumbers().Find("ann"), 5);
    EXPECT_EQ(users.UserNumbers().Find("bob"), 6);
    EXPECT_EQ(users.UserNumbers().NextNumber(), 8);

    const StorePath other = dir / "other.db";
    ASSERT_EQ(store.createDatabase(other), 0);
    ASSERT_EQ(store.openDatabase(other), 0);
    EXPECT_EQ(LoadRegisteredUsers(other, store, users.UserNumbers()), -1);
    EXPECT_EQ(LoadRegisteredUsers(dir / "closed.db", store, users.UserNumbers()), -1);
    EXPECT_EQ(users.UserNumbers().Size(), 3u);
}

} // namespace
} // namespace quarn
