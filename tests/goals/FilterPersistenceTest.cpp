#include <fstream>

#include <gtest/gtest.h>

#include "ProjectDatabaseFixture.h"
#include "goals/FilterPersistence.h"
#include "goals/GoalTables.h"

namespace quarn::test {
namespace {

class FilterStoreTest : public ::testing::Test {
  protected:
    FilterStoreTest() {
        project.db = &fx.slot();
        project.path = fx.path();
        project.resultFolder = results.path();
        project.settings = &settings;
        project.currentReport = 21;
        project.updateKeyHelpLine = [this] { ++keyHelpUpdates; };
    }
    GlobalFilterList Load() {
        GlobalFilterList list;
        EXPECT_EQ(LoadGlobalFilters(project, state, list), 1);
        return list;
    }
    static GlobalFilter Filter(std::int16_t type, std::string s1, std::string s2 = "", std::int32_t l1 = 0,
                               std::int32_t l2 = 0, bool exclude = false) {
        GlobalFilter f;
        f.status = exclude;
        f.type = type;
        f.target_str1 = std::move(s1);
        f.target_str2 = std::move(s2);
        f.target_long1 = l1;
        f.target_long2 = l2;
        return f;
    }
    std::string General(const char* column) {
        return fx.Rows(std::string("SELECT ") + column + " FROM [General] WHERE id = 1")[0][0];
    }

    ProjectDatabaseFixture fx{EnsureGoalTables};
    TempDir results;
    ProjectSettings settings;
    FilterProject project;
    FilterState state;
    int keyHelpUpdates = 0;
};

TEST_F(FilterStoreTest, GlobalFiltersRoundTripUnderTheDefaultName) {
    GlobalFilterList list = {
        Filter(10, "/o'neil/", "NULL", 0, 0, true),
        Filter(2, "192.168.1.*", "", -1062731520, -1062731265),
        Filter(5, "2008/01/01", "2008/01/31", 504921600, 507513600),
    };
    list[0].name = "anything";
    settings.filterOr = true;
    ASSERT_EQ(SaveGlobalFilter(project, list, "default", 1, false), 1);
    EXPECT_EQ(fx.Rows("SELECT DISTINCT name FROM [GlobalFilters]"),
              (std::vector<std::vector<std::string>>{{"default"}}));
    EXPECT_EQ(General("filter_scope"), "1");
    EXPECT_EQ(General("filter_or"), "1");

    GlobalFilterList loaded = Load();
    EXPECT_TRUE(state.globalFiltersPresent);
    list[0].name.clear();
    EXPECT_EQ(loaded, list);

    // Appends; a second save replaces the set.
    EXPECT_EQ(LoadGlobalFilters(project, state, loaded), 1);
    EXPECT_EQ(loaded.size(), 6u);
    ASSERT_EQ(SaveGlobalFilter(project, {}, "default", 2, false), 1);
    EXPECT_TRUE(Load().empty());
    EXPECT_FALSE(state.globalFiltersPresent);
    EXPECT_EQ(General("filter_scope"), "0"); // any scope but 1 is stored as 0
    EXPECT_EQ(settings.filterScope, 2);      // the document keeps its value
}

TEST_F(FilterStoreTest, MoreThanTwentyFiveStoredFiltersAllLoad) {
    GlobalFilterList many;
    for (int i = 0; i < 30; ++i)
        many.push_back(Filter(16, "/f" + std::to_string(i)));
    ASSERT_EQ(SaveGlobalFilter(project, many, "default", 0, false), 1);
    EXPECT_EQ(Load().size(), 30u);
}

TEST_F(FilterStoreTest, FiltersInIsDeletedWhenTheScopeDrops) {
    struct Case {
        int before, after;
        bool deleteSwitch, deleted;
    } cases[] = {{1, 0, false, true}, {1, 1, false, false}, {0, 0, false, false}, {0, 1, true, true}};
    for (const auto& c : cases) {
        std::filesystem::create_directories(results.path() / "filters_in");
        settings.filterScope = c.before;
        SaveGlobalFilter(project, {}, "default", c.after, c.deleteSwitch);
        EXPECT_EQ(!std::filesystem::exists(results.path() / "filters_in"), c.deleted)
            << c.before << "->" << c.after << " " << c.deleteSwitch;
    }
}

TEST_F(FilterStoreTest, DateFilterSaveReplacesOnlyDatesAndHours) {
    ASSERT_EQ(SaveGlobalFilter(
                  project,
                  {Filter(10, "/a/"), Filter(5, "2008/01/01", "2008/01/02", 1, 2), Filter(11, "", "", 8, 9)},
                  "default", 0, false),
              1);
    ASSERT_EQ(SaveGlobalFiltersOfType(
                  project, state, {Filter(5, "2009/01/01", "2009/02/01", 3, 4), Filter(16, "/x")}, "default"),
              1);
    ASSERT_EQ(state.globalFilters.size(), 2u);
    EXPECT_EQ(state.globalFilters[0].type, 10);
    EXPECT_EQ(state.globalFilters[1].target_str1, "2009/01/01");
    EXPECT_EQ(keyHelpUpdates, 1);
}

TEST_F(FilterStoreTest, ReportFiltersWithQuotesSaveLoadAndDelete) {
    const ReportFilterDef a{1, "=", "it's", 0}, b{2, "<", "x", 3};
    ASSERT_EQ(SaveFilters(project, state, {a, a, b}), 1);
    EXPECT_EQ(state.reportFilters.count("r_21"), 3u);
    ASSERT_EQ(LoadFilters(project, state), 1);
    EXPECT_EQ(state.reportFilters.count("r_21"), 3u);
    EXPECT_EQ(state.reportFilters.find("r_21")->second, a);

    // Two identical conditions: both rows go, the map loses the first only.
    ASSERT_EQ(DeleteFilter(project, state, {a}), 1);
    EXPECT_EQ(fx.Rows("SELECT target FROM [Filters]"), (std::vector<std::vector<std::string>>{{"x"}}));
    EXPECT_EQ(state.reportFilters.count("r_21"), 2u);
}

TEST_F(FilterStoreTest, NetworkContentFilter) {
    EXPECT_FALSE(LoadLocalFilter39(project, state)); // no table yet: defaults
    EXPECT_EQ(state.networkContent, NetworkContentFilter{});

    const NetworkContentFilter f{"utm_'x", 1, 1, false, true};
    ASSERT_EQ(SaveLocalFilter39(project, state, f), 1);
    state.networkContent = {};
    ASSERT_TRUE(LoadLocalFilter39(project, state));
    EXPECT_EQ(state.networkContent, f);
    EXPECT_EQ(fx.Rows("SELECT keep_default FROM [local_filter39]")[0][0], "1");

    NetworkContentFilter off = f;
    off.defined = false;
    ASSERT_EQ(SaveLocalFilter39(project, state, off), 1);
    ASSERT_TRUE(LoadLocalFilter39(project, state));
    EXPECT_EQ(state.networkContent, NetworkContentFilter{});

    struct Case {
        const char* stored;
        bool keep;
    } cases[] = {{"0", true}, {"1", false}, {"", false}, {"NULL", false}};
    for (const auto& c : cases) {
        fx.db().Execute("DELETE FROM [local_filter39]");
        fx.db().Execute("INSERT INTO [local_filter39] VALUES ('t', 0, 0, ?)", {std::string(c.stored)});
        LoadLocalFilter39(project, state);
        EXPECT_EQ(state.networkContent.keep_default, c.keep) << c.stored;
    }
}

TEST_F(FilterStoreTest, NoDatabaseObjectChangesNothing) {
    DatabaseSlot none;
    project.db = &none;
    state.reportFilters.emplace("r_1", ReportFilterDef{});
    GlobalFilterList list;
    EXPECT_EQ(LoadGlobalFilters(project, state, list), 0);
    EXPECT_EQ(SaveGlobalFilter(project, {}, "default", 0, false), 0);
    EXPECT_EQ(LoadFilters(project, state), 0);
    EXPECT_EQ(state.reportFilters.size(), 1u);
    EXPECT_EQ(SaveFilters(project, state, {ReportFilterDef{}}), 0);
    EXPECT_FALSE(LoadLocalFilter39(project, state));
}

TEST_F(FilterStoreTest, BrokenFilterTableReleasesTheDatabase) {
    fx.db().Execute("DROP TABLE [GlobalFilters]");
    fx.db().Execute("CREATE TABLE [GlobalFilters] (name Text(50), status Long)"); // too few columns
    fx.db().Execute("INSERT INTO [GlobalFilters] VALUES ('default', 1)");
    GlobalFilterList list;
    EXPECT_EQ(LoadGlobalFilters(project, state, list), 0);
    EXPECT_FALSE(fx.slot());
    EXPECT_FALSE(fx.messages().shown().empty());
}

class ScriptedFiltersDialog final : public GlobalFiltersDialog {
  public:
    std::function<void()> onRun;
    void Run() override { onRun(); }
};

TEST_F(FilterStoreTest, GlobalFiltersCommandReloadsEverything) {
    ScriptedFiltersDialog dialog;
    dialog.onRun = [&] {
        GlobalFilterList mine;
        LoadGlobalFilters(project, state, mine);
        mine.push_back(Filter(17, "o'brien"));
        SaveGlobalFilter(project, mine, "default", 0, false);
    };
    state.globalFilters.push_back(Filter(1, "stale"));
    EXPECT_EQ(OnGlobalFilters(project, state, dialog), 0);
    ASSERT_EQ(state.globalFilters.size(), 1u);
    EXPECT_EQ(state.globalFilters[0].target_str1, "o'brien");
    EXPECT_EQ(keyHelpUpdates, 1);
}

} // namespace
} // namespace quarn::test
