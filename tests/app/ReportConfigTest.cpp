// The rules of the per-report configuration: column edits, limits, names and the erase of a
// cumulative project's results.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "ScriptedMessages.h"
#include "TempDir.h"
#include "app/CDaoViewDoc.h"
#include "app/ReportConfig.h"

namespace fs = std::filesystem;

namespace quarn {
namespace {

using test::ScriptedMessages;
using test::TempDir;

ColumnList Columns(std::vector<int> codes) {
    ColumnList list;
    for (int c : codes)
        list.emplace_back(c, c == -1 ? "%" : "c" + std::to_string(c), c == -1);
    return list;
}

std::vector<int> Codes(const ColumnList& columns) {
    std::vector<int> out;
    for (const auto& c : columns)
        out.push_back(c.fieldCode);
    return out;
}

std::vector<std::string> Texts(const ScriptedMessages& m) {
    std::vector<std::string> out;
    for (const auto& s : m.shown())
        out.push_back(s.text);
    return out;
}

TEST(ReportConfigRules, MinimumColumnsShowTheGivenNumbers) {
    struct Case {
        std::size_t count;
        bool subGroup;
        bool accepted;
        const char* message;
    } cases[] = {
        {3, true, false, "You must leave at least 3 columns in this report"},
        {4, true, true, nullptr},
        {1, false, false, "You must leave at least 2 columns in this report"},
        {2, false, true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        ScriptedMessages messages;
        EXPECT_EQ(CheckMinimumColumns(c.count, c.subGroup), c.accepted);
        EXPECT_EQ(Texts(messages),
                  c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{});
    }
}

TEST(ReportConfigRules, PlainCaptionKeepsWordsApart) {
    struct Case {
        const char* caption;
        const char* plain;
    } cases[] = {{"Number of\\nTimes", "Number of Times"},
                 {"Number \\nof Times", "Number of Times"},
                 {"Avg Time,\\n sess", "Avg Time, sess"},
                 {"Nb Visitors", "Nb Visitors"}};
    for (const Case& c : cases)
        EXPECT_EQ(PlainCaption(c.caption), c.plain) << c.caption;
}

TEST(ReportConfigRules, ColumnsChangedTellsALayoutChangeFromAMovedPercentage) {
    const ColumnList original = Columns({2, 0, -1, 81});
    const std::vector<FieldReportsDefinition> stored(original.begin(), original.end());
    struct Case {
        const char* name;
        std::vector<int> edited;
        bool save;
        bool layout;
    } cases[] = {
        {"unchanged", {2, 0, -1, 81}, false, false},   {"moved %", {2, 0, 81, -1}, true, false},
        {"removed %", {2, 0, 81}, true, false},        {"added kind", {2, 0, -1, 81, 100}, true, true},
        {"swapped kinds", {2, 81, -1, 0}, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool layout = !c.layout;
        EXPECT_EQ(ColumnsChanged(stored, Columns(c.edited), layout), c.save);
        EXPECT_EQ(layout, c.layout);
    }
}

TEST(ReportConfigRules, InsertColumnRefusesInTheGivenOrder) {
    const int goal = kGoalBit + 3;
    struct Case {
        const char* name;
        std::vector<int> columns;
        int row;
        int chosen;
        bool subGroup;
        const char* message; // null: inserted
    } cases[] = {
        {"% before %", {2, 0, -1}, 1, -1, false, "You can't add a vertical percentage just before another!"},
        {"% after the first", {2, 0}, 0, -1, false, "A % should only come after a numeric field!"},
        {"% after the sub group", {2, 5, 0}, 1, -1, true, "A % should only come after a numeric field!"},
        {"% after %", {2, 0, -1, 81}, 2, -1, false, "You can't add a vertical percentage after another!"},
        {"% after avg pages",
         {2, 32},
         1,
         -1,
         false,
         "You can't add a vertical percentage after an average page/visitor!"},
        {"avg pages before %",
         {2, 0, -1},
         1,
         32,
         false,
         "You can't add a vertical percentage before an average page/visitor!"},
        {"% after a goal", {2, goal}, 1, -1, false, "You can't add a vertical percentage after an action!"},
        {"goal before %", {2, 0, -1}, 1, goal, false, "You can't add an action before a % !"},
        {"% after a numeric second column", {2, 0}, 1, -1, false, nullptr},
        // Hidden kinds are not listed: row 1 is the column after them.
        {"row past a hidden kind", {2, 90, 0}, 1, -1, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedMessages messages;
        ColumnList list = Columns(c.columns);
        const ColumnList before = list;
        const bool inserted =
            InsertChosenColumn(list, c.row, FieldReportsDefinition(c.chosen, "new"), {c.subGroup});
        if (c.message) {
            EXPECT_FALSE(inserted);
            EXPECT_EQ(Texts(messages), std::vector<std::string>{c.message});
            EXPECT_EQ(Codes(list), Codes(before));
        } else {
            EXPECT_TRUE(inserted);
            EXPECT_TRUE(messages.shown().empty());
            EXPECT_EQ(list.size(), before.size() + 1);
            EXPECT_EQ(list.back().fieldCode, -1);
            EXPECT_TRUE(list.back().percentVert);
        }
    }
}

TEST(ReportConfigRules, AtMostTenGoalColumns) {
    ScriptedMessages messages;
    std::vector<int> codes{2, 0};
    for (int g = 1; g <= 9; ++g)
        codes.push_back(kGoalBit + g);
    ColumnList list = Columns(codes);
    EXPECT_TRUE(InsertChosenColumn(list, 1, FieldReportsDefinition(kGoalBit + 10, "g10"), {}));
    EXPECT_FALSE(InsertChosenColumn(list, 1, FieldReportsDefinition(kGoalBit + 11, "g11"), {}));
    EXPECT_EQ(Texts(messages), std::vector<std::string>{"You cannot use more than 10 actions per report!"});
    EXPECT_EQ(list.size(), 12u);
}

TEST(ReportConfigRules, InsertWarnings) {
    TheReportConfigFlags() = {};
    GoalState goals;
    ActionDef multi;
    multi.id = 4;
    multi.date1 = 1000;
    goals.goals.push_back(multi);
    const std::string sessionTime = "The average time per session is available only";
    const std::string cookie = "you haven't yet defined a cookie name";
    const std::string cost = "for a variable cost, you will need to import";
    struct Case {
        const char* name;
        int chosen;
        bool cookieMissing;
        std::vector<std::string> seen;
    } cases[] = {
        {"session time, first time", 116, false, {sessionTime}},
        {"session time, once per run", 116, false, {}},
        {"returning visitors without a cookie name", 100, true, {cookie}},
        {"returning visitors with one", 100, false, {}},
        {"multi-session goal with a period", kMultiSessionGoalBit + kGoalBit + 4, true, {cookie}},
        {"cost", 136, false, {cost}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedMessages messages;
        ColumnList list = Columns({2, 0});
        EXPECT_TRUE(InsertChosenColumn(list, 1, FieldReportsDefinition(c.chosen, "new"),
                                       {false, c.cookieMissing, &goals}));
        ASSERT_EQ(messages.shown().size(), c.seen.size());
        for (std::size_t i = 0; i < c.seen.size(); ++i)
            EXPECT_TRUE(messages.Saw(c.seen[i]));
    }
}

TEST(ReportConfigRules, DeleteColumn) {
    struct Case {
        const char* name;
        std::vector<int> columns;
        int row;
        bool subGroup;
        std::vector<int> after;
        const char* message;
    } cases[] = {
        {"with its %", {2, 0, -1, 81}, 1, false, {2, 81}, nullptr},
        {"alone", {2, 0, 81}, 2, false, {2, 0}, nullptr},
        {"past a hidden kind", {2, 74, 0, 81}, 1, false, {2, 74, 81}, nullptr},
        {"first", {2, 0}, 0, false, {2, 0}, "Forbidden operation on the first column!"},
        {"second with a sub group",
         {2, 5, 0},
         1,
         true,
         {2, 5, 0},
         "Forbidden operation on the second column!"},
        {"none", {2, 0}, -1, false, {2, 0}, "Please select the field that you wish to delete!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedMessages messages;
        ColumnList list = Columns(c.columns);
        EXPECT_EQ(DeleteListedColumn(list, c.row, c.subGroup), c.message == nullptr);
        EXPECT_EQ(Codes(list), c.after);
        EXPECT_EQ(Texts(messages),
                  c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{});
    }
}

TEST(ReportConfigRules, SortChoicesMapEntriesToTheirColumns) {
    // Kinds 74 and 90 and the percentages are not offered; entries keep their column.
    const ColumnList list = Columns({74, 90, 2, -1, 0, 81});
    std::int32_t kind = 81;
    const SortChoices choices = MakeSortChoices(list, kind);
    EXPECT_EQ(choices.captions, (std::vector<std::string>{"c2", "c0", "c81"}));
    EXPECT_EQ(choices.columns, (std::vector<int>{2, 4, 5}));
    EXPECT_EQ(choices.selected, 2);
    EXPECT_EQ(kind, 81);
    EXPECT_EQ(SortKindAt(list, 2), 0);
    std::int32_t missing = 555;
    EXPECT_EQ(MakeSortChoices(list, missing).selected, 0);
    EXPECT_EQ(missing, 2);
}

TEST(ReportConfigRules, RowLimits) {
    struct Case {
        const char* text;
        std::int32_t value;
        bool screenAccepted;
    } cases[] = {{"All", -1, true}, {"12ab", 12, true}, {"abc", 0, false}, {"", 0, false}, {"25", 25, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseRowLimit(c.text), c.value);
        EXPECT_EQ(IsRowLimitText(c.text), c.screenAccepted);
    }
    ScriptedMessages messages;
    std::int32_t sub = 7;
    EXPECT_FALSE(ParseSubGroupLimit("abc", sub));
    EXPECT_EQ(sub, 7);
    EXPECT_EQ(Texts(messages), std::vector<std::string>{
                                   "The maximum number of records should be set to 'All' or to a number"});
    EXPECT_TRUE(ParseSubGroupLimit("All", sub));
    EXPECT_EQ(sub, -1);
    EXPECT_TRUE(ParseSubGroupLimit("15", sub));
    EXPECT_EQ(sub, 15);
    EXPECT_EQ(RowLimitText(-1), "All");
    EXPECT_EQ(RowLimitText(30), "30");
}

TEST(ReportConfigRules, WesternTextAndOutputNames) {
    ScriptedMessages messages;
    EXPECT_TRUE(IsWesternText(u"caf\u00e9.html", 1000));
    EXPECT_FALSE(IsWesternText(u"r\u0100.html", 1000));
    EXPECT_TRUE(IsWesternText(u"ab\u0100", 2)); // past the checked length
    EXPECT_EQ(Texts(messages),
              std::vector<std::string>{
                  "Sorry, you can only type western characters in the input field for the moment"});
    struct Case {
        const char* name;
        bool accepted;
    } cases[] = {{"r6.html", true},    {"../r6.html", false}, {"a/b.html", false},
                 {"a\\b.html", false}, {"", false},           {"..", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages.Clear();
        EXPECT_EQ(CheckOutputFileName(c.name), c.accepted);
        EXPECT_EQ(messages.shown().size(), c.accepted ? 0u : 1u);
    }
}

TEST(ReportConfigRules, FilterTexts) {
    struct Case {
        NetworkContentFilter filter;
        const char* text;
    } cases[] = {
        {{"gclid", 0, 0, true, true}, "Include when Page Field contains the substring gclid"},
        {{"ads.example", 1, 1, false, true},
         "Exclude when Referrer Field contains the substring ads.example"},
        {{"", 0, 1, true, true}, "Exclude when Page Field contains the substring "},
    };
    for (const Case& c : cases) {
        std::string out = "> ";
        DescribeNetworkFilter(c.filter, out);
        EXPECT_EQ(out, std::string("> ") + c.text);
    }
    EXPECT_EQ(FilterRowText("Page", "contains", "shop"),
              std::string(16, ' ') + "Page" + std::string(9, ' ') + "contains shop");
    EXPECT_EQ(FilterRowText("A caption longer than twenty", "an operand longer than 17", "t"),
              "A caption longer thaan operand longer t");
}

// A cumulative project folder with result files, a link to a file outside it and a link
// named like a result file.
class ReportConfigErase : public ::testing::Test {
  protected:
    void SetUp() override {
        doc = std::make_unique<CDaoViewDoc>(data.path());
        doc->SetProjectName(u"p");
        folder = doc->GetProjectFolder();
        fs::create_directories(folder / "Months");
        fs::create_directories(outside);
        std::ofstream(outside / "keep.txt") << "outside";
        fs::create_symlink(outside / "keep.txt", folder / "err_404");
        fs::create_directory_symlink(outside, folder / "Months" / "linked");
    }
    void Touch(const std::string& name) {
        fs::create_directories((folder / name).parent_path());
        std::ofstream(folder / name) << "results";
    }
    TempDir data;
    fs::path outside = data.path() / "outside";
    fs::path folder;
    std::unique_ptr<CDaoViewDoc> doc;
};

TEST_F(ReportConfigErase, MonthlyStaysInsideTheProject) {
    doc->SetCumulativeMode(1);
    doc->SetProjectPaths();
    for (const char* n : {"Months/2020-1.db", "MonthlCumul.db", "filters_in", "ipv6", "KWOptimizer.db"})
        Touch(n);
    EXPECT_TRUE(HasAccumulatedResults(*doc));
    EXPECT_TRUE(EraseMonthlyResults(*doc).empty());
    EXPECT_TRUE(fs::is_directory(folder / "Months"));
    EXPECT_TRUE(fs::is_empty(folder / "Months"));
    for (const char* n : {"MonthlCumul.db", "filters_in", "ipv6", "err_404"})
        EXPECT_FALSE(fs::exists(fs::symlink_status(folder / n))) << n;
    EXPECT_TRUE(fs::exists(folder / "KWOptimizer.db")) << "not on the monthly list";
    EXPECT_TRUE(fs::exists(outside / "keep.txt"));
    EXPECT_FALSE(HasAccumulatedResults(*doc));
}

TEST_F(ReportConfigErase, YearlyStaysInsideTheProject) {
    doc->SetCumulativeMode(2);
    doc->SetProjectPaths();
    for (const char* n : {"YearlCumul.db", "YearlCumul.index/r_6", "tmpYearlCumulclp.db", "KWOptimizer.db",
                          "rUsrsRec_39.db", "filters_in"})
        Touch(n);
    EXPECT_TRUE(HasAccumulatedResults(*doc));
    EXPECT_TRUE(EraseYearlyResults(*doc).empty());
    for (const char* n : {"YearlCumul.db", "YearlCumul.index", "tmpYearlCumulclp.db", "KWOptimizer.db",
                          "rUsrsRec_39.db", "err_404"})
        EXPECT_FALSE(fs::exists(fs::symlink_status(folder / n))) << n;
    EXPECT_TRUE(fs::exists(folder / "filters_in")) << "not on the yearly list";
    EXPECT_TRUE(fs::exists(outside / "keep.txt"));
    EXPECT_TRUE(fs::exists(folder / "Months" / "linked")) << "the yearly list leaves Months alone";
}

} // namespace
} // namespace quarn
