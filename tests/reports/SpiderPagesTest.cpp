#include <gtest/gtest.h>

#include "ClickPathStoreFixture.h"
#include "TempDir.h"
#include "platform/Bytes.h"
#include "reports/GlobalReports.h"
#include "reports/SpiderPages.h"
#include "store/LookupCaches.h"
#include "util/Calendar.h"

namespace quarn {
namespace {

TEST(SpiderPages, HitsOfEverySessionInOrderWithTheirQueries) {
    test::TempDir dir;
    const auto path = dir / "Generalclp.db";
    std::tm t{};
    t.tm_year = 124, t.tm_mon = 2, t.tm_mday = 5, t.tm_hour = 7, t.tm_min = 8, t.tm_sec = 9;
    const std::int32_t when = DateToSeconds(t);
    test::WriteClickPathHits(path, {{1, "/index.html"}, {2, "/search"}}, {{5, "q=robots"}},
                             {{10, 1, when, -1},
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
