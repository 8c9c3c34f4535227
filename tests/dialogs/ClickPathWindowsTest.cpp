// The click-path windows on one fixture store, driven through their buttons, header, menu
// actions and list clicks.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QColor>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTreeView>

#include <ctime>
#include <fstream>

#include "ReadOnlyDatabase.h"
#include "Screenshots.h"
#include "ScriptedMessages.h"
#include "TempDir.h"
#include "VisitStoreFixture.h"
#include "app/CDaoViewDoc.h"
#include "app/GlobalConfig.h"
#include "dialogs/AddBulkSpiders.h"
#include "dialogs/CDetailedList.h"
#include "dialogs/CDlgRawLogItems.h"
#include "dialogs/CGlobalConfigChild3.h"
#include "dialogs/CSelectClickPath.h"
#include "dialogs/CTreeFetcher.h"
#include "dialogs/ClickPathWindowsInstall.h"
#include "dialogs/DlgAvgClPath.h"
#include "reports/ClickPathRefs.h"
#include "reports/ListViewRow.h"
#include "reports/NotFoundReports.h"
#include "reports/ReportListContent.h"
#include "ui/CDaoListView.h"
#include "ui/ReportListModel.h"
#include "ui/ReportRowActions.h"
#include "util/Calendar.h"

namespace quarn {
namespace {

using test::At;
using test::FixtureVisit;
using test::SaveScreenshot;
using test::ScriptedMessages;
using test::TempDir;
using test::VisitStoreContent;

const std::int32_t kT = At(2024, 3, 5, 10, 5, 3);

// Cookie 1: visits 3, 5, 9; cookie 2: visit 7 alone; visit 11 has neither cookie nor user.
VisitStoreContent Store() {
    VisitStoreContent c;
    c.pages = {{1, "/index.htm"}, {2, "/products.htm"}, {3, "/order.htm"}, {4, "/logo.gif"}};
    c.refererPages = {{1, "http://search.example/?q=shoes"}};
    c.cookies = {{1, "ck-one"}, {2, "ck-two"}};
    c.visits = {
        {.session = 3, .cookie = 1, .ip = 0x01020304, .firstDate = kT - 86400, .pages = 1},
        {.session = 5,
         .cookie = 1,
         .ip = 0x01020304,
         .firstFile = 0,
         .lastFile = 2,
         .firstDate = kT,
         .pages = 3,
         .flags = 3},
        {.session = 7, .cookie = 2, .ip = 0x05060708, .firstDate = kT, .pages = 1},
        {.session = 9, .cookie = 1, .ip = 0x01020305, .firstDate = kT + 86400, .pages = 1},
        {.session = 11, .ip = 0x0a000001, .firstDate = kT, .pages = 1},
        {.session = 13, .ip = 0x0a000002, .firstDate = kT, .pages = 2500},
    };
    c.details = {
        {3, 1, -1, 2, kT - 86400, kT - 86390},  {5, 1, -1, 1, kT, kT + 20, 1, 0},
        {5, 2, 1, 1, kT + 20, kT + 57},         {5, 3, 2, 2, kT + 57, kT + 80, 0, 200, -1},
        {5, 4, 3, 3, kT + 80, kT + 95, 8, 200}, {7, 1, -1, 1, kT, kT + 5},
        {9, 1, -1, 3, kT + 86400, kT + 86410},  {11, 1, -1, 1, kT, kT + 1},
    };
    c.fileRecords = {{{kT + 21, 4}, {kT + 58, 4, 304, 0.25f}}};
    return c;
}

class ClickPathWindows : public ::testing::Test {
  protected:
    ClickPathWindows() { test::WriteVisitStore(path, Store()); }
    TempDir dir;
    std::filesystem::path path = dir.path() / "clp.db";
    ClickPathContext context;
    ScriptedMessages messages;
};

std::vector<std::string> TreeTexts(const QStandardItemModel& model) {
    std::vector<std::string> texts;
    std::vector<std::pair<const QStandardItem*, int>> stack;
    for (int r = model.rowCount() - 1; r >= 0; --r)
        stack.emplace_back(model.item(r), 0);
    while (!stack.empty()) {
        auto [item, depth] = stack.back();
        stack.pop_back();
        texts.push_back(std::string(static_cast<std::size_t>(depth) * 2, ' ') + item->text().toStdString());
        for (int r = item->rowCount() - 1; r >= 0; --r)
            stack.emplace_back(item->child(r), depth + 1);
    }
    return texts;
}

TEST_F(ClickPathWindows, UserClickPathShowsVisitAndSteps) {
    CTreeFetcher window(context, 5, path, "");
    ASSERT_TRUE(window.Loaded());
    EXPECT_EQ(window.findChild<QLineEdit*>("address")->text(), "1.2.3.4");
    EXPECT_EQ(window.Label("cookie").text(), "ck-one");
    EXPECT_EQ(window.Label("authentic").text(), "none");
    EXPECT_EQ(window.Label("firstDate").text(), "[2024/03/05]");
    EXPECT_FALSE(window.Label("spider").isHidden());
    EXPECT_FALSE(window.Label("returning").isHidden());
    EXPECT_EQ(TreeTexts(window.TreeModel()),
              (std::vector<std::string>{
                  "[10:05:03]-[10:05:23]-  ** (referer): http://search.example/?q=shoes",
                  "  [10:05:23]-[10:06:00]- /index.htm code: 200 ",
                  "    [10:06:00]-[10:06:23]- /products.htm code: 200 ",
                  "      [10:06:23]-[10:06:38]- /order.htm code: 200  (POST METHOD) ",
              }));
    EXPECT_TRUE(window.Tree().isExpanded(window.TreeModel().index(0, 0)));
    ASSERT_EQ(window.HitsModel().rowCount(), 2);
    EXPECT_EQ(window.HitsModel().item(1, 0)->text(), "[10:06:01]");
    EXPECT_EQ(window.HitsModel().item(1, 1)->text(), "/logo.gif");
    EXPECT_EQ(window.HitsModel().item(1, 2)->text(), "304");
    EXPECT_EQ(window.HitsModel().item(1, 3)->text(), "    0.25");
    EXPECT_TRUE(window.PreviousButton().isEnabled());
    EXPECT_TRUE(window.NextButton().isEnabled());
    SaveScreenshot(window, "user-click-path");

    window.NextButton().click();
    EXPECT_EQ(window.CurrentVisit(), 9);
    EXPECT_EQ(window.findChild<QLineEdit*>("address")->text(), "1.2.3.5");
    EXPECT_TRUE(window.PreviousButton().isEnabled());
    EXPECT_FALSE(window.NextButton().isEnabled());
    EXPECT_EQ(window.HitsModel().rowCount(), 0);
    window.PreviousButton().click();
    window.PreviousButton().click();
    EXPECT_EQ(window.CurrentVisit(), 3);
    EXPECT_FALSE(window.PreviousButton().isEnabled());
    EXPECT_TRUE(window.NextButton().isEnabled());
    EXPECT_EQ(window.Label("firstDate").text(), "[2024/03/04]");
    EXPECT_TRUE(window.Label("returning").isHidden());
    EXPECT_FALSE(window.Label("spider").isHidden()); // the visitor's, kept across visits
}

TEST_F(ClickPathWindows, UserClickPathButtonsByVisitsOfTheVisitor) {
    struct Case {
        std::int32_t visit;
        bool previous, next;
    };
    const Case cases[] = {{7, false, false}, {5, true, true}, {11, false, false}};
    for (const Case& c : cases) {
        CTreeFetcher window(context, c.visit, path, "");
        EXPECT_EQ(window.PreviousButton().isEnabled(), c.previous) << c.visit;
        EXPECT_EQ(window.NextButton().isEnabled(), c.next) << c.visit;
    }
    context.commentsFile = dir.path() / "db" / "comments";
    {
        CTreeFetcher commented(context, 5, path, "");
        EXPECT_FALSE(commented.CommentEdit().isHidden());
        commented.CommentEdit().setPlainText(QString(700, QLatin1Char('c')));
    }
    {
        CTreeFetcher again(context, 9, path, ""); // the same visitor (cookie ck-one)
        EXPECT_EQ(again.CommentEdit().toPlainText(), QString(599, QLatin1Char('c')));
        again.CommentEdit().clear();
    }
    VisitorCommentMap stored;
    ReadVisitorComments(context.commentsFile, stored);
    EXPECT_TRUE(stored.empty());
    CTreeFetcher none(context, 11, path, "");
    EXPECT_TRUE(none.CommentEdit().isHidden());
    EXPECT_EQ(none.Label("cookie").text(), "none");
    EXPECT_EQ(none.Label("authentic").text(), "none");
    CTreeFetcher missing(context, 99, path, "");
    EXPECT_FALSE(missing.Loaded());
}

TEST_F(ClickPathWindows, FetchDnsOffTheWindowsThread) {
    struct Case {
        std::string answer;
        std::string shown;
    };
    const Case cases[] = {{"host.example", "host.example"}, {"1.2.3.4", "Unresolved"}, {"", "Unresolved"}};
    for (const Case& c : cases) {
        context.resolver = [&c](const std::string&) { return c.answer; };
        CTreeFetcher window(context, 5, path, "");
        window.FetchDnsButton().click();
        EXPECT_EQ(window.Label("dns").text().toStdString(), c.shown);
    }
}

TEST_F(ClickPathWindows, UserClickPathShowsTheVisitorsUserId) {
    VisitStoreContent withUser = Store();
    withUser.users = {{1, "alice"}};
    withUser.visits[2].user = 1; // visit 7: cookie ck-two and registered user alice
    const auto store = dir.path() / "users-clp.db";
    test::WriteVisitStore(store, withUser);
    const auto folder = dir.path() / "db";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "mp_cookiesUserIds") << "ck-one,U-17\nck-two,U-2\n";
    std::ofstream(folder / "mp_authUsersUserIds") << "alice,U-1\n";
    struct Case {
        std::int32_t visit;
        const char* userId; // "" : the line stays hidden
    };
    // The registered user's id comes before the cookie's; a visitor with neither has none.
    const Case cases[] = {{5, "U-17"}, {7, "U-1"}, {11, ""}};
    context.usersDetailsFolder = folder;
    for (const Case& c : cases) {
        CTreeFetcher window(context, c.visit, store, "");
        const bool shown = *c.userId != '\0';
        EXPECT_EQ(!window.Label("userId").isHidden(), shown) << c.visit;
        EXPECT_EQ(!window.Label("userIdLabel").isHidden(), shown) << c.visit;
        if (shown) {
            EXPECT_EQ(window.Label("userId").text().toStdString(), c.userId) << c.visit;
            if (c.visit == 7) SaveScreenshot(window, "user-click-path-user-id");
        }
    }
    context.usersDetailsFolder.clear();
    CTreeFetcher without(context, 5, store, "");
    EXPECT_TRUE(without.Label("userId").isHidden());
}

CSelectClickPath::Source ListSource() {
    CSelectClickPath::Source s;
    s.lines = {
        {"1.2.3.4", "2024/03/05 10:05:03", "7", "2", "AUSTRALIA", "-"},
        {"Group of AOL users", "-", "-", "-"},
        {"5.6.7.8", "2024/03/05 10:05:03", "12", "1", "GERMANY", "search.example"},
        {"10.0.0.1", "2024/03/05 10:05:03", "100", "1", "PRIVATE", "-"},
    };
    s.visitNumbers = {5, 7, 11};
    s.flags = {0, 0x1000, 0};
    s.keys = {"1.2.3.4", "5.6.7.8", "10.0.0.1"};
    s.rowKey = "shoes";
    return s;
}

std::vector<std::string> Column(const CSelectClickPath& window, int column) {
    std::vector<std::string> texts;
    const auto& model = window.Model();
    for (int r = 0; r < model.rowCount(); ++r)
        texts.push_back(model.data(model.index(r, column), Qt::DisplayRole).toString().toStdString());
    return texts;
}

TEST_F(ClickPathWindows, ClickPathListSortsCopiesAndOpensVisits) {
    CSelectClickPath window(context, ListSource());
    std::vector<std::int32_t> opened;
    window.SetVisitWindow([&](std::int32_t visit, std::uint16_t& pages) {
        opened.push_back(visit);
        pages = visit == 11 ? 2500 : 1;
        return visit != 11;
    });
    window.show();
    EXPECT_EQ(Column(window, 2), (std::vector<std::string>{"100", "12", "7", "-"}));
    auto* header = window.List().horizontalHeader();
    emit header->sectionClicked(2);
    EXPECT_EQ(Column(window, 2), (std::vector<std::string>{"-", "7", "12", "100"}));
    window.OnHeaderClick(2);
    EXPECT_EQ(Column(window, 2), (std::vector<std::string>{"100", "12", "7", "-"}));

    const auto& model = window.Model();
    EXPECT_EQ(model.data(model.index(1, 0), Qt::ForegroundRole).value<QColor>(), QColor(255, 155, 0));
    EXPECT_EQ(model.data(model.index(0, 0), Qt::ForegroundRole).value<QColor>(), QColor(Qt::black));
    SaveScreenshot(window, "click-path");

    // Clicks: the row after the AOL group opens its own visit; the AOL row opens nothing.
    auto click = [&](int row) {
        window.List().setCurrentIndex(model.index(row, 0));
        emit window.List().clicked(model.index(row, 0));
    };
    click(1); // 5.6.7.8
    click(3); // the AOL group
    click(2); // 1.2.3.4
    EXPECT_EQ(opened, (std::vector<std::int32_t>{7, 5}));
    click(0); // 10.0.0.1 loads nothing and has 2,500 pages
    ASSERT_FALSE(messages.shown().empty());
    EXPECT_EQ(messages.shown().back().text, kPagesLimitText);

    window.List().selectAll();
    window.Action(kCmdCopyRows).trigger();
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(),
              "IP/Cookie\tTime In\tNb Pages\tNb Hits Files\tCountry\tReferrer\tIP\r\n"
              "10.0.0.1\t2024/03/05 10:05:03\t100\t1\tPRIVATE\t-\t10.0.0.1\r\n"
              "5.6.7.8\t2024/03/05 10:05:03\t12\t1\tGERMANY\tsearch.example\t5.6.7.8\r\n"
              "1.2.3.4\t2024/03/05 10:05:03\t7\t2\tAUSTRALIA\t-\t1.2.3.4\r\n"
              "Group of AOL users\t-\t-\t-\t\t\tAOL\r\n");

    window.Action(32861).trigger();
    EXPECT_EQ(Column(window, 0), (std::vector<std::string>{"5.6.7.8"}));
    window.Action(32862).trigger();
    EXPECT_EQ(model.rowCount(), 4);
    EXPECT_FALSE(window.AverageTrailAction().isEnabled());
}

class FakeSpiderDialogs final : public VisitorSpiderDialogs {
  public:
    std::string FindUserAgent(const std::string& address) override {
        searched.push_back(address);
        return agent;
    }
    bool AddSpider(const std::string& address, const std::string& pattern,
                   const ProposedSpiderRange* range) override {
        added.push_back(address + "|" + pattern + "|" + (range ? range->first + "-" + range->last : ""));
        return answer;
    }
    bool AddBulkSpiders(const std::vector<ProposedSpiderRange>& ranges) override {
        bulk = ranges;
        return answer;
    }
    std::string agent;
    bool answer = true;
    std::vector<std::string> searched, added;
    std::vector<ProposedSpiderRange> bulk;
};

TEST_F(ClickPathWindows, ClickPathSpiderCommandsFlagRows) {
    std::ofstream(dir.path() / "p_robots") << "4 {(5,1.2.3.4)(8,1.2.3.40)}\n6 {(7,5.6.7.8)}\n";
    CSelectClickPath window(context, ListSource());
    FakeSpiderDialogs fake;
    fake.agent = "CrawlerBot";
    EXPECT_FALSE(window.Action(32849).isEnabled());
    window.SetSpiderDialogs(&fake, dir.path());
    const auto& model = window.Model();
    window.List().setCurrentIndex(model.index(2, 0)); // 1.2.3.4, visit 5
    messages.Answer(MsgAnswer::Yes);
    window.Action(32849).trigger();
    EXPECT_EQ(fake.added, (std::vector<std::string>{"1.2.3.4|CrawlerBot|1.2.3.4-1.2.3.40"}));
    EXPECT_TRUE(messages.Saw(kSpiderAddedText));
    EXPECT_EQ(model.data(model.index(2, 0), Qt::ForegroundRole).value<QColor>(), QColor(60, 250, 220));

    fake.answer = false; // the bulk dialog cancelled: no marks
    window.Action(32859).trigger();
    EXPECT_EQ(fake.bulk.size(), 2u);
    EXPECT_EQ(model.data(model.index(1, 0), Qt::ForegroundRole).value<QColor>(), QColor(255, 155, 0));
    fake.answer = true;
    window.Action(32859).trigger();
    EXPECT_EQ(model.data(model.index(1, 0), Qt::ForegroundRole).value<QColor>(), QColor(60, 250, 220));

    fake.agent.clear();
    messages.Answer(MsgAnswer::Yes);
    window.Action(32849).trigger();
    EXPECT_TRUE(messages.Saw(kNoPatternText));
}

TEST_F(ClickPathWindows, SpiderCommandsSaveThroughTheSpiderDialogs) {
    CDaoViewDoc doc{dir.path() / "data"};
    ASSERT_TRUE(doc.OnNewDocument());
    const std::size_t before = doc.Config().spiders.userSpiders.size();
    std::ofstream(dir.path() / "p_robots") << "4 {(5,1.2.3.4)(8,1.2.3.40)}\n6 {(7,5.6.7.8)}\n";
    CSelectClickPath window(context, ListSource());
    DocumentSpiderDialogs spiders(doc, &window);
    window.SetSpiderDialogs(&spiders, dir.path());
    bool add = false;
    std::vector<std::string> presets, titles;
    SetClickPathWindowHook([&](QDialog& dialog) {
        titles.push_back(dialog.windowTitle().toStdString());
        if (auto* page = dynamic_cast<CGlobalConfigChild3*>(&dialog)) {
            presets.push_back(page->firstEdit()->text().toStdString() + "-" +
                              page->lastEdit()->text().toStdString());
            if (!add) return;
            page->nameEdit()->setText("ExampleCrawler");
            page->OnAddSpider();
        } else if (auto* bulk = dynamic_cast<AddBulkSpiders*>(&dialog)) {
            if (add)
                bulk->OnAdd();
            else
                bulk->reject();
        }
    });
    const auto& model = window.Model();
    auto flagRow = [&](int row) {
        messages.Answer(MsgAnswer::No); // keep the address: no user-agent search
        window.List().setCurrentIndex(model.index(row, 0));
        window.Action(32849).trigger();
    };
    auto colour = [&](int row) {
        return model.data(model.index(row, 0), Qt::ForegroundRole).value<QColor>();
    };

    flagRow(2); // 1.2.3.4 (visit 5): the robot list's range
    flagRow(0); // 10.0.0.1 (visit 11): its address alone
    EXPECT_EQ(presets, (std::vector<std::string>{"1.2.3.4-1.2.3.40", "10.0.0.1-10.0.0.1"}));
    EXPECT_FALSE(messages.Saw(kSpiderAddedText)); // both closed without a spider
    EXPECT_EQ(doc.Config().spiders.userSpiders.size(), before);
    add = true;
    presets.clear();
    flagRow(0);
    EXPECT_EQ(presets, (std::vector<std::string>{"10.0.0.1-10.0.0.1"}));
    EXPECT_TRUE(messages.Saw(kSpiderAddedText));
    ASSERT_EQ(doc.Config().spiders.userSpiders.size(), before + 1);
    EXPECT_EQ(doc.Config().spiders.userSpiders.back().name, "ExampleCrawler");
    EXPECT_EQ(doc.Config().spiders.userSpiders.back().ip1, "10.0.0.1");
    EXPECT_EQ(colour(2), QColor(Qt::black)); // its dialog was closed without a spider

    add = false;
    window.Action(32859).trigger(); // cancelled: nothing saved, no marks
    EXPECT_EQ(colour(1), QColor(255, 155, 0));
    add = true;
    window.Action(32859).trigger();
    EXPECT_TRUE(messages.Saw(kBulkSpidersDoneMessage));
    EXPECT_EQ(doc.Config().spiders.userSpiders.size(), before + 3);
    EXPECT_EQ(colour(1), QColor(60, 250, 220));
    EXPECT_EQ(colour(2), QColor(60, 250, 220));

    // A spider that cannot be stored is no change done: the reason instead, no marks.
    if (doc.Database()) doc.Database()->Close();
    test::SetWriteVersion(doc.ConfPath(), 3);
    messages.Clear();
    flagRow(2);
    EXPECT_FALSE(messages.Saw(kSpiderAddedText));
    EXPECT_TRUE(messages.Saw(doc.ConfPath().string()));
    EXPECT_EQ(doc.Config().spiders.userSpiders.size(), before + 3);
    SetClickPathWindowHook(nullptr);
    EXPECT_EQ(titles, (std::vector<std::string>{"Adding a spider", "Adding a spider", "Adding a spider",
                                                "Adding several spiders", "Adding several spiders",
                                                "Adding a spider"}));
}

TEST_F(ClickPathWindows, ClickPathHintsFollowTheHeight) {
    CSelectClickPath window(context, ListSource());
    window.show();
    const QSize first = window.size();
    window.resize(first.width(), first.height() + 11);
    EXPECT_FALSE(window.HintsShown());
    window.resize(first.width(), first.height() + 5);
    EXPECT_TRUE(window.HintsShown());
}

TEST_F(ClickPathWindows, ClickPathMarkedRowsOfReport39AndTheLegendOnce) {
    context.currentReport = 39;
    CSelectClickPath::Source s = ListSource();
    s.marked = {5};
    {
        CSelectClickPath window(context, s);
        window.show();
        EXPECT_EQ(Column(window, 0)[2], "*1.2.3.4");
    }
    CSelectClickPath again(context, s);
    again.show();
    int legends = 0;
    for (const auto& m : messages.shown())
        legends += m.text == kMarkedLegend;
    EXPECT_EQ(legends, 1);
}

TEST_F(ClickPathWindows, DetailRegardingRowsCopiesAndRawLines) {
    const auto rawFile = dir.path() / "err_404";
    ASSERT_TRUE(
        AppendErr404Lines(rawFile, {"1.2.3.4 - - [05/Mar/2024:10:05:03 +0000] \"GET /a HTTP/1.1\" 404 0",
                                    "1.2.3.4 - - [05/Mar/2024:10:05:04 +0000] \"GET /b HTTP/1.1\" 404 0",
                                    "5.6.7.8 - - [05/Mar/2024:10:06:00 +0000] \"GET /c HTTP/1.1\" 404 0"}));
    DetailListContent content;
    content.title = "Detail for /missing.htm";
    content.rowKey = "/missing.htm";
    content.columnNames = {"Referer", "Hits", "First", "Last"};
    content.columnTypes = {2, 78, 0, 0};
    content.rows = {{1, {"http://a.example/", "2", "1", "2"}},
                    {5, {"http://b.example/", "1", "3", "3"}},
                    {3, {"No Referer", "1", "-1", "-1"}}};
    content.rowData = {{1, 11}, {5, 15}, {3, 13}};
    content.rawLineRows = true;
    CDetailedList window(12, content);
    std::vector<std::pair<std::int32_t, std::int32_t>> opened;
    std::vector<std::string> shownLines;
    window.SetRawLines([&](std::int32_t first, std::int32_t last) {
        opened.emplace_back(first, last);
        CDlgRawLogItems lines(rawFile, first, last, &window);
        if (!lines.Ready()) return;
        for (int r = 0; r < lines.List().count(); ++r)
            shownLines.push_back(lines.List().item(r)->text().toStdString());
        SaveScreenshot(lines, "raw-log-lines");
    });
    EXPECT_EQ(window.windowTitle(), "Detail for /missing.htm");
    std::vector<std::string> first;
    for (int r = 0; r < window.Model().rowCount(); ++r)
        first.push_back(window.Model().item(r, 0)->text().toStdString());
    EXPECT_EQ(first, (std::vector<std::string>{"http://b.example/", "No Referer", "http://a.example/"}));
    EXPECT_EQ(window.MenuCommands(), (std::vector<int>{32857, kCmdCopyRows, kCmdCopyAllRows}));
    EXPECT_EQ(window.CopyText(true), ""); // nothing selected: nothing copied
    window.List().selectRow(2);
    EXPECT_EQ(window.CopyText(false), "http://a.example/\t2\t1\t2\r\n");
    EXPECT_EQ(window.CopyText(true), "http://b.example/\t1\t3\t3\r\nNo Referer\t1\t-1\t-1\r\n"
                                     "http://a.example/\t2\t1\t2\r\n");
    window.Action(32857).trigger();
    window.List().selectRow(1);
    window.Action(32857).trigger(); // lines not kept: the message, no window
    EXPECT_EQ(opened, (std::vector<std::pair<std::int32_t, std::int32_t>>{{1, 2}, {-1, -1}}));
    ASSERT_EQ(shownLines.size(), 2u);
    EXPECT_NE(shownLines[1].find("GET /b"), std::string::npos);
    EXPECT_TRUE(messages.Saw(kLinesNotKeptMessage));
    SaveScreenshot(window, "detail-regarding");

    CDetailedList visitors(25, content);
    EXPECT_EQ(visitors.MenuCommands(), (std::vector<int>{kCmdFetchClickPath, kCmdCopyRows, kCmdCopyAllRows}));
    std::vector<std::int32_t> fetched;
    visitors.SetClickPath([&](std::int32_t data, const std::string& key) {
        fetched.push_back(data);
        EXPECT_EQ(key, "/missing.htm");
    });
    visitors.Action(kCmdFetchClickPath).trigger();
    EXPECT_TRUE(messages.Saw(kSelectRowText));
    visitors.List().selectRow(0);
    visitors.Action(kCmdFetchClickPath).trigger();
    EXPECT_EQ(fetched, (std::vector<std::int32_t>{15}));
}

TEST_F(ClickPathWindows, DetailRegardingOfAReportRow) {
    ReportListContent list;
    for (const auto& [caption, code] :
         {std::pair<const char*, int>{"Page", 5}, {"Referrer", 4}, {"Nb\nHits", 0}}) {
        ReportListColumn column;
        column.caption = caption;
        column.code = code;
        column.cell = list.columns.size();
        list.columns.push_back(column);
    }
    auto row = [&](std::int32_t key, std::int32_t owner, std::vector<std::string> cells) {
        ListViewRow r(cells.size(), 0);
        for (std::size_t i = 0; i < cells.size(); ++i)
            r.SetCell(cells[i], i);
        r.primaryKey = key;
        r.ownerKey = owner;
        if (owner == 0) list.topRows.push_back(list.rows.size());
        list.rows.push_back(std::move(r));
    };
    row(10, 0, {"/missing.htm", "", "13"});
    row(11, 10, {"/missing.htm", "http://a.example/", "3"});
    row(20, 0, {"/other.htm", "", "1"});
    row(12, 10, {"/missing.htm", "http://b.example/", "3"}); // the same key as a.example
    row(21, 20, {"/other.htm", "http://d.example/", "1"});
    row(13, 10, {"/missing.htm", "http://c.example/", "7"});

    const DetailListContent content = RowDetailContent(list, list.rows[0], 25);
    EXPECT_EQ(content.title, "Detail for /missing.htm");
    EXPECT_EQ(content.columnNames, (std::vector<std::string>{"Page", "Referrer", "Nb\\nHits"}));
    EXPECT_EQ(content.columnTypes, (std::vector<std::int32_t>{5, 4, 0}));
    EXPECT_FALSE(content.rawLineRows);
    EXPECT_TRUE(RowDetailContent(list, list.rows[0], 12).rawLineRows);

    // Highest key first; rows with equal keys both shown, each with its own record.
    CDetailedList window(25, content);
    std::vector<std::string> shown;
    for (int r = 0; r < window.Model().rowCount(); ++r)
        shown.push_back(window.Model().item(r, 0)->text().toStdString());
    EXPECT_EQ(shown,
              (std::vector<std::string>{"http://c.example/", "http://b.example/", "http://a.example/"}));
    EXPECT_EQ(window.Model().horizontalHeaderItem(2)->text(), "NbHits");
    std::vector<std::int32_t> fetched;
    window.SetClickPath([&](std::int32_t data, const std::string&) { fetched.push_back(data); });
    for (int r = 0; r < 3; ++r) {
        window.List().selectRow(r);
        window.Action(kCmdFetchClickPath).trigger();
    }
    EXPECT_EQ(fetched, (std::vector<std::int32_t>{13, 12, 11}));

    // From the report list: a click on the row's link cell.
    CDaoViewDoc doc{dir.path() / "data"};
    doc.currentReportId = 25;
    list.rows[0].hasDetail = true;
    list.rows[0].AddLink(1);
    CDaoListView view(doc);
    InstallDetailList(view, doc);
    view.Model().SetContent(std::move(list));
    std::vector<std::string> opened;
    SetClickPathWindowHook([&](QDialog& dialog) {
        if (auto* detail = dynamic_cast<CDetailedList*>(&dialog))
            for (int r = 0; r < detail->Model().rowCount(); ++r)
                opened.push_back(detail->Model().item(r, 0)->text().toStdString());
    });
    const int missing = view.Model().RowAt(0)->primaryKey == 10 ? 0 : 1;
    view.ClickCell(1 - missing, 1); // the other row has no link
    EXPECT_TRUE(opened.empty());
    view.ClickCell(missing, 1);
    SetClickPathWindowHook(nullptr);
    EXPECT_EQ(opened, shown);
}

TEST_F(ClickPathWindows, FetchClickPathOfAReportRow) {
    CDaoViewDoc doc{dir.path() / "data"};
    doc.runStorePath = doc.resultStorePath = dir.path() / "General.db";
    test::WriteVisitStore(dir.path() / "Generalclp.db", Store());
    {
        ClickPathRefBlock block(ClickPathRefsFile(doc.resultStorePath), 5);
        block.AddRow(7, {5, -1, 7, 11});
        block.AddRow(8, {-1});
        block.AddRow(9, {7});
    }
    CDaoListView list(doc);
    struct Case {
        std::int32_t row;
        const char* shown; // the window's object name, or "" for none
        std::vector<std::string> addresses;
    };
    const Case cases[] = {
        {7, "clickPath", {"1.2.3.4", "5.6.7.8", "10.0.0.1", "Group of AOL users"}}, // by Nb Pages
        {8, "", {}},
        {9, "userClickPath", {}},
        {10, "", {}},
    };
    for (const Case& c : cases) {
        ListViewRow row(4, 0);
        row.SetCell("shoes", 0);
        row.primaryKey = c.row;
        RowActionRequest request;
        request.shownReport = 5;
        request.choice = {RowAction::VisitorList, 1};
        request.rows = {&row};
        std::string shown;
        std::vector<std::string> addresses;
        SetClickPathWindowHook([&](QDialog& dialog) {
            shown = dialog.objectName().toStdString();
            if (auto* visitors = dynamic_cast<CSelectClickPath*>(&dialog)) addresses = Column(*visitors, 0);
        });
        FetchClickPath(doc, list, request, nullptr);
        SetClickPathWindowHook(nullptr);
        EXPECT_EQ(shown, c.shown) << c.row;
        EXPECT_EQ(addresses, c.addresses) << c.row;
    }
    EXPECT_TRUE(messages.Saw(kAolVisitorsText));
}

TEST_F(ClickPathWindows, F8ShowsTheAverageClickTrail) {
    struct Case {
        std::int32_t report;
        std::vector<std::string> texts;
        bool explained;
    };
    const Case cases[] = {
        {5,
         {"Relevant entry pages (nb times, aver. time)", "  /index.htm (3 times, 14 sec)",
          "    /products.htm (1 time, 23 sec)", "      /order.htm (1 time, 15 sec)",
          "  /order.htm (1 time, 10 sec)", "  /products.htm (1 time, 10 sec)"},
         false},
        // Report 16: the pages equal to the row key under search-engine referrers, at the top level.
        {16,
         {"/index.htm (1 time, 37 sec)", "  /products.htm (1 time, 23 sec)",
          "    /order.htm (1 time, 15 sec)"},
         true},
    };
    for (const Case& c : cases) {
        CSelectClickPath window(context, ListSource());
        const EntryNodeRules rules{c.report, "/index.htm", {"search.example"}};
        window.SetAverageTrail([&](const CSelectClickPath& list) {
            std::vector<std::int32_t> visits = list.SourceLines().visitNumbers;
            visits.insert(visits.end(), {3, 9});
            ShowAverageClickTrail(path, visits, rules, &window);
        });
        std::vector<std::string> texts;
        bool explained = false;
        SetClickPathWindowHook([&](QDialog& dialog) {
            auto& trail = dynamic_cast<DlgAvgClPath&>(dialog);
            texts = TreeTexts(trail.Model());
            explained = trail.ExplanationShown();
            if (c.report == 5) SaveScreenshot(dialog, "average-click-trail");
        });
        ASSERT_TRUE(window.AverageTrailAction().isEnabled());
        window.AverageTrailAction().trigger();
        SetClickPathWindowHook(nullptr);
        EXPECT_EQ(texts, c.texts) << c.report;
        EXPECT_EQ(explained, c.explained);
    }
    // Without a title several roots stay at the top level.
    PAGE_TREE2 a, b;
    a.pageText = "/a";
    a.visitCount = 1;
    b.pageText = "/b";
    b.visitCount = 2;
    DlgAvgClPath dialog(16);
    dialog.SetRootNodes({&a, &b});
    EXPECT_EQ(TreeTexts(dialog.Model()), (std::vector<std::string>{"/b (2 times)", "/a (1 time)"}));
}

} // namespace
} // namespace quarn
