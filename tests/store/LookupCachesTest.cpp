#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "ScriptedMessages.h"
#include "TempDir.h"
#include "store/DBInterface.h"
#include "store/DBResultSet.h"
#include "store/LookupCaches.h"
#include "util/External404Pages.h"

namespace quarn {
namespace {

using test::ScriptedMessages;
using test::TempDir;

// A new store file holding the given dictionary rows (PRIMARY_KEY from 1).
StorePath StoreWith(const TempDir& dir, const LookupTableLayout& layout,
                    const std::vector<NumberedText>& rows) {
    const StorePath path = dir / "clp.db";
    DBInterface store;
    EXPECT_EQ(store.createDatabase(path), 0);
    EXPECT_EQ(store.openDatabase(path), 0);
    EXPECT_EQ(AppendNumberedTexts(store, path, layout, rows, 1), 0);
    store.closeDatabase(path);
    return path;
}

struct CacheCase {
    const char* name;
    const LookupTableLayout* layout;
    std::function<TextDictionary&()> cache;
    std::function<int(const StorePath&)> load;
};

const std::vector<CacheCase>& Caches() {
    static const std::vector<CacheCase> cases = {
        {"pages", &kPagesTable, []() -> TextDictionary& { return TheLookupCaches().pages; },
         [](const StorePath& p) { return LoadPageTable(p, nullptr); }},
        {"queries", &kQueryExtTable, []() -> TextDictionary& { return TheLookupCaches().queries; },
         [](const StorePath& p) { return LoadQueryExtensions(p); }},
        {"referrer pages", &kRefererPagesTable,
         []() -> TextDictionary& { return TheLookupCaches().refererPages; },
         [](const StorePath& p) { return LoadRefererPages(p); }},
    };
    return cases;
}

TEST(LookupCachesTest, RoundTripThroughAStoreKeepsNumbersAndContinuesThem) {
    for (const CacheCase& c : Caches()) {
        SCOPED_TRACE(c.name);
        ClearLookupCaches();
        TextDictionary& cache = c.cache();
        const std::vector<std::string> met = {"/index.html", "/a?x=1", "/index.html", "/b", "/a?x=1", ""};
        std::vector<std::int32_t> numbers;
        for (const std::string& t : met)
            numbers.push_back(cache.Number(t));
        EXPECT_EQ(numbers, (std::vector<std::int32_t>{0, 1, 0, 2, 1, 3}));

        TempDir dir;
        const StorePath path = StoreWith(dir, *c.layout, cache.EntriesBetween(-1));
        ClearLookupCaches();
        EXPECT_EQ(cache.Size(), 0u);

        EXPECT_EQ(c.load(path), 3);
        EXPECT_EQ(cache.Size(), 4u);
        EXPECT_EQ(cache.Find("/b"), 2);
        EXPECT_EQ(cache.Find(""), 3);
        ASSERT_TRUE(cache.Text(1));
        EXPECT_EQ(*cache.Text(1), "/a?x=1");
        EXPECT_EQ(cache.Number("/index.html"), 0);
        EXPECT_EQ(cache.Number("/new"), 4);
    }
    ClearLookupCaches();
}

TEST(LookupCachesTest, ReloadContinuesFromTheLastStoredNumber) {
    struct Case {
        const char* name;
        std::vector<std::int32_t> storedIds;
        int loaded;           // what the load returns
        std::int32_t nextNew; // the number of the first new text
    };
    const Case cases[] = {
        {"no row", {}, -1, 0},
        {"only id 0", {0}, 0, 1},
        {"ids 0 to 9", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 9, 10},
        {"gap before the last id", {0, 1, 7}, 7, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> texts;
        std::vector<NumberedText> rows;
        for (std::int32_t id : c.storedIds)
            texts.push_back("/page" + std::to_string(id));
        for (std::size_t i = 0; i < texts.size(); ++i)
            rows.push_back({c.storedIds[i], texts[i]});
        TempDir dir;
        const StorePath path = StoreWith(dir, kPagesTable, rows);
        PageIdSet ids = {42};
        EXPECT_EQ(LoadPageTable(path, &ids), c.loaded);
        EXPECT_EQ(ids, PageIdSet(c.storedIds.begin(), c.storedIds.end()));
        EXPECT_EQ(TheLookupCaches().pages.Number("/fresh"), c.nextNew);
        for (std::size_t i = 0; i < texts.size(); ++i)
            EXPECT_EQ(TheLookupCaches().pages.Find(texts[i]), c.storedIds[i]);
    }
    ClearLookupCaches();
}

TEST(LookupCachesTest, UnreadableStoresLeaveEmptyCachesAndCorruptOnesAreReported) {
    TempDir dir;
    const StorePath noFile = dir / "missing.db";
    const StorePath noTable = dir / "empty.db";
    {
        DBInterface store;
        ASSERT_EQ(store.createDatabase(noTable), 0);
    }
    const StorePath garbage = dir.Write("garbage.db", std::string(5000, '\x7f'));
    // A table of that name whose fields are not a number and a text.
    const StorePath wrongLayout = dir / "wrong.db";
    {
        DBInterface store;
        ASSERT_EQ(store.createDatabase(wrongLayout), 0);
        ASSERT_EQ(store.openDatabase(wrongLayout), 0);
        ASSERT_EQ(store.createTable(wrongLayout, "TABLE_PAGES",
                                    {PrimaryKeyField(), FieldDescriptor(FT_TEXT, 8, "PAGE_DESCR"),
                                     FieldDescriptor(FT_NUMERIC, 4, "PAGE_ID")}),
                  0);
    }
    // A store cut short inside the page of its rows.
    TempDir full;
    std::vector<std::string> texts;
    for (int i = 0; i < 400; ++i)
        texts.push_back("/page/" + std::to_string(i));
    std::vector<NumberedText> rows;
    for (int i = 0; i < 400; ++i)
        rows.push_back({i, texts[static_cast<std::size_t>(i)]});
    const std::string bytes = test::ReadFileBytes(StoreWith(full, kPagesTable, rows));
    const StorePath truncated = dir.Write("truncated.db", bytes.substr(0, bytes.size() - 40000));
    struct Case {
        const char* name;
        StorePath path;
        bool reported;
    };
    const Case cases[] = {
        {"no file", noFile, false},     {"cut short", truncated, true},        {"no table", noTable, false},
        {"not a store", garbage, true}, {"foreign layout", wrongLayout, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedMessages messages;
        TheLookupCaches().pages.Number("/left over");
        PageIdSet ids = {3};
        EXPECT_EQ(LoadPageTable(c.path, &ids), -1);
        EXPECT_TRUE(TheLookupCaches().pages.Empty());
        EXPECT_TRUE(ids.empty());
        EXPECT_EQ(TheLookupCaches().pages.NextNumber(), 0);
        EXPECT_EQ(GetLastSessionNo(c.path), -1);
        EXPECT_EQ(!messages.shown().empty(), c.reported);
    }
}

TEST(LookupCachesTest, TextsAreCutToTheFieldAndUnicodeTablesHoldTwiceAsMuch) {
    EXPECT_EQ(DBResultSet(SearchPhrasesTable(false).Fields()).getRecordSize() + 1, 264);
    EXPECT_EQ(DBResultSet(SearchPhrasesTable(true).Fields()).getRecordSize() + 1, 519);
    const std::string longText(600, 'w');
    struct Case {
        LookupTableLayout layout;
        std::size_t kept;
    };
    const Case cases[] = {
        {SearchPhrasesTable(false), 254}, {SearchPhrasesTable(true), 509}, {kRegUsersTable, 59}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.layout.table) + " " + std::to_string(c.layout.textWidth));
        TempDir dir;
        const StorePath path = StoreWith(dir, c.layout, {{0, "short"}, {1, longText}, {2, "after"}});
        std::vector<std::pair<std::int32_t, std::string>> read;
        EXPECT_EQ(ReadNumberedTexts(
                      path, c.layout,
                      [&](std::int32_t n, std::string_view t) { read.emplace_back(n, std::string(t)); }),
                  2);
        const std::vector<std::pair<std::int32_t, std::string>> expected = {
            {0, "short"}, {1, longText.substr(0, c.kept)}, {2, "after"}};
        EXPECT_EQ(read, expected);
    }
}

TEST(LookupCachesTest, ShortReferersByIdAddToTheGivenMap) {
    TempDir dir;
    const StorePath path = StoreWith(dir, kShortReferersTable, {{0, "www.a.com"}, {1, "www.b.org"}});
    std::map<std::int32_t, std::string> referers = {{7, "kept"}};
    EXPECT_EQ(LoadShortReferersById(path, referers), 1);
    EXPECT_EQ(referers,
              (std::map<std::int32_t, std::string>{{0, "www.a.com"}, {1, "www.b.org"}, {7, "kept"}}));
    EXPECT_EQ(LoadShortReferersById(dir / "none.db", referers), -1);
}

TEST(LookupCachesTest, LastSessionNumberIsOneRecordCreatedOnceAndThenChanged) {
    TempDir dir;
    const StorePath path = dir / "clp.db";
    DBInterface store;
    ASSERT_EQ(store.createDatabase(path), 0);
    ASSERT_EQ(store.openDatabase(path), 0);
    EXPECT_EQ(GetLastSessionNo(path), -1);
    EXPECT_EQ(SaveLastSessionNo(path, store, 41), 0);
    EXPECT_EQ(GetLastSessionNo(path), 41);
    EXPECT_EQ(SaveLastSessionNo(path, store, 1234), 0);
    EXPECT_EQ(store.getNbRecords(path, kSessionsNoTable), 1);
    EXPECT_EQ(GetLastSessionNo(path), 1234);

    // A SESSIONS_NO without a record still takes the number.
    const StorePath bare = dir / "bare.db";
    ASSERT_EQ(store.createDatabase(bare), 0);
    ASSERT_EQ(store.openDatabase(bare), 0);
    ASSERT_EQ(store.createTable(bare, kSessionsNoTable,
                                {PrimaryKeyField(), FieldDescriptor(FT_NUMERIC, 4, "LAST_NO")}),
              0);
    EXPECT_EQ(SaveLastSessionNo(bare, store, 9), 0);
    EXPECT_EQ(GetLastSessionNo(bare), 9);
}

TEST(LookupCachesTest, QueriesStopGettingNumbersAtTheLimit) {
    EXPECT_EQ(TheLookupCaches().queries.MaxTexts(), kMaxQueryIds);
    TextDictionary queries(3);
    EXPECT_EQ(queries.Number("a=1"), 0);
    EXPECT_EQ(queries.Number("b=2"), 1);
    EXPECT_EQ(queries.Number("c=3"), 2);
    EXPECT_EQ(queries.Number("d=4"), -1);
    EXPECT_EQ(queries.Find("d=4"), -1);
    EXPECT_EQ(queries.Number("b=2"), 1);
    EXPECT_EQ(queries.Size(), 3u);
}

TEST(LookupCachesTest, ClearingEmptiesTheCachesAndThe404Map) {
    TheLookupCaches().pages.Number("/p");
    TheLookupCaches().queries.Number("q=1");
    TheLookupCaches().refererPages.Number("/r");
    Scan404PageMap()[5].hitCount = 2;
    ClearLookupCaches();
    for (const TextDictionary* d :
         {&TheLookupCaches().pages, &TheLookupCaches().queries, &TheLookupCaches().refererPages}) {
        EXPECT_TRUE(d->Empty());
        EXPECT_EQ(d->NextNumber(), 0);
    }
    EXPECT_TRUE(Scan404PageMap().empty());
}

} // namespace
} // namespace quarn
