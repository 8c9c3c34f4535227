#include <QAction>
#include <QLabel>
#include <QSplitter>
#include <QStandardItemModel>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>

#include "Screenshots.h"
#include "ScriptedMessages.h"
#include "TempDir.h"
#include "app/CDaoViewDoc.h"
#include "reports/ResultReader.h"
#include "ui/CDaoListView.h"
#include "ui/CDaoTreeView.h"
#include "ui/CMainFrameSplitter.h"
#include "ui/CMyTextView.h"
#include "ui/HelpViewer.h"
#include "ui/QuarnApplication.h"
#include "ui/RecentFiles.h"
#include "ui/StatusLine.h"
#include "util/Calendar.h"

namespace quarn {
namespace {

namespace fs = std::filesystem;
using test::SaveScreenshot;

const fs::path kLog = fs::path(QUARN_TEST_DATA_DIR) / "logs" / "combined.log";

// The program started on a fresh data folder, its window shown offscreen.
struct Started {
    test::TempDir dir;
    test::ScriptedMessages messages;
    RecentFiles recent{QString::fromStdString((dir / "profile.ini").string())};
    std::unique_ptr<QuarnStartup> app;
    Started() {
        ::setenv("XDG_DATA_HOME", dir.path().c_str(), 1);
        StartupOptions o;
        o.installMessageSink = false;
        o.recentFiles = &recent;
        app = std::make_unique<QuarnStartup>(std::move(o));
        ::unsetenv("XDG_DATA_HOME");
    }
    CMainFrameSplitter& frame() const { return *app->frame(); }
    CDaoViewDoc& doc() const { return *app->document(); }
    QStandardItemModel& tree() const { return frame().Tree().Model(); }
    QStandardItem* Find(const QString& text) const {
        const QModelIndexList hits =
            tree().match(tree().index(0, 0), Qt::DisplayRole, text, 1, Qt::MatchExactly | Qt::MatchRecursive);
        return hits.isEmpty() ? nullptr : tree().itemFromIndex(hits.front());
    }
    void Select(const QString& text) const {
        QStandardItem* node = Find(text);
        ASSERT_NE(node, nullptr) << text.toStdString();
        frame().Tree().setCurrentIndex(node->index());
    }
};

TEST(MainWindow, ParseLogFillsTheTreeAndDailyTrafficShowsTheAnalysedPeriod) {
    Started s;
    ASSERT_TRUE(s.app->ok());
    s.frame().show();
    EXPECT_GE(s.frame().width(), 800);
    EXPECT_GE(s.frame().height(), 500);
    // The panes in their proportions: the tree 30 % of the width, the caption line at least
    // 18 pixels high.
    const QList<int> columns = s.frame().MainSplitter().sizes();
    ASSERT_EQ(columns.size(), 2);
    EXPECT_NEAR(columns[0] * 100.0 / (columns[0] + columns[1]), 30.0, 1.0);
    EXPECT_GE(s.frame().Caption().height(), 18);
    SaveScreenshot(s.frame(), "main-window-empty");

    ASSERT_EQ(s.app->OpenLogFiles({QString::fromStdString(kLog.string())}), 1);
    // The site's domain is known, so no dialog asks for it.
    std::ofstream(s.doc().GetDataFolder() / "default" / "RepInfo.inf") << "0\nwww.example.com\n\n\n";
    s.frame().CommandAction(ViewCommand::ParseLog)->trigger();
    ASSERT_TRUE(s.doc().logFiles.empty());

    QStandardItem* root = s.tree().item(0);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->text(), "Quarn Reports");
    ASSERT_NE(s.Find("Traffic"), nullptr);
    EXPECT_EQ(s.Find("Traffic")->parent(), root);
    ASSERT_NE(s.Find("Daily Traffic"), nullptr);
    EXPECT_EQ(s.Find("Daily Traffic")->parent(), s.Find("Traffic"));
    EXPECT_NE(s.Find("Search Engines and Keywords"), nullptr);

    s.frame().Tree().expandAll();
    s.Select("Daily Traffic");
    EXPECT_EQ(s.doc().currentReportId, 4);
    const auto span = ReadStoreDateRange(s.doc().resultStorePath);
    ASSERT_TRUE(span.ok());
    const std::string period = "from " + FormatRangeDate(span->first) + " to " + FormatRangeDate(span->last);
    EXPECT_NE(period.find("2011/10/"), std::string::npos) << period;
    EXPECT_EQ(s.frame().Caption().text().toStdString(), "  Daily Traffic " + period + " (spiders excluded)");
    EXPECT_EQ(s.frame().StatusText(), "F8 DISPLAY CHART   Right click on a line = Details");
    EXPECT_EQ(s.frame().List().ShownReport(), 4);
    SaveScreenshot(s.frame(), "main-window");
}

TEST(MainWindow, AProjectCreatedAndSelectedThroughTheProjectDialogRefillsTreeAndCaption) {
    Started s;
    ASSERT_TRUE(s.app->ok());
    s.frame().show();
    // The project dialogs as the dialogs layer brings them, scripted: a new project "shop",
    // then its selection, which reloads the project in mode 2.
    s.app->OfferCommand(ViewCommand::NewProject, [&](std::int32_t) {
        ASSERT_TRUE(s.doc().CreateProject(u"shop", 0, "shop.example", "The shop", "index.html"));
    });
    s.app->OfferCommand(ViewCommand::SelectProject, [&](std::int32_t) {
        s.doc().SetProjectName(u"shop");
        s.doc().UpdateCaption(u"shop", CDaoViewDoc::ProjectTypeText(0));
        s.frame().Tree().OnReloadProject(2);
    });
    QAction* create = s.frame().CommandAction(ViewCommand::NewProject);
    QAction* select = s.frame().CommandAction(ViewCommand::SelectProject);
    ASSERT_TRUE(create->isEnabled());
    create->trigger();
    select->trigger();
    EXPECT_EQ(s.doc().GetProjectName(), u"shop");
    EXPECT_TRUE(s.frame().windowTitle().contains("shop")) << s.frame().windowTitle().toStdString();
    EXPECT_EQ(s.tree().item(0)->text(), "Quarn Reports");
    ASSERT_NE(s.Find("Daily Traffic"), nullptr);
    EXPECT_EQ(s.doc().currentReportId, 0); // the refill selected the root
    s.frame().Tree().expandAll();
    s.Select("Daily Traffic");
    // The new project has analysed nothing yet: no period, and no rows of another project.
    EXPECT_EQ(s.frame().Caption().text(), "  Daily Traffic from - to - (spiders excluded)");
    EXPECT_EQ(s.frame().List().ShownReport(), -1);
    SaveScreenshot(s.frame(), "main-window-new-project");
}

TEST(MainWindow, EveryReportHelpTopicHasItsParagraphAndTheHelpCanBeSearched) {
    Started s;
    ASSERT_TRUE(s.app->ok());
    const QString reports = QString::fromUtf8(ReadHelpPage(s.app->helpFile(), "reports.html"));
    for (const char* key :
         {"T_F25", "T_F24", "T_F22", "T_F15", "T_F18", "T_F19", "T_F7",  "T_F3", "T_F16", "T_F50",
          "T_F8",  "T_F2",  "T_F27", "T_F6",  "T_F13", "T_F28", "T_F26", "T_F4", "T_F29", "T_F30"}) {
        const QString page = HelpPageOfContext(HelpContextOfKey(key));
        ASSERT_TRUE(page.startsWith("reports.html#")) << key;
        EXPECT_TRUE(reports.contains(QStringLiteral("<h2 id=\"%1\">").arg(page.section('#', 1)))) << key;
    }
    EXPECT_EQ(FindHelpPage(s.app->helpFile(), "country database"), "running.html");
    EXPECT_EQ(FindHelpPage(s.app->helpFile(), "Global Filter Mode"), "reports.html");
    EXPECT_TRUE(FindHelpPage(s.app->helpFile(), "no such words anywhere").isEmpty());
}

} // namespace
} // namespace quarn
