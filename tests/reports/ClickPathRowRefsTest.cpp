#include <gtest/gtest.h>

#include "TempDir.h"
#include "platform/Bytes.h"
#include "reports/ClickPathRowRefs.h"
#include "store/LookupCaches.h"

namespace quarn {
namespace {

using test::TempDir;
using Ids = std::vector<std::int32_t>;

std::vector<unsigned char> Buffer(const Ids& words) {
    std::vector<unsigned char> b(words.size() * 4);
    for (std::size_t i = 0; i < words.size(); ++i)
        le::PutI32(b.data() + 4 * i, words[i]);
    return b;
}

std::string Bytes(const Ids& words) {
    const auto b = Buffer(words);
    return std::string(b.begin(), b.end());
}

TEST(ClickPathRowRefs, SearchFindsTheRowOfTheNewestBlockAndChecksEveryLength) {
    struct Case {
        const char* what;
        Ids words;
        std::int32_t report, row;
        Ids expected;
    };
    const Case cases[] = {
        {"wanted block last, key last", {7, 3, 1, 1, 70, 9, 7, 1, 1, 90, 2, 2, 91, 92}, 9, 2, {91, 92}},
        {"first key of the block", {9, 4, 5, 2, 50, 51}, 9, 5, {50, 51}},
        {"missing row", {9, 3, 5, 1, 50}, 9, 6, {}},
        {"missing report", {9, 3, 5, 1, 50}, 8, 5, {}},
        {"newest block wins", {9, 3, 5, 1, 1, 9, 3, 5, 1, 2}, 9, 5, {2}},
        {"the newest block decides even when it lacks the row", {9, 3, 5, 1, 1, 9, 3, 6, 1, 2}, 9, 5, {}},
        {"truncated file: a block longer than the file ends the walk",
         {9, 3, 5, 1, 1, 9, 30, 5, 1, 2},
         9,
         5,
         {1}},
        {"oversized L (negative) ends the walk", {9, -5, 5, 1, 1}, 9, 5, {}},
        {"oversized n runs past its block into the next", {9, 3, 5, 3, 1, 8, 1, 0}, 9, 5, {}},
        {"oversized n runs past the file", {9, 3, 5, 9, 1}, 9, 5, {}},
        {"a bad entry after the row does not matter", {9, 6, 4, 1, 40, 5, 7, 1}, 9, 4, {40}},
        {"a bad entry before the row ends the search", {9, 6, 4, 1, 40, 5, 7, 1}, 9, 5, {}},
        {"a partial last word is ignored", {9, 3, 5, 1, 33}, 9, 5, {33}},
        {"empty buffer", {}, 9, 5, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto buffer = Buffer(c.words);
        if (std::string(c.what).find("partial") != std::string::npos) buffer.push_back(0x7f);
        Ids ids{-7}; // the search appends
        FindClickPathRefs(c.report, c.row, ids, buffer);
        Ids expected{-7};
        expected.insert(expected.end(), c.expected.begin(), c.expected.end());
        EXPECT_EQ(ids, expected);
    }
}

TEST(ClickPathRowRefs, FileNamesFollowTheStoreAndTheCumulativeFlag) {
    const std::filesystem::path store = "/p/Projects/a.db/YearlCumul.db";
    EXPECT_EQ(ClickPathRefsFileFor(store, 4, false), "/p/Projects/a.db/clPathRefs");
    EXPECT_EQ(ClickPathRefsFileFor(store, 4, true), "/p/Projects/a.db/YearlCumul_clPathRefs");
    EXPECT_EQ(ClickPathRefsFileFor(store, 42, true), "/p/Projects/a.db/clPathRefs42");
    EXPECT_EQ(ClickPathRefsFileFor(store, 42, false), "/p/Projects/a.db/clPathRefs42");
    EXPECT_TRUE(ClickPathRefsFileFor("", 4, false).empty());
}

TEST(ClickPathRowRefs, ViewWindowsShareOneClickPathStoreAndReferenceRule) {
    struct Case {
        int mode;
        const char* runStore;
        const char* reportStore;
        std::int32_t report;
        const char* clickPath;
        bool cumulative;
        const char* refs;
    };
    const Case cases[] = {
        {0, "/d/General.db", "/d/General.db", 4, "/d/Generalclp.db", false, "/d/clPathRefs"},
        {2, "/d/tmpYearlCumul.db", "/d/YearlCumul.db", 4, "/d/tmpYearlCumulclp.db", true,
         "/d/YearlCumul_clPathRefs"},
        {2, "/d/tmpYearlCumul.db", "/d/YearlCumul.db", 42, "/d/tmpYearlCumulclp.db", false,
         "/d/clPathRefs42"},
        {1, "/d/MonthlCumul.db", "/d/MonthlCumul.db", 4, "/d/MonthlCumulclp.db", false, "/d/clPathRefs"},
        {1, "/d/MonthlCumul.db", "/d/Months/2024-3.db", 4, "/d/MonthlCumulclp.db", true,
         "/d/Months/2024-3_clPathRefs"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reportStore);
        const RowClickPathFiles f = ViewClickPathFiles({c.mode, c.runStore, c.reportStore}, c.report);
        EXPECT_EQ(f.clickPathStore, c.clickPath);
        EXPECT_EQ(f.cumulativeRefs, c.cumulative);
        EXPECT_EQ(f.refsFile, c.refs);
    }
}

class FakeConverter : public DateWindowVisitors {
  public:
    void GetVisitorsForKey(std::string_view key, std::vector<std::int32_t>& ids) const override {
        asked.emplace_back(key);
        ids.push_back(777);
    }
    mutable std::vector<std::string> asked;
};

TEST(ClickPathRowRefs, CollectReadsTheFileOrTheDateWindowOfItsReports) {
    TempDir dir;
    const auto store = dir / "General.db";
    dir.Write("clPathRefs", Bytes({21, 3, 2, 1, 11, 7, 3, 2, 1, 12}));
    dir.Write("General_clPathRefs", Bytes({7, 3, 2, 1, 13}));
    dir.Write("clPathRefs42", Bytes({42, 3, 2, 1, 14}));

    Ids ids;
    CollectRowClickPathIds(21, 2, store, ids, false, "mail.example", nullptr);
    EXPECT_EQ(ids, (Ids{11}));

    FakeConverter converter;
    ids.clear();
    CollectRowClickPathIds(21, 2, store, ids, false, "mail.example", &converter);
    EXPECT_EQ(ids, (Ids{777}));
    EXPECT_EQ(converter.asked, (std::vector<std::string>{"mail.example"}));

    ids.clear();
    CollectRowClickPathIds(7, 2, store, ids, false, "x", &converter);
    EXPECT_EQ(ids, (Ids{12})) << "report 7 reads its file under a date window too";
    ids.clear();
    CollectRowClickPathIds(7, 2, store, ids, true, "x", nullptr);
    EXPECT_EQ(ids, (Ids{13}));
    ids.clear();
    CollectRowClickPathIds(42, 2, store, ids, true, "x", nullptr);
    EXPECT_EQ(ids, (Ids{14}));

    std::vector<unsigned char> buffer{1};
    EXPECT_FALSE(ReadClickPathRefsBuffer(4, dir / "missing" / "General.db", false, buffer));
    EXPECT_TRUE(buffer.empty());
}

TEST(ClickPathRowRefs, CookieNamesKeepTheFirstNameOfANumber) {
    TempDir dir;
    const auto path = dir / "Generalclp.db";
    DBInterface store;
    ASSERT_EQ(store.createDatabase(path), 0);
    ASSERT_EQ(store.openDatabase(path), 0);
    std::map<std::int32_t, std::string> names{{9, "kept"}};
    LoadCookieNames(path, store, names); // no table yet
    EXPECT_EQ(names.size(), 1u);
    const LookupTableLayout layout{"TABLE_COOKIES", "NUM", "COOKIE_NAME", 60};
    ASSERT_EQ(AppendNumberedTexts(store, path, layout, {{3, "abc"}, {4, "def"}, {3, "again"}}, 1), 0);
    LoadCookieNames(path, store, names);
    EXPECT_EQ(names, (std::map<std::int32_t, std::string>{{3, "abc"}, {4, "def"}, {9, "kept"}}));
    store.closeDatabase(path);
}

} // namespace
} // namespace quarn
