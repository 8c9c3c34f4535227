#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <numeric>

#include "ClickPathStoreFixture.h"
#include "ReportStoreFixture.h"
#include "Screenshots.h"
#include "ScriptedMessages.h"
#include "TempDir.h"
#include "app/CDaoViewDoc.h"
#include "platform/Bytes.h"
#include "reports/ClickPathRefs.h"
#include "reports/GlobalReports.h"
#include "scan/ScanFiles.h"
#include "scan/ScanProgress.h"
#include "store/LookupCaches.h"
#include "ui/CDaoListView.h"
#include "ui/CPagesFromSpider.h"
#include "ui/ReportListModel.h"
#include "util/Calendar.h"

namespace quarn {
namespace {

using test::FixtureRow;

void Click(QWidget* target, QPoint at) {
    QMouseEvent press(QEvent::MouseButtonPress, at, target->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, target->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    QApplication::sendEvent(target, &release);
}

void ClickHeader(QTableView& view, int section) {
    QHeaderView* h = view.horizontalHeader();
    Click(h->viewport(),
          QPoint(h->sectionViewportPosition(section) + h->sectionSize(section) / 2, h->height() / 2));
}

void ClickCell(QTableView& view, int row, int column) {
    Click(view.viewport(), view.visualRect(view.model()->index(row, column)).center());
}

void PressKey(QWidget& w, int key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(&w, &press);
}

std::vector<std::string> ColumnTexts(const ReportListModel& m, int column) {
    std::vector<std::string> out;
    for (int r = 0; r < m.rowCount(); ++r)
        out.push_back(m.index(r, column).data().toString().toStdString());
    return out;
}
using Texts = std::vector<std::string>;

// A default project with its standard definitions and a result store holding reports 4 and 21.
class ReportList : public ::testing::Test {
  protected:
    void SetUp() override {
        doc.SetProjectPaths();
        ASSERT_TRUE(doc.LoadProjectDatabase());
        messages.Clear();
        test::WriteReportRows(
            doc.resultStorePath, 4, Def(4).columns,
            {{{89, "2024/5/1"}, {81, 9}, {79, 120}, {0, 40}, {78, 1.5}, {116, "1:30"}, {100, "10.00"}},
             {{89, "2024/5/2"}, {81, 10}, {79, 90}, {0, 30}, {78, 2.25}, {116, "0:45"}, {100, "20.00"}},
             {{89, "2024/5/3"}, {81, 999999999}, {79, 1}, {0, 1}, {78, 0.5}, {116, "9:00"}},
             {{89, "2024/5/4"}, {81, 1000000000}, {79, 2}, {0, 2}, {78, 0.5}, {116, "9:01"}},
             {{89, "Total"}, {81, 2000000018}, {79, 213}, {0, 73}, {78, 4.75}}});
        test::WriteReportRows(doc.resultStorePath, 21, Def(21).columns,
                              {{{4, "www.alpha.example"}, {0, 12}, {32, "2.40"}, {81, 5}, {116, "2:00"}},
                               {{4, "webmail.beta.example"}, {0, 9}, {32, "3.00"}, {81, 3}, {116, "1:00"}},
                               {{4, "www.paid.example"}, {0, 10}, {32, "5.00"}, {81, 2}, {116, "4:10"}}});
        doc.run.goals.markedReferrers.clear();
    }
    GlobalReportsDefinition& Def(int id) { return doc.project.reportDefinitions.at(id); }
    void Show(CDaoListView& view, int id) {
        doc.currentReportId = id;
        view.ShowReport(id);
    }

    test::TempDir data;
    test::ScriptedMessages messages;
    CDaoViewDoc doc{data.path()};
};

TEST_F(ReportList, DailyAndReferrerReportsShowTotalLinkAndPaidRows) {
    doc.run.goals.markedReferrers = {"www.paid.example"};
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* daily = new CDaoListView(doc, &window);
    auto* referrers = new CDaoListView(doc, &window);
    layout->addWidget(daily);
    layout->addWidget(referrers);
    window.resize(1400, 520);
    window.show();
    Show(*daily, 4);
    Show(*referrers, 21);

    const ReportListModel& d = daily->Model();
    ASSERT_EQ(d.rowCount(), 5);
    EXPECT_EQ(ColumnTexts(d, 0), (Texts{"2024/5/1", "2024/5/2", "2024/5/3", "2024/5/4", "Total"}))
        << "report 4 sorts up by day";
    EXPECT_TRUE(d.index(4, 0).data(ReportListModel::TotalRowRole).toBool());
    const int timeColumn = 5;
    EXPECT_EQ(d.headerData(timeColumn, Qt::Horizontal, Qt::DisplayRole).toString(),
              QStringLiteral("Avg Time,\nsess (min)"));
    EXPECT_TRUE(d.index(0, timeColumn).data(ListRole::kLink).toBool());
    EXPECT_FALSE(d.index(0, 1).data(ListRole::kLink).toBool());

    const ReportListModel& r = referrers->Model();
    ASSERT_EQ(r.rowCount(), 3);
    EXPECT_EQ(ColumnTexts(r, 1), (Texts{"12", "10", "9"})) << "report 21 sorts down by hits";
    EXPECT_TRUE(r.index(1, 0).data(ListRole::kPaid).toBool());
    EXPECT_FALSE(r.index(0, 0).data(ListRole::kPaid).toBool());
    EXPECT_EQ(referrers->ShownReport(), 21);
    EXPECT_GE(window.width(), 400);
    EXPECT_GE(window.height(), 250);
    EXPECT_TRUE(test::SaveScreenshot(window, "report-list"));
}

TEST_F(ReportList, HeaderClicksSortDescendingFirstThenUp) {
    CDaoListView view(doc);
    view.resize(800, 300);
    view.show();
    Show(view, 4);
    ClickHeader(view, 1);
    EXPECT_EQ(ColumnTexts(view.Model(), 1), (Texts{"2000000018", "1000000000", "999999999", "10", "9"}));
    ClickHeader(view, 1);
    EXPECT_EQ(ColumnTexts(view.Model(), 1), (Texts{"9", "10", "999999999", "1000000000", "2000000018"}));
    ClickHeader(view, 2);
    EXPECT_EQ(ColumnTexts(view.Model(), 2).front(), "213") << "a first click on another column sorts it down";
    ClickHeader(view, 0);
    EXPECT_EQ(ColumnTexts(view.Model(), 0).front(), "2024/5/1")
        << "an ascending report's sort column goes on up at its first click";
}

TEST_F(ReportList, ReportFortyThreeKeepsItsStoredOrder) {
    Def(43).columns = Def(4).columns;
    Def(43).max_number_displayed = 2;
    test::WriteReportRows(doc.resultStorePath, 43, Def(43).columns,
                          {{{89, "c"}, {81, 1}}, {{89, "a"}, {81, 3}}, {{89, "b"}, {81, 2}}});
    CDaoListView view(doc);
    Show(view, 43);
    EXPECT_EQ(ColumnTexts(view.Model(), 0), (Texts{"c", "a", "b"}));
}

TEST_F(ReportList, CopiedRowsAreTheShownTextsTabJoined) {
    CDaoListView view(doc);
    view.show();
    Show(view, 4);
    EXPECT_FALSE(view.CopyRows(false)) << "nothing selected";
    EXPECT_TRUE(view.CopyRows(true)) << "all rows need no selection";
    const std::string all = QApplication::clipboard()->text().toStdString();
    EXPECT_EQ(std::count(all.begin(), all.end(), '\n'), 5);
    view.selectRow(1);
    ASSERT_TRUE(view.CopyRows(false));
    const std::string one = QApplication::clipboard()->text().toStdString();
    const int columns = view.Model().Content()->columnCount;
    EXPECT_EQ(std::count(one.begin(), one.end(), '\t'), columns - 1);
    EXPECT_EQ(one, "2024/5/2\t10\t90\t30\t 2.25\t0:45\t20.00\r\n");
    EXPECT_EQ(view.GetSelectedKey(), "2024/5/2");
}

TEST_F(ReportList, MarkingAReferrerTwiceAddsThenRemovesItWithOneHint) {
    CDaoListView view(doc);
    view.show();
    Show(view, 21);
    EXPECT_FALSE(view.TogglePaidReferrers()) << "nothing selected";
    EXPECT_TRUE(messages.shown().empty());
    view.selectRow(0);
    view.RunMenuCommand(kCmdTogglePaid);
    EXPECT_TRUE(view.Model().RowAt(0)->paidMark);
    EXPECT_TRUE(doc.run.goals.markedReferrers.count("www.alpha.example"));
    ASSERT_EQ(messages.shown().size(), 1u);
    EXPECT_EQ(messages.shown()[0].text, kPaidReferrerHint);
    EXPECT_TRUE(view.Model().index(0, 0).data(ListRole::kPaid).toBool());

    view.RunMenuCommand(kCmdTogglePaid);
    EXPECT_FALSE(view.Model().RowAt(0)->paidMark);
    EXPECT_FALSE(doc.run.goals.markedReferrers.count("www.alpha.example"));
    EXPECT_EQ(messages.shown().size(), 1u) << "the hint only when no referrer was marked before";
}

TEST_F(ReportList, MenusFollowTheShownReportAndLinkClicksTheirAction) {
    CDaoListView view(doc);
    view.resize(900, 300);
    view.show();
    Show(view, 4);
    QMenu menu;
    view.FillMenu(menu);
    ASSERT_EQ(menu.actions().size(), 3);
    EXPECT_FALSE(menu.actions()[0]->isEnabled()) << "the visitor list is not installed";
    EXPECT_TRUE(menu.actions()[1]->isEnabled());

    std::vector<RowActionRequest> seen;
    auto record = [&](const RowActionRequest& r) { seen.push_back(r); };
    view.Handlers().visitorList = record;
    view.Handlers().detailList = record;
    view.Handlers().distributionChart = record;
    ClickCell(view, 0, 1);
    EXPECT_TRUE(seen.empty()) << "not a link cell";
    ClickCell(view, 0, 5);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].choice.action, RowAction::DistributionChart);
    EXPECT_EQ(seen[0].column, 5);
    EXPECT_EQ(seen[0].rows.front()->Text(0), "2024/5/1");

    // Report 38 opens the visitor list in mode 2 whatever the row's detail flag.
    Def(38).columns = {{113, "Click path"}, {81, "Visits"}};
    test::WriteReportRows(doc.resultStorePath, 38, Def(38).columns, {{{113, 7}, {81, 1}}});
    Show(view, 38);
    seen.clear();
    ClickCell(view, 0, 0);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].choice, (RowActionChoice{RowAction::VisitorList, 2}));

    menu.clear();
    view.FillMenu(menu);
    view.RunMenuCommand(kCmdFetchClickPath); // report 38's menu is the copy menu
    EXPECT_EQ(seen.size(), 1u);
}

TEST_F(ReportList, FunctionKeysCycleTheMailFilterAndDoNothingWithoutTheirOperation) {
    CDaoListView view(doc);
    view.show();
    Show(view, 21);
    PressKey(view, Qt::Key_F3);
    EXPECT_EQ(view.MailFilter(), 1);
    EXPECT_EQ(ColumnTexts(view.Model(), 0), (Texts{"webmail.beta.example"}));
    PressKey(view, Qt::Key_F3);
    EXPECT_EQ(ColumnTexts(view.Model(), 0), (Texts{"www.alpha.example", "www.paid.example"}));
    PressKey(view, Qt::Key_F3);
    EXPECT_EQ(view.Model().rowCount(), 3);

    EXPECT_FALSE(view.HandleFunctionKey(6)) << "F6 on 21 without paid referrer";
    doc.run.goals.markedReferrers = {"www.paid.example"};
    EXPECT_FALSE(view.HandleFunctionKey(6)) << "the click-abuse report is not installed";
    int abuse = 0;
    view.SetKeyHandler(KeyAction::ClickAbuseReport, [&] { ++abuse; });
    EXPECT_TRUE(view.HandleFunctionKey(6));
    EXPECT_EQ(abuse, 1);
    EXPECT_FALSE(view.HandleFunctionKey(9)) << "no goal money column";
    EXPECT_FALSE(view.HandleFunctionKey(7)) << "no page column";
}

TEST_F(ReportList, AMissingStoreClearsTheListInsteadOfKeepingTheOldReport) {
    CDaoListView view(doc);
    Show(view, 4);
    ASSERT_EQ(view.Model().rowCount(), 5);
    view.ShowReport(0);
    EXPECT_EQ(view.Model().rowCount(), 5) << "report 0 changes nothing";
    doc.resultStorePath = data / "gone" / "General.db";
    Show(view, 21);
    EXPECT_EQ(view.Model().rowCount(), 0);
    EXPECT_EQ(view.ShownReport(), -1);
}

TEST_F(ReportList, TheManyRowsQuestionAnsweredNoKeepsTheFirstRows) {
    std::vector<FixtureRow> rows;
    for (int i = 0; i < 40001; ++i)
        rows.push_back({{89, std::to_string(100000 + i)}, {81, i}});
    test::WriteReportRows(doc.resultStorePath, 4, Def(4).columns, rows);
    messages.Answer(MsgAnswer::No);
    CDaoListView view(doc);
    Show(view, 4);
    EXPECT_EQ(view.Model().rowCount(), 40000);
    ASSERT_EQ(messages.shown().size(), 1u);
    EXPECT_EQ(messages.shown()[0].text, kManyRowsQuestion);
}

// ---- the pages of a robot's sessions ------------------------------------------------------------

TEST_F(ReportList, DisplayPagesListsARobotsPagesInTheSpiderWindow) {
    Def(3).columns = {{77, "Spider Name"}, {79, "Nb Hits"}};
    test::WriteReportRows(doc.resultStorePath, 3, Def(3).columns, {{{77, "Googlebot"}, {79, 3}}});
    {
        ClickPathRefBlock block(ClickPathRefsFile(doc.resultStorePath), 3);
        block.AddRow(1, {31, 32});
    }
    std::tm t{};
    t.tm_year = 124, t.tm_mon = 4, t.tm_mday = 1, t.tm_hour = 10;
    const std::int32_t when = DateToSeconds(t);
    test::WriteClickPathHits(ClickPathStorePath(doc.runStorePath),
                             {{1, "/robots.txt"}, {2, "/a.html"}, {3, "/b.html"}}, {},
                             {{31, 1, -1}, {31, 3, when}, {32, 2, when + 60}});

    CDaoListView view(doc);
    view.show();
    Show(view, 3);
    EXPECT_EQ(view.DisplayPages(), 0) << "nothing selected";
    view.selectRow(0);
    bool opened = false;
    view.SetPagesWindowHook([&](QDialog& dialog) {
        opened = true;
        auto& window = static_cast<CPagesFromSpider&>(dialog);
        window.show();
        EXPECT_EQ(window.windowTitle(), QStringLiteral("Pages from spider"));
        // Opened in descending page order; the first "Page" click sorts up, the next down again.
        EXPECT_EQ(ColumnTexts(window.Model(), 1), (Texts{"/robots.txt", "/b.html", "/a.html"}));
        EXPECT_EQ(ColumnTexts(window.Model(), 0), (Texts{"?", "2024/05/01 10:00:00", "2024/05/01 10:01:00"}));
        ClickHeader(window.List(), 1);
        EXPECT_EQ(ColumnTexts(window.Model(), 1), (Texts{"/a.html", "/b.html", "/robots.txt"}));
        ClickHeader(window.List(), 0);
        EXPECT_EQ(ColumnTexts(window.Model(), 0).front(), "?") << "the first click on Time In sorts down";

        EXPECT_FALSE(window.CopyRows(false)) << "nothing selected";
        EXPECT_TRUE(window.CopyRows(true)) << "all rows need no selection";
        EXPECT_EQ(QApplication::clipboard()->text().toStdString(),
                  "Time In\tPage\r\n?\t/robots.txt\t\t\r\n2024/05/01 10:01:00\t/a.html\t\t\r\n"
                  "2024/05/01 10:00:00\t/b.html\t\t\r\n");
        EXPECT_GE(window.width(), 400);
        EXPECT_GE(window.height(), 250);
        EXPECT_TRUE(test::SaveScreenshot(window, "pages-from-spider"));
    });
    EXPECT_EQ(view.DisplayPages(), -1);
    EXPECT_TRUE(opened);
}

TEST_F(ReportList, ASessionWithoutVisitsOffersTheRawLogLineTwice) {
    Def(36).columns = {{106, "Time"}, {102, "Visitor"}, {103, "IP"}, {81, "a"},
                       {79, "b"},     {0, "c"},         {7, "d"},    {9, "e"},
                       {64, "f"},     {69, "g"},        {70, "h"},   {113, "Click path"}};
    test::WriteReportRows(doc.resultStorePath, 36, Def(36).columns,
                          {{{106, 86400 * 800}, {102, "cookie-1"}, {103, "10.0.0.1"}, {113, 77}}});
    CDaoListView view(doc);
    view.show();
    Show(view, 36);
    view.selectRow(0);
    std::vector<std::int32_t> opened;
    std::vector<bool> searches;
    view.SetSessionClickPathWindows(
        [&](std::int32_t id, const std::filesystem::path&, const std::string& identity) {
            opened.push_back(id);
            EXPECT_EQ(identity, "cookie-1");
            return false;
        },
        [&](const std::string& address, std::int32_t, bool otherFiles) -> std::optional<std::string> {
            EXPECT_EQ(address, "10.0.0.1");
            searches.push_back(otherFiles);
            return std::nullopt;
        });
    messages.Answer(MsgAnswer::Yes);
    messages.Answer(MsgAnswer::Yes);
    view.RunMenuCommand(kCmdDisplayClickPath);
    EXPECT_EQ(opened, (std::vector<std::int32_t>{77}));
    EXPECT_EQ(searches, (std::vector<bool>{false, true}));
    ASSERT_EQ(messages.shown().size(), 3u);
    EXPECT_EQ(messages.shown()[0].text, kNothingToDisplayQuestion);
    EXPECT_EQ(messages.shown()[1].text, kNoMatchingLineQuestion);
    EXPECT_EQ(messages.shown()[2].text, kNoMatchingLine);
}

} // namespace
} // namespace quarn

namespace quarn {
namespace {

// Every sort equals a stable byte-wise sort of the shown order, whatever its keys: padded
// numbers of one length with many equal ones, and texts of any length with shared starts.
TEST(ReportListModelSort, HeaderSortsAreStableByteOrderOfTheShownRows) {
    ReportListContent content;
    content.columns.resize(2);
    content.columns[1].cell = 1;
    for (int i = 0; i < 3000; ++i) {
        ListViewRow row(2, i);
        std::string count = std::to_string((i * 37) % 101);
        row.SetPaddedCell(std::string(8 - count.size(), ' ') + count, 8 - count.size(), 0);
        row.SetCell("www.same-start.example/" + std::string(static_cast<std::size_t>(i % 7), '\xe9') +
                        std::to_string(i % 13),
                    1);
        content.rows.push_back(row);
        content.topRows.push_back(static_cast<std::size_t>(i));
    }
    content.sorted = false;
    ReportListModel model;
    model.SetContent(std::move(content));
    std::vector<int> shown(3000); // the record of each model row
    std::iota(shown.begin(), shown.end(), 0);
    const struct {
        int column;
        bool ascending;
    } sorts[] = {{0, false}, {1, true}, {0, true}, {1, false}, {0, false}};
    for (const auto& s : sorts) {
        auto key = [&](int record) {
            return std::string(model.Content()->rows[static_cast<std::size_t>(record)].SortKey(
                static_cast<std::size_t>(s.column)));
        };
        std::stable_sort(shown.begin(), shown.end(),
                         [&](int a, int b) { return s.ascending ? key(a) < key(b) : key(b) < key(a); });
        model.SortColumn(s.column, s.ascending);
        for (int r = 0; r < 3000; ++r)
            ASSERT_EQ(model.RowAt(r)->rowIndex, shown[static_cast<std::size_t>(r)])
                << "column " << s.column << " row " << r;
    }
}

TEST(ReportListModelText, CellsAndGoalTooltipsNeverRenderMarkup) {
    ReportListContent content;
    ReportListColumn column;
    column.caption = "Goal";
    column.tooltip = "<b>Bought</b> & paid";
    content.columns = {column};
    ListViewRow row(1, 0);
    row.SetCell("<i>log</i>", 0);
    content.rows.push_back(row);
    content.topRows = {0};
    content.sorted = false;
    ReportListModel model;
    model.SetContent(std::move(content));
    const QString tip = model.headerData(0, Qt::Horizontal, Qt::ToolTipRole).toString();
    EXPECT_EQ(tip, QStringLiteral("<span>&lt;b&gt;Bought&lt;/b&gt; &amp; paid</span>"));
    EXPECT_EQ(model.index(0, 0).data().toString(), QStringLiteral("<i>log</i>"))
        << "shown as typed, as plain text";
}

} // namespace
} // namespace quarn

namespace quarn {
namespace {

// Answers the many-rows question of a long fill; with cancel set it presses Cancel first.
class LongFillAnswers final : public MessageSink {
  public:
    explicit LongFillAnswers(bool cancel) : cancel_(cancel), previous_(SetMessageSink(this)) {}
    ~LongFillAnswers() override { SetMessageSink(previous_); }
    MsgAnswer Show(const std::string& text, const std::string&, MsgIcon, MsgButtons) override {
        questions.push_back(text);
        if (cancel_) TheScanProgress().RequestCancel();
        return MsgAnswer::Yes;
    }
    std::vector<std::string> questions;

  private:
    bool cancel_;
    MessageSink* previous_;
};

TEST_F(ReportList, AFillAboveAHundredThousandRecordsRunsBehindTheProgressDialog) {
    std::vector<FixtureRow> rows;
    for (int i = 0; i <= static_cast<int>(CDaoListView::kDirectFillRecords); ++i)
        rows.push_back({{89, std::to_string(1000000 + i)}, {81, i}});
    test::WriteReportRows(doc.resultStorePath, 4, Def(4).columns, rows);
    CDaoListView view(doc);
    Show(view, 21);
    {
        LongFillAnswers cancelling(true);
        Show(view, 4);
        EXPECT_EQ(cancelling.questions, (std::vector<std::string>{kManyRowsQuestion}));
    }
    EXPECT_EQ(view.ShownReport(), 21) << "Cancel keeps the previous list";
    EXPECT_EQ(view.Model().rowCount(), 3);
    {
        LongFillAnswers yes(false);
        Show(view, 4);
    }
    EXPECT_EQ(view.ShownReport(), 4);
    EXPECT_EQ(view.Model().rowCount(), static_cast<int>(CDaoListView::kDirectFillRecords) + 1);
}

} // namespace
} // namespace quarn
