#include "output/RowCharts.h"

#include <gtest/gtest.h>

#include "ReportStoreFixture.h"
#include "reports/GlobalReports.h"
#include "reports/ValueStats.h"

namespace quarn {
namespace {

// CLPATH_MASTER with `fieldCount` numeric fields: (session, duration) pairs, the duration in
// field 21 when there is one, indexed by session.
void WriteMaster(const std::filesystem::path& path, int fieldCount,
                 const std::vector<std::pair<std::int32_t, std::int32_t>>& sessions) {
    DBInterface db;
    ASSERT_EQ(db.createDatabase(path), 0);
    ASSERT_EQ(db.openDatabase(path), 0);
    FieldList fields{PrimaryKeyField(), FieldDescriptor(FT_NUMERIC, 4, "SESSION")};
    for (int i = 2; i < fieldCount; ++i)
        fields.push_back(FieldDescriptor(FT_NUMERIC, 4, "F" + std::to_string(i)));
    ASSERT_EQ(db.createTable(path, kClickPathMasterTable, fields), 0);
    DBResultSet set(fields);
    const std::vector<unsigned char> zero(static_cast<std::size_t>(set.getRecordSize()), 0);
    for (std::size_t i = 0; i < sessions.size(); ++i)
        set.appendValues(zero.data());
    set.moveFirst();
    std::int32_t key = 0;
    for (const auto& [session, seconds] : sessions) {
        set.setLong(0, ++key);
        set.setLong(1, session);
        if (fieldCount > 21) set.setLong(21, seconds);
        set.moveNext();
    }
    if (!sessions.empty()) {
        ASSERT_EQ(db.insertRecords(path, kClickPathMasterTable, set), 0);
    }
    ASSERT_EQ(db.createIndex(path, kClickPathMasterTable, 1, true, false), 0);
    db.closeDatabase(path);
}

TEST(RowCharts, DurationsGroupIntoWholeMinutes) {
    const ChartBuckets four = GroupDurations({400, 30, 200, 90});
    EXPECT_EQ(four.labels, (std::vector<std::string>{"< 1 min", "1-2 min", "3-4 min", "6-7 min"}));
    EXPECT_EQ(four.values, (std::vector<float>{1, 1, 1, 1}));
    EXPECT_EQ(GroupDurations({5, 20, 59}).labels, (std::vector<std::string>{"< 1 min"}));
    EXPECT_TRUE(GroupDurations({}).labels.empty());

    // Twenty sessions: every bucket but the last holds at least two, no minute in two buckets.
    std::vector<std::int32_t> twenty;
    for (int i = 0; i < 20; ++i)
        twenty.push_back(i * 37 % 600 + (i % 3) * 60);
    const ChartBuckets grouped = GroupDurations(twenty);
    ASSERT_GE(grouped.values.size(), 2u);
    float total = 0;
    for (std::size_t i = 0; i < grouped.values.size(); ++i) {
        total += grouped.values[i];
        if (i + 1 < grouped.values.size()) {
            EXPECT_GE(grouped.values[i], 2.0f) << grouped.labels[i];
        }
    }
    EXPECT_EQ(total, 20.0f);
    std::vector<std::int32_t> sorted = twenty;
    std::sort(sorted.begin(), sorted.end());
    std::size_t at = 0;
    int lastMinute = -1;
    for (float count : grouped.values) {
        const int first = sorted[at] / 60;
        EXPECT_GT(first, lastMinute); // a bucket starts past the minutes of the one before
        at += static_cast<std::size_t>(count);
        lastMinute = sorted[at - 1] / 60;
    }
}

TEST(RowCharts, DurationChartReadsTheSessionTable) {
    test::TempDir dir;
    const auto store = dir / "siteclp.db";
    WriteMaster(store, 22, {{1, 30}, {2, 90}, {3, -1}, {4, 200}, {5, 400}});
    const auto sample = ReadSessionDurations(store, {1, 2, 3, -1, 4, 5, 77});
    ASSERT_TRUE(sample);
    EXPECT_EQ(sample->seconds, (std::vector<std::int32_t>{30, 90, 200, 400}));
    EXPECT_EQ(sample->uncounted, 1);
    const auto chart = MakeDurationChart(*sample);
    ASSERT_TRUE(chart);
    EXPECT_EQ(chart->title, "Nb of Visitors vs Nb of minutes Per Session\n");
    EXPECT_EQ(chart->subtitle, "4 visitors over 5 counted for the statistics");
    EXPECT_EQ(chart->yTitle, "Nb of Minutes/Visitor");
    EXPECT_EQ(chart->width, 500);
    EXPECT_EQ(chart->height, 400);
    EXPECT_EQ(chart->chartType, kChart3DBar);
    EXPECT_EQ(chart->labels.size(), 4u);

    EXPECT_FALSE(MakeDurationChart(DurationSample{{}, 3}));

    const auto narrow = dir / "oldclp.db";
    WriteMaster(narrow, 21, {{1, 0}});
    EXPECT_FALSE(ReadSessionDurations(narrow, {1}));
    EXPECT_FALSE(ReadSessionDurations(dir / "missing.db", {1}));
}

TEST(RowCharts, PagesChartOfARowKey) {
    EXPECT_EQ(PagesChartKey(6, 123), "r006-0000123-00");
    test::ReportStore store;
    store.Distribution(PagesChartKey(6, 123), {{1, 3}, {4, 2}});
    store.Distribution(PagesChartKey(6, 124), {{9, 9}});
    ASSERT_EQ(store.db.createIndex(store.path, "F_AVG_NB_PAGES_PER_VIS_VALUES", 1, true, true), 0);
    store.Close();
    const auto sample = ReadPagesSample(store.path, PagesChartKey(6, 123));
    ASSERT_TRUE(sample);
    EXPECT_EQ(*sample, (PagesSample{{1, 3}, {4, 2}}));
    const ChartGif chart = MakePagesChart(*sample);
    EXPECT_EQ(chart.title, "Nb of Users vs Nb of Pages Visited Per Session\n");
    EXPECT_EQ(chart.subtitle, "with 11 pages for 5 different visitors");
    EXPECT_EQ(chart.yTitle, "Nb of Pages/Visitor");
    ASSERT_EQ(chart.series.size(), 1u);
    EXPECT_EQ(chart.series[0].size(), chart.labels.size());
    EXPECT_FALSE(ReadPagesSample(store.path, PagesChartKey(6, 999)));

    // Statistics of the quick date filter bring their own totals.
    ValueStats stats;
    for (int v : {2, 2, 3})
        stats.AddValue(v);
    EXPECT_EQ(MakePagesChart(stats, TotalsOf(stats)).subtitle, "with 7 pages for 3 different visitors");
    // As the window hands them: averaged and ranged already; a row it lacks gives an empty chart.
    stats.ComputeAverage(3);
    stats.BuildRanges();
    const ChartGif window = MakeWindowPagesChart(&stats);
    EXPECT_EQ(window.subtitle, "with 7 pages for 3 different visitors");
    EXPECT_EQ(window.labels, MakePagesChart(PagesSample{{2, 2}, {3, 1}}).labels);
    EXPECT_EQ(MakeWindowPagesChart(nullptr).subtitle, "with 0 pages for 0 different visitors");
}

TEST(RowCharts, PictureWritingFailsWithTheFileNamed) {
    test::TempDir dir;
    const ChartGif chart = MakePagesChart(PagesSample{{1, 3}, {4, 2}});
    std::string error;
    EXPECT_TRUE(WriteRowChart(chart, dir / kRowChartPicture, error));
    EXPECT_GT(std::filesystem::file_size(dir / kRowChartPicture), 0u);
    const auto bad = dir / "no-such-folder" / kRowChartPicture;
    EXPECT_FALSE(WriteRowChart(chart, bad, error));
    EXPECT_NE(error.find(bad.string()), std::string::npos) << error;
    // Without a value nothing is written.
    const auto empty = dir / "empty.gif";
    EXPECT_TRUE(WriteRowChart(MakePagesChart(PagesSample{}), empty, error));
    EXPECT_FALSE(std::filesystem::exists(empty));
}

TEST(RowCharts, DetailRowsKeyedByTheirThirdCell) {
    auto row = [](std::int32_t key, std::int32_t owner, std::vector<std::string> cells) {
        ListViewRow r(cells.size(), 0);
        for (std::size_t i = 0; i < cells.size(); ++i)
            r.SetCell(cells[i], i);
        r.primaryKey = key;
        r.ownerKey = owner;
        return r;
    };
    const std::vector<ListViewRow> rows = {
        row(1, 0, {"top", "x", "9"}), row(2, 1, {"a", "b", "20"}), row(3, 1, {"c", "d", "5"}),
        row(4, 1, {"e", "f", "20"}),  row(5, 7, {"g", "h", "1"}),  row(6, 1, {"i", "j", "none"}),
    };
    const DetailRows detail = CollectDetailRows(rows, 1);
    std::vector<std::pair<std::int32_t, std::string>> order;
    for (const auto& [key, cells] : detail.rows)
        order.emplace_back(key, cells.front());
    EXPECT_EQ(order,
              (std::vector<std::pair<std::int32_t, std::string>>{{0, "j"}, {5, "d"}, {20, "b"}, {20, "f"}}));
    std::vector<std::int32_t> keys;
    for (const auto& entry : detail.keys)
        keys.push_back(entry.second);
    EXPECT_EQ(keys, (std::vector<std::int32_t>{6, 3, 2, 4}));
}

} // namespace
} // namespace quarn
