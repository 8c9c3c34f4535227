#include <gtest/gtest.h>

#include "../reports/ReportFixture.h"
#include "ScriptedMessages.h"
#include "TempDir.h"
#include "output/QuickDateWindow.h"
#include "store/ReportFieldCode.h"

namespace quarn::test {
namespace {

// Report 19's key, hits, a column without a code, visitors and pages.
const std::vector<FieldReportsDefinition> kColumns = {
    {66, "phrase"}, {0, "hits"}, {-1, "none"}, {81, "visitors"}};

TEST(QuickDateWindow, TheListReadsTheWindowsRowsInTheTablesLayout) {
    ScriptedMessages messages;
    TempDir dir;
    ReportPass pass(Noon(2024, 3, 1));
    pass.Add({.start = 0, .pages = 2, .cookie = {}, .goals = {}, .trail = {}});
    pass.Add({.start = 100, .pages = 1, .cookie = {}, .goals = {}, .trail = {}});
    const std::int32_t t0 = Noon(2024, 3, 1);
    {
        RecPerTimeConverter w(dir.path(), 0);
        w.SetReport(19);
        w.SetFieldTypes(kColumns);
        w.ComputeRecordSize();
        w.NewRecordBuffer();
        const struct {
            int session;
            std::int32_t time;
            const char* key;
            bool first;
        } records[] = {{0, t0, "shoes", true},
                       {0, t0 + 10, "shoes", false},
                       {1, t0 + 100, "shoes", true},
                       {1, t0 + 100, "hats", true}};
        for (const auto& r : records) {
            w.SetTime(r.time);
            w.SetVisitor(r.session + 1, r.session);
            w.SetKeyText(66, r.key);
            w.FillValues(*pass.Root().GetEntryAt(r.session), r.first);
            w.CommitRecord();
        }
        ASSERT_TRUE(w.WriteRecordFile());
    }
    QuickDateWindow window(dir.path(), 0, 19, kColumns);
    ASSERT_TRUE(window.HasRecordFile());
    EXPECT_FALSE(QuickDateWindow(dir.path(), 0, 18, kColumns).HasRecordFile());
    EXPECT_TRUE(QuickDateFilterReport(39));
    EXPECT_FALSE(QuickDateFilterReport(4));

    // The reader's columns: the key, a percent column, visitors (stored field 3), hits (field 2).
    std::vector<ResultColumn> columns(4);
    columns[0].code = 66, columns[0].kind = CellKind::Text, columns[0].field = 1;
    columns[1].kind = CellKind::Percent;
    columns[2].code = 81, columns[2].kind = CellKind::Integer, columns[2].field = 3;
    columns[3].code = 0, columns[3].kind = CellKind::Integer, columns[3].field = 2;

    struct Case {
        std::int32_t first, last;
        std::vector<std::string> keys;
        std::vector<std::int64_t> visitors, hits;
    } cases[] = {
        {t0, t0 + 200, {"hats", "shoes"}, {1, 2}, {1, 3}},
        {t0 + 5, t0 + 99, {"shoes"}, {1}, {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first - t0);
        ASSERT_TRUE(window.Recompute(c.first, c.last));
        auto rows = window.Rows(columns);
        ASSERT_TRUE(rows);
        ASSERT_EQ(rows->Count(), c.keys.size());
        for (std::size_t i = 0; i < c.keys.size(); ++i) {
            EXPECT_EQ(rows->Key(i), static_cast<std::int32_t>(i + 1));
            EXPECT_EQ(rows->Cell(i, 0).text, c.keys[i]);
            EXPECT_EQ(rows->Cell(i, 1).kind, CellKind::Percent);
            EXPECT_EQ(rows->Cell(i, 2).number, c.visitors[i]);
            EXPECT_EQ(rows->Cell(i, 3).number, c.hits[i]);
        }
        EXPECT_EQ(rows->Cell(c.keys.size(), 0).kind, CellKind::Missing) << "a row beyond the end";
    }
    std::vector<std::int32_t> ids;
    window.GetVisitorsForKey("shoes", ids);
    EXPECT_EQ(ids.size(), 1u);
}

} // namespace
} // namespace quarn::test
