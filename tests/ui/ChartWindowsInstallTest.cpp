#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <gtest/gtest.h>

#include "ChartsFixture.h"
#include "ClickPathStoreFixture.h"
#include "Screenshots.h"
#include "ScriptedMessages.h"
#include "TempDir.h"
#include "app/CDaoViewDoc.h"
#include "output/RowHistoryChart.h"
#include "reports/ClickPathRefs.h"
#include "reports/PageHistory.h"
#include "scan/ScanFiles.h"
#include "scan/ScanProgress.h"
#include "store/DBInterface.h"
#include "ui/CChartViewer.h"
#include "ui/CDaoListView.h"
#include "ui/CHMXChart.h"
#include "ui/CHMXChart2.h"
#include "ui/ChartWindowsInstall.h"
#include "ui/ReportListModel.h"
#include "util/Calendar.h"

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
                               FieldDescriptor(FT_NUMERIC, 4, "NB_PAGES"),
                               FieldDescriptor(FT_NUMERIC, 4, "NB_USERS")};
        ASSERT_EQ(db.createTable(doc.resultStorePath, "F_AVG_NB_PAGES_PER_VIS_VALUES", fields), 0);
        DBResultSet set(fields);
        const std::vector<unsigned char> zero(static_cast<std::size_t>(set.getRecordSize()), 0);
        const std::pair<int, int> pairs[] = {{1, 5}, {2, 3}, {6, 1}};
        for (std::size_t i = 0; i < 3; ++i)
            set.appendValues(zero.data());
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

TEST_F(Charts, ReferrerHistoryOfAPageBehindItsAlias) {
    std::tm date{};
    date.tm_year = 108;
    date.tm_mday = 20;
    const std::int32_t first = DateToSeconds(date);
    PageHistoryMap inbound, outbound;
    for (int d = 0; d < 10; ++d) {
        PageDayCounts& day = inbound[7][first + d * kSecondsPerDay];
        day.count = 20 + d;
        day.keys = {{3, 5 + d % 3}, {static_cast<std::int32_t>(kOutsideReferrerKeyBit | 1u), 8}};
        outbound[7][first + d * kSecondsPerDay].keys = {{3, 2 + d % 4}};
    }
    const auto folder = doc.cumulativeStorePath.parent_path();
    ASSERT_TRUE(WritePageHistoryFile(folder / kPagesInboundsFileName, inbound, first + 9 * kSecondsPerDay));
    ASSERT_TRUE(WritePageHistoryFile(folder / kPagesOutboundsFileName, outbound, first + 9 * kSecondsPerDay));
    doc.pageNameToId = {{"/real.html", 7}, {"/other.html", 3}};
    doc.pageIdToName = {{7, "/real.html"}, {3, "/other.html"}};
    doc.inboundBlockOffsets = IndexPageHistoryFile(folder / kPagesInboundsFileName);
    doc.outboundBlockOffsets = IndexPageHistoryFile(folder / kPagesOutboundsFileName);

    std::vector<std::string> seen;
    hooks.run = [&](QDialog& window) {
        auto& chart = dynamic_cast<CHMXChart2&>(window);
        seen.push_back(chart.Model().title);
        seen.push_back(chart.Model().curveNames[1]);
        EXPECT_EQ(chart.Model().XLabels().size(), 10u);
        EXPECT_EQ(chart.Model().StartDay(), 20);
        EXPECT_EQ(chart.OutboundCount(), 1);
    };
    ListViewRow row(3, 0);
    row.SetCell("/real.html", 0);
    row.SetShownText("Home page", 0);
    RowActionRequest request;
    request.shownReport = 6;
    request.rows = {&row};
    CDaoListView view(doc);
    InstallChartWindows(view, doc, hooks);
    ASSERT_TRUE(view.Handlers().Installed(RowAction::ReferrerHistory));
    view.Handlers().Run({6, {RowAction::ReferrerHistory}, {&row}});
    EXPECT_EQ(seen, (std::vector<std::string>{"Inbound clicks to /real.html", "1 (32.65 %)"}));

    ListViewRow unknown(3, 0);
    unknown.SetCell("/none.html", 0);
    view.Handlers().Run({6, {RowAction::ReferrerHistory}, {&unknown}});
    EXPECT_EQ(seen.size(), 2u);
}

// Adds CLPATH_MASTER to the click-path store: per session (id, cookie, flags, pages, first date).
struct MasterRecord {
    std::int32_t session, cookie, flags, pages, firstDate;
};
void AddMaster(const std::filesystem::path& path, const std::vector<MasterRecord>& records) {
    DBInterface db;
    ASSERT_EQ(db.openDatabase(path), 0);
    // The store's own layout: its 2-byte page and flag fields are what the charts must read.
    const FieldList fields = ClickPathMasterFields();
    ASSERT_EQ(db.createTable(path, kClickPathMasterTable, fields), 0);
    DBResultSet set(fields);
    const std::vector<unsigned char> zero(static_cast<std::size_t>(set.getRecordSize()), 0);
    for (std::size_t i = 0; i < records.size(); ++i)
        set.appendValues(zero.data());
    set.moveFirst();
    std::int32_t key = 0;
    for (const MasterRecord& r : records) {
        const std::int32_t values[] = {++key, r.session, 0,           r.cookie, 0,      1234,
                                       0,     0,         r.firstDate, r.pages,  r.flags};
        for (int f = 0; f < 11; ++f)
            if (set.getFieldWidth(f) == 2)
                set.setShort(f, static_cast<std::int16_t>(values[f]));
            else
                set.setLong(f, values[f]);
        set.setLong(16, r.session == 32 ? 7 : -1); // session 32 came through the display network
        set.moveNext();
    }
    ASSERT_EQ(db.insertRecords(path, kClickPathMasterTable, set), 0);
    ASSERT_EQ(db.createIndex(path, kClickPathMasterTable, 1, true, false), 0);
    db.closeDatabase(path);
}

TEST_F(Charts, HistoricalChartOfAPageRowFromItsSessions) {
    Def(16).columns = {{2, "Page"}, {79, "Nb Hits"}, {81, "Nb Visits"}, {100, "% returning visitors"}};
    WriteReportRows(doc.resultStorePath, 16, Def(16).columns, {{{2, "/index.html"}, {79, 9}}});
    {
        ClickPathRefBlock block(ClickPathRefsFile(doc.resultStorePath), 16);
        block.AddRow(1, {31, 32, 33, 34, 35, 36});
    }
    std::tm t{};
    t.tm_year = 108, t.tm_mon = 0, t.tm_mday = 28, t.tm_hour = 10;
    const std::int32_t day = DateToSeconds(t);
    std::vector<FixtureHit> hits;
    std::vector<MasterRecord> masters;
    // Sessions over five days; the fourth day has none.
    const int dayOf[] = {0, 0, 1, 2, 4, 4};
    for (int s = 0; s < 6; ++s) {
        const std::int32_t when = day + dayOf[s] * 86400 + s * 60;
        for (int h = 0; h <= s % 3; ++h)
            hits.push_back({31 + s, h == 1 ? 6 : 5, when + h});
        masters.push_back({31 + s, 0, s % 2 == 0 ? 2 : 0, 2 + s, when});
    }
    const auto store = ClickPathStorePath(doc.runStorePath);
    WriteClickPathHits(store, {{5, "/index.html"}, {6, "/other.html"}}, {}, hits);
    AddMaster(store, masters);

    ListViewRow row(4, 0);
    row.SetCell("/index.html", 0);
    row.primaryKey = 1;
    CDaoListView view(doc);
    InstallChartWindows(view, doc, hooks);
    ASSERT_TRUE(view.Handlers().Installed(RowAction::HistoricalChart));
    const RowActionRequest request{16, {RowAction::HistoricalChart}, {&row}};

    doc.project.general.clickPath = false;
    view.Handlers().Run(request);
    ASSERT_EQ(messages.shown().size(), 1u);
    EXPECT_EQ(messages.shown()[0].text, kClickPathOptionMessage);
    EXPECT_TRUE(titles.empty());

    doc.project.general.clickPath = true;
    TheScanProgress().cancelFlag = true; // Cancel: no chart
    view.Handlers().Run(request);
    TheScanProgress().cancelFlag = false;
    EXPECT_TRUE(titles.empty());

    std::vector<std::string> legends;
    const auto run = hooks.run;
    hooks.run = [&](QDialog& window) {
        auto& chart = dynamic_cast<CHMXChart&>(window);
        for (int i = 0; i < chart.Model().CurveCount(); ++i)
            legends.push_back(chart.Model().curveNames[i]);
        EXPECT_EQ(chart.Model().title, Def(16).title + ":/index.html");
        run(window);
    };
    shotName = "historical-chart";
    InstallChartWindows(view, doc, hooks);
    view.Handlers().Run(request);
    ASSERT_EQ(titles, (std::vector<std::string>{"Historical Chart"}))
        << (messages.shown().empty() ? "" : messages.shown().back().text);
    EXPECT_EQ(hotSpots, 3u * 5u);
    // A click on the first day's point: its one returning session's click path.
    std::vector<std::int32_t> oneVisitor;
    hooks.oneVisitor = [&](std::int32_t visitor, const std::filesystem::path& at) {
        oneVisitor.push_back(visitor);
        EXPECT_EQ(at, store);
    };
    const auto details = PointDetailsFor(doc, 16, hooks);
    details({31}, "");
    EXPECT_EQ(oneVisitor, (std::vector<std::int32_t>{31}));
    details({-1}, "");
    EXPECT_EQ(messages.shown().back().text, kAolVisitorsMessage);
    std::vector<std::vector<std::string>> rows;
    std::vector<std::int32_t> missing;
    hooks.visitorList = [&](const std::filesystem::path& at, const PointVisitorRows& r,
                            const std::vector<std::int32_t>&, const std::string&) {
        EXPECT_EQ(at, store);
        rows = r.rows;
        missing = r.missing;
    };
    PointDetailsFor(doc, 16, hooks)({31, 32, -1, 99}, "detail");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0],
              (std::vector<std::string>{"0.0.4.210", "2008/01/28 10:00:00", "2", "0", "UNRESOLVED", ""}));
    EXPECT_EQ(rows[1][5], "Content Network (Google)");
    EXPECT_EQ(rows[2], (std::vector<std::string>{"Group of AOL users", "-", "-", "-"}));
    EXPECT_EQ(missing, (std::vector<std::int32_t>{99}));

    // Page hits: 1 + 1 + 1 + 2 + 1 + 2 of page 5 (every other hit of a session is page 6).
    EXPECT_EQ(legends, (std::vector<std::string>{"Nb Hits(including images): max=3, min =0",
                                                 "Nb Visits: max=2, min =0",
                                                 "% returning visitors: max=100.00, min =0.00"}));

    // Under the quick date filter the row's sessions are the window's: one day, no chart.
    struct OneSession final : DateWindowReport {
        std::int32_t ReportId() const override { return 16; }
        std::unique_ptr<ListRecords> Rows(const std::vector<ResultColumn>&) override { return nullptr; }
        void GetVisitorsForKey(std::string_view key, std::vector<std::int32_t>& ids) const override {
            if (key == "/index.html") ids.push_back(31);
        }
    } window;
    view.SetDateWindow(&window);
    titles.clear();
    view.Handlers().Run(request);
    view.SetDateWindow(nullptr);
    EXPECT_TRUE(titles.empty());
    EXPECT_EQ(messages.shown().back().text, kTwoPointsNeededMessage);
}

} // namespace
} // namespace quarn
