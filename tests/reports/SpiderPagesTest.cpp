#include <gtest/gtest.h>

#include "TempDir.h"
#include "platform/Bytes.h"
#include "reports/GlobalReports.h"
#include "reports/SpiderPages.h"
#include "store/Calendar.h"
#include "store/LookupCaches.h"

namespace quarn {
namespace {

struct Hit {
    std::int32_t session, urlId, timeIn, queryId;
};

// A click-path store with pages, queries and the hits given (CLPATH_DETAIL indexed by session).
void WriteClickPathStore(const std::filesystem::path& path, const std::vector<Hit>& hits) {
    DBInterface store;
    ASSERT_EQ(store.createDatabase(path), 0);
    ASSERT_EQ(store.openDatabase(path), 0);
    ASSERT_EQ(AppendNumberedTexts(store, path, kPagesTable, {{1, "/index.html"}, {2, "/search"}}, 1), 0);
    ASSERT_EQ(AppendNumberedTexts(store, path, kQueryExtTable, {{5, "q=robots"}}, 1), 0);
    auto i = [](const char* n) { return FieldDescriptor(FT_NUMERIC, 4, n); };
    auto s = [](const char* n) { return FieldDescriptor(FT_NUMERIC_SHORT, 2, n); };
    const FieldList fields{PrimaryKeyField(), i("SESSION"),  i("SUB_ID"),      i("PARENT"),
                           i("URL_ID"),       i("TIME_IN"),  i("TIME_OUT"),    s("EXT"),
                           s("CODE"),         i("QUERY_ID"), i("SHORT_REF_ID")};
    ASSERT_EQ(store.createTable(path, kClickPathDetailTable, fields), 0);
    std::int32_t key = 1;
    for (const Hit& h : hits) {
        unsigned char rec[41] = {' '};
        const std::int32_t values[] = {key++, h.session, 0, 0, h.urlId, h.timeIn, 0};
        for (int k = 0; k < 7; ++k)
            le::PutI32(rec + 1 + 4 * k, values[k]);
        le::PutI32(rec + 1 + 32, h.queryId);
        le::PutI32(rec + 1 + 36, -1);
        ASSERT_EQ(store.insertRecord(path, kClickPathDetailTable, rec, sizeof rec), 0);
    }
    ASSERT_EQ(store.createIndex(path, kClickPathDetailTable, 1, true, false), 0);
    store.closeDatabase(path);
}

TEST(SpiderPages, HitsOfEverySessionInOrderWithTheirQueries) {
    test::TempDir dir;
    const auto path = dir / "Generalclp.db";
    std::tm t{};
    t.tm_year = 124, t.tm_mon = 2, t.tm_mday = 5, t.tm_hour = 7, t.tm_min = 8, t.tm_sec = 9;
    const std::int32_t when = DateToSeconds(t);
    WriteClickPathStore(path, {{10, 1, when, -1},
                               {11, 2, when + 1, 5},    // page?query
                               {10, 2, -1, -1},         // no time
                               {11, 99, when + 2, -1},  // page missing from the table
                               {11, 2, when + 3, 77}}); // unknown query id: the page alone
    const auto pages = CollectSessionPages(path, {11, 12, 10});
    ASSERT_TRUE(pages.has_value());
    std::vector<std::pair<std::string, std::int32_t>> got;
    for (const auto& p : *pages)
        got.emplace_back(p.page, p.timeIn);
    EXPECT_EQ(
        got,
        (std::vector<std::pair<std::string, std::int32_t>>{
            {"/search?q=robots", when + 1}, {"/search", when + 3}, {"/index.html", when}, {"/search", -1}}));
    EXPECT_EQ(SpiderTimeText(when), "2024/03/05 07:08:09");
    EXPECT_EQ(SpiderTimeText(-1), "?");

    const auto none = CollectSessionPages(path, {12});
    ASSERT_TRUE(none.has_value()) << "a session without hits opens an empty list";
    EXPECT_TRUE(none->empty());
    EXPECT_FALSE(CollectSessionPages(dir / "missingclp.db", {10}).has_value());
}

TEST(SpiderPages, AStoreWithoutHitsTableIsAFailedSelect) {
    test::TempDir dir;
    const auto path = dir / "Generalclp.db";
    DBInterface store;
    ASSERT_EQ(store.createDatabase(path), 0);
    EXPECT_FALSE(CollectSessionPages(path, {10}).has_value());
}

} // namespace
} // namespace quarn
