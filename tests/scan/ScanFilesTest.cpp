#include "scan/ScanFiles.h"

#include <gtest/gtest.h>

#include <fstream>

#include "ScriptedMessages.h"
#include "TempDir.h"

namespace quarn {
namespace {

namespace fs = std::filesystem;

TEST(ScanFiles, DerivedStoresChangeTheFileNameOnly) {
    struct Case {
        const char* store;
        const char* clickPath;
        const char* index;
    } cases[] = {
        {"/p/shop.db/results/shop.db", "/p/shop.db/results/shopclp.db", "/p/shop.db/results/shop.index"},
        {"/p/x.dbase/tmpYearlCumul.db", "/p/x.dbase/tmpYearlCumulclp.db", "/p/x.dbase/tmpYearlCumul.index"},
        {"/p/a/store", "/p/a/store", "/p/a/store.index"},
        {"/p/a/two.db.old", "/p/a/twoclp.db", "/p/a/two.db.index"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ClickPathStorePath(c.store), fs::path(c.clickPath)) << c.store;
        EXPECT_EQ(StoreIndexFolder(c.store), fs::path(c.index)) << c.store;
    }
}

TEST(ScanFiles, EraseTableFilesDeletesOnlyInsideTheResultFolder) {
    test::ScriptedMessages messages;
    test::TempDir dir;
    const fs::path results = dir.path() / "shop.db" / "results";
    fs::create_directories(results / "shop.index");
    std::ofstream(results / "shop.db") << "x";
    std::ofstream(results / "shop.index" / "PAGE") << "x";
    const fs::path outside = dir.path() / "other.db";
    std::ofstream(outside) << "x";

    EXPECT_TRUE(EraseTableFiles(results / "shop.db", results));
    EXPECT_FALSE(fs::exists(results / "shop.db"));
    EXPECT_FALSE(fs::exists(results / "shop.index"));
    EXPECT_TRUE(fs::exists(results));                           // the folder itself stays
    EXPECT_TRUE(EraseTableFiles(results / "shop.db", results)); // nothing left: still fine

    for (const fs::path& refused : {outside, results / ".." / ".." / "other.db", fs::path("relative.db")}) {
        messages.Clear();
        EXPECT_FALSE(EraseTableFiles(refused, results)) << refused;
        EXPECT_TRUE(messages.Saw("didn't succeed to erase old file")) << refused;
    }
    EXPECT_TRUE(fs::exists(outside));
    EXPECT_FALSE(EraseTableFiles(results / "shop.db", ""));

    std::ofstream(results / "err_404") << "x";
    DeleteScanFile(results, "err_404", results);
    DeleteScanFile(dir.path(), "other.db", results); // outside: kept
    EXPECT_FALSE(fs::exists(results / "err_404"));
    EXPECT_TRUE(fs::exists(outside));
}

TEST(ScanFiles, ReferrerTaskKinds) {
    struct Case {
        const char* key;
        const char* sub;
        int id;
        int firstType;
        int kind;
    } cases[] = {
        {"SEARCH_ENGINE", "NULL", 18, 0, 0},
        {"SEARCH_ENGINE", "", 18, 0, 0},
        {"SEARCH_ENGINE", "PHRASE", 19, 0, 5},
        {"SEARCH_ENGINE", "WORDS", 19, 0, -1},
        {"PAGE", "NULL", 20, 92, 6},
        {"PAGE", "NULL", 20, 3, 1},
        {"PAGE", "WORD_SET", 20, 3, 5},
        {"PAGE", "X", 20, 3, -1},
        {"WORDS", "NULL", 21, 0, 2},
        {"PHRASES", "PAGE", 21, 0, 5},
        {"REFERERS_SHORT", "PAGE", 39, 0, 7},
        {"REFERER_TYPE", "", 22, 0, 3},
        {"ENTRY_PAGE", "", 23, 0, 4},
        {"EXTERNAL_REFERER_SHORT", "", 24, 0, 5},
        {"EXTERNAL_REFERER_SHORT", "", 39, 0, 9},
        {"OTHER", "", 25, 0, 9},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReferrerTaskKind(c.key, c.sub, c.id, c.firstType, 9), c.kind) << c.key << "/" << c.sub;
}

TEST(ScanFiles, EveryReferrerDefinitionGetsATaskWhateverTheirNumber) {
    ReportDefinitionMap defs;
    for (int id = 1; id <= 40; ++id) {
        GlobalReportsDefinition& d = defs[id];
        d.ID = id;
        d.RefererSection = id % 2 == 0; // 20 referrer reports, 37 not among them
        d.text_col20 = "T_fields";
        d.text_col16 = "SEARCH_ENGINE";
        d.subtitle1_html = "NULL";
        d.columns.resize(2);
        d.columns[0].fieldCode = 3;
        d.columns[1].fieldCode = -1; // a column without a field: a name, no type
    }
    defs[38].text_col20 = "none"; // without a field table
    const auto tasks = BuildReferrerReportTasks(defs);
    ASSERT_EQ(tasks.size(), 19u);
    EXPECT_EQ(tasks.front().reportId, 2);
    EXPECT_EQ(tasks.back().reportId, 40);
    EXPECT_EQ(tasks[10].kind, 6); // the eleventh task
    EXPECT_EQ(tasks[0].kind, 0);
    EXPECT_EQ(tasks[0].subtitle, "");
    EXPECT_EQ(tasks[0].columnNames.size(), 2u);
    EXPECT_EQ(tasks[0].columnTypes, (std::vector<std::int32_t>{3, -1}));
}

TEST(ScanFiles, TheColumnAfterThePageMakesTheCrossTableAndAnUnknownDetailIsLeftOut) {
    test::ScriptedMessages messages;
    ReportDefinitionMap defs;
    const auto define = [&](int id, const char* key, const char* sub, std::vector<int> codes) {
        GlobalReportsDefinition& d = defs[id];
        d.ID = id;
        d.name = "report " + std::to_string(id);
        d.RefererSection = true;
        d.text_col20 = "T_fields";
        d.text_col16 = key;
        d.text_col17 = sub;
        for (int code : codes)
            d.columns.emplace_back(code, "");
    };
    define(16, "PAGE", "NULL", {2, 0, 81});
    define(27, "PAGE", "NULL", {2, -1, 91, 92, 75, 76});
    define(28, "SEARCH_ENGINE", "WORDS", {1, 0});
    const auto tasks = BuildReferrerReportTasks(defs);
    ASSERT_EQ(tasks.size(), 2u);
    EXPECT_EQ(tasks[0].kind, 1);
    EXPECT_EQ(tasks[1].kind, 6);
    EXPECT_TRUE(messages.Saw("report 28"));
}

} // namespace
} // namespace quarn
