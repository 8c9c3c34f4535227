#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <gtest/gtest.h>

#include "ChartsFixture.h"
#include "Screenshots.h"
#include "ScriptedMessages.h"
#include "TempDir.h"
#include "app/CDaoViewDoc.h"
#include "store/DBInterface.h"
#include "ui/CChartViewer.h"
#include "ui/CDaoListView.h"
#include "ui/CHMXChart.h"
#include "ui/ChartWindowsInstall.h"
#include "ui/ReportListModel.h"

namespace quarn {
namespace {

using test::Charts;
using namespace test; // the fixture's column codes

TEST_F(Charts, PeriodChartOfHourlyAndDailyReports) {
    CDaoListView view(doc);
    InstallChartWindows(view, doc, hooks);
    doc.currentReportId = 5;
    view.ShowReport(5);
    PressKey(view, Qt::Key_F8);
    ASSERT_EQ(titles, (std::vector<std::string>{"Chart -Traffic by Periods"}));
    EXPECT_EQ(pictures, (std::vector<bool>{true}));
    EXPECT_FALSE(std::filesystem::exists(doc.GetDataFolder() / kPeriodChartPicture)) << "deleted once shown";

    doc.currentReportId = 4;
    view.ShowReport(4);
    PressKey(view, Qt::Key_F8);
    ASSERT_EQ(titles.size(), 2u);
    EXPECT_EQ(titles[1], "Historical Chart");
    EXPECT_EQ(hotSpots, 3u * 30u);

    // A report of neither kind: nothing.
    doc.currentReportId = 21;
    PressKey(view, Qt::Key_F8);
    EXPECT_EQ(titles.size(), 2u);
    EXPECT_TRUE(messages.shown().empty());
}

TEST_F(Charts, PagesChartOfARowAndNothingForARowWithoutData) {
    {
        DBInterface db;
        ASSERT_EQ(db.openDatabase(doc.resultStorePath), 0);
        const FieldList fields{PrimaryKeyField(), FieldDescriptor(FT_TEXT, 16, "KEY"),
                               FieldDescriptor(FT_NUMERIC, 4, "NB_PAGES"), FieldDescriptor(FT_NUMERIC, 4, "NB_USERS")};
        ASSERT_EQ(db.createTable(doc.resultStorePath, "F_AVG_NB_PAGES_PER_VIS_VALUES", fields), 0);
        DBResultSet set(fields);
        const std::vector<unsigned char> zero(static_cast<std::size_t>(set.getRecordSize()), 0);
        const std::pair<int, int> pairs[] = {{1, 5}, {2, 3}, {6, 1}};
        for (std::size_t i = 0; i < 3; ++i) set.appendValues(zero.data());
        set.moveFirst();
        std::int32_t key = 0;
        for (const auto& [pages, users] : pairs) {
            set.setLong(0, ++key);
            set.setText(1, PagesChartKey(4, 2));
            set.setLong(2, pages);
            set.setLong(3, users);
            set.moveNext();
        }
        ASSERT_EQ(db.insertRecords(doc.resultStorePath, "F_AVG_NB_PAGES_PER_VIS_VALUES", set), 0);
        ASSERT_EQ(db.createIndex(doc.resultStorePath, "F_AVG_NB_PAGES_PER_VIS_VALUES", 1, true, true), 0);
        db.closeDatabase(doc.resultStorePath);
    }
    doc.currentReportId = 4;
    ListViewRow row(4, 0);
    row.primaryKey = 2;
    row.SetCell("2008/1/2", 0);
    RowActionRequest request;
    request.shownReport = 4;
    request.rows = {&row};
    request.column = 1;
    ShowDistributionChart(doc, request, hooks);
    ASSERT_EQ(titles, (std::vector<std::string>{"Chart -Nb of Pages Visited Afterward"}));
    EXPECT_EQ(pictures, (std::vector<bool>{true}));
    EXPECT_TRUE(std::filesystem::exists(doc.GetDataFolder() / kRowChartPicture)) << "the row chart stays";

    row.primaryKey = 3; // no distribution stored
    ShowDistributionChart(doc, request, hooks);
    // The average session time column: no click-path store, no chart.
    Def(4).columns.push_back({kTimeCode, "Avg Time"});
    request.column = 4;
    ShowDistributionChart(doc, request, hooks);
    EXPECT_EQ(titles.size(), 1u);
    EXPECT_TRUE(messages.shown().empty());
}

} // namespace
} // namespace quarn
