#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTimer>
#include <QToolBar>
#include <gtest/gtest.h>

#include "FrameFixture.h"
#include "ui/CDaoListView.h"
#include "ui/CDaoTreeView.h"
#include "ui/CMyTextView.h"
#include "ui/StatusLine.h"

namespace quarn {
namespace {

using test::FrameFixture;

struct CommandCase {
    const char* action;
    const char* call;
};

// Every view command of the menus and the tool bar, and the document operation it calls.
const CommandCase kCommandCases[] = {
    {"runParseLog", "RunLogAnalysis"},
    {"exportHtml", "OnExportHtml 0"},
    {"projectNew", "ShowNewProjectDlg 0"},
    {"projectSelect", "ShowSelectProjectDlg 0"},
    {"configCurrentReport", "OnCurrentReportConfig 0"},
    {"configActions", "OnGlobalActions 0"},
    {"configFilters", "OnGlobalFilters 0"},
    {"configParameters", "ShowGlobalConfigDlg 0"},
    {"configPageAliases", "OnPageAliasesDlg 0"},
    {"configRegroupCountries", "ShowRegroupCountriesDlg 0"},
    {"quickDateFilter", "OnQuickDateFilter 0"},
    {"importCountries", "ImportCountriesCsv 0"},
    {"importKeywordsPrice", "ShowImportKeywordsDlg 0"},
    {"importRegisteredUsers", "ShowImportAuthUsersDlg 0"},
    {"importZones", "ShowImportNewZonesDlg 0"},
    {"importUsersDetails", "ShowCustomUsersDlg 0"},
    {"importAnonymousProxies", "ImportAnonymousProxies 0"},
};

TEST(ViewCommands, EachActionCallsItsOneOperationAlsoWithTheCaptionFocused) {
    FrameFixture f;
    f.Show();
    f.frame->Caption().setFocus();
    for (const CommandCase& c : kCommandCases) {
        SCOPED_TRACE(c.action);
        f.commands.calls.clear();
        QAction* action = f.frame->NamedAction(QString::fromLatin1(c.action));
        ASSERT_NE(action, nullptr);
        EXPECT_TRUE(action->isEnabled());
        action->trigger();
        EXPECT_EQ(f.commands.calls, std::vector<std::string>{c.call});
    }
    // The messages that have no menu item: the reload of the project selection and the
    // actions preset of the per-report configuration; Cut carries none.
    f.commands.calls.clear();
    f.frame->Tree().OnReloadProject(2);
    f.frame->Tree().OnGlobalActions(7);
    f.frame->Dispatch(ViewCommand::Cut);
    EXPECT_EQ(f.commands.calls, (std::vector<std::string>{"ReloadProject 2", "OnGlobalActions 7"}));
}

TEST(ViewCommands, ShortcutsReachTheirCommandsWhicheverPaneHasTheFocus) {
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        std::vector<std::string> calls;
    } cases[] = {
        {Qt::Key_E, Qt::ControlModifier, {"OnExportHtml 0"}},
        {Qt::Key_N, Qt::ControlModifier, {"ShowNewProjectDlg 0"}},
        // No paste, cut, undo or save exists: these do nothing.
        {Qt::Key_V, Qt::ControlModifier, {}},
        {Qt::Key_X, Qt::ControlModifier, {}},
        {Qt::Key_Z, Qt::ControlModifier, {}},
        {Qt::Key_S, Qt::ControlModifier, {}},
    };
    FrameFixture f;
    f.Show();
    for (QWidget* pane :
         {static_cast<QWidget*>(&f.frame->Caption()), static_cast<QWidget*>(&f.frame->Tree())}) {
        pane->setFocus();
        for (const Case& c : cases) {
            SCOPED_TRACE(QKeySequence(c.key | c.modifiers).toString().toStdString());
            f.commands.calls.clear();
            QTest::keyClick(pane, c.key, c.modifiers);
            EXPECT_EQ(f.commands.calls, c.calls);
        }
    }
}

TEST(ViewCommands, CtrlCCopiesTheSelectedRowsAndCtrlASelectsThemAll) {
    FrameFixture f;
    QStandardItemModel rows(3, 2);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 2; ++c)
            rows.setItem(r, c, new QStandardItem(QStringLiteral("r%1c%2").arg(r).arg(c)));
    f.frame->List().setModel(&rows);
    f.Show();
    f.frame->List().setFocus();
    f.frame->List().selectRow(2);
    QTest::keyClick(&f.frame->List(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "r2c0\tr2c1\r\n");
    QTest::keyClick(&f.frame->Tree(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(&f.frame->Tree(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "r0c0\tr0c1\r\nr1c0\tr1c1\r\nr2c0\tr2c1\r\n");
}

TEST(ViewCommands, TheShortcutTable) {
    struct Case {
        const char* action;
        QKeySequence keys;
    } cases[] = {
        {"fileOpen", QKeySequence(QStringLiteral("Ctrl+O"))},
        {"editCopy", QKeySequence(QStringLiteral("Ctrl+C"))},
        {"editSelectAll", QKeySequence(QStringLiteral("Ctrl+A"))},
        {"exportHtml", QKeySequence(QStringLiteral("Ctrl+E"))},
        {"projectNew", QKeySequence(QStringLiteral("Ctrl+N"))},
        {"fileExit", QKeySequence(QStringLiteral("Ctrl+Q"))},
        {"helpReport", QKeySequence(QStringLiteral("F1"))},
        {"configCurrentReport", QKeySequence()},
    };
    FrameFixture f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        ASSERT_NE(f.frame->NamedAction(QString::fromLatin1(c.action)), nullptr);
        EXPECT_EQ(f.frame->NamedAction(QString::fromLatin1(c.action))->shortcut(), c.keys);
    }
}

TEST(ViewCommands, ACommandNotOfferedIsDisabledUntilOffered) {
    FrameFixture f;
    f.commands.withheld = {ViewCommand::GlobalFilters};
    f.frame->UpdateCommandStates();
    QAction* filters = f.frame->CommandAction(ViewCommand::GlobalFilters);
    EXPECT_FALSE(filters->isEnabled());
    f.frame->Dispatch(ViewCommand::GlobalFilters);
    EXPECT_TRUE(f.commands.calls.empty());
    f.commands.withheld.clear();
    f.frame->UpdateCommandStates();
    EXPECT_TRUE(filters->isEnabled());
}

TEST(ViewCommands, TheDocumentOffersACommandOnceALaterLayerBringsItsDialog) {
    test::TempDir dir;
    CDaoViewDoc doc(dir.path());
    MainFrameUi ui;
    doc.run.ui = &ui;
    DocumentCommandAdapter commands(doc);
    EXPECT_TRUE(commands.Offers(ViewCommand::ParseLog));
    EXPECT_FALSE(commands.Offers(ViewCommand::ExportHtml));
    int preset = -1;
    ui.Offer(ViewCommand::GlobalActions, [&](std::int32_t p) { preset = p; });
    EXPECT_TRUE(commands.Offers(ViewCommand::GlobalActions));
    EXPECT_TRUE(DispatchViewCommand(commands, ViewCommand::GlobalActions, 5));
    EXPECT_EQ(preset, 5);
    EXPECT_FALSE(DispatchViewCommand(commands, ViewCommand::ExportHtml));
    doc.run.ui = nullptr;
}

TEST(ViewCommands, TheToolBarHoldsTheTenButtonsInOrder) {
    FrameFixture f;
    auto* bar = f.frame->findChild<QToolBar*>(QStringLiteral("toolBar"));
    ASSERT_NE(bar, nullptr);
    QStringList names;
    for (QAction* a : bar->actions())
        if (!a->isSeparator()) {
            names << a->objectName();
            EXPECT_FALSE(a->icon().isNull()) << a->objectName().toStdString();
        }
    EXPECT_EQ(names, (QStringList{"fileOpen", "runParseLog", "exportHtml", "projectSelect",
                                  "configCurrentReport", "configActions", "configFilters", "configParameters",
                                  "quickDateFilter", "helpAbout"}));
    QStringList menus;
    for (QAction* a : f.frame->menuBar()->actions())
        menus << a->text();
    EXPECT_EQ(menus,
              (QStringList{"&Log File", "Run", "Export", "Import", "&Project", "&Configuration", "&Help"}));
}

TEST(OptionsSheet, OkStoresTheValuesAndAChangedSystemObjectsSwitchRefreshesTheViews) {
    FrameFixture f;
    f.Show();
    f.doc.project.reportDefinitions[90].name = "Traffic";
    bool seen = false;
    // The sheet is modal: it is answered once it shows.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        seen = true;
        EXPECT_EQ(dialog->windowTitle(), "DaoView - Options");
        test::SaveScreenshot(*dialog, "options-dialog");
        for (QCheckBox* box : dialog->findChildren<QCheckBox*>())
            if (box->text() == "Show &System Objects" || box->text() == "&Warnings Displayed") box->toggle();
        dialog->findChild<QSpinBox*>()->setValue(250);
        dialog->accept();
    });
    f.frame->NamedAction("configOptions")->trigger();
    ASSERT_TRUE(seen);
    EXPECT_EQ(f.options.m_showSystemObjects, 1);
    EXPECT_EQ(f.options.m_showWarnings, 0);
    EXPECT_EQ(f.options.m_openOdbc, 0);
    EXPECT_EQ(f.options.m_maxRecords, 250);
    // The views were refreshed: the tree now holds the new category.
    ASSERT_EQ(f.frame->Tree().Model().rowCount(), 1);
    EXPECT_EQ(f.frame->Tree().Model().item(0)->child(0)->text(), "Traffic");
}

TEST(CaptionLine, ShowsTheDocumentsCaptionAndTakesNoTyping) {
    FrameFixture f;
    f.Show();
    f.doc.reportCaption.SetCaption("  Daily Traffic from 2011/3/7 to 2011/3/30");
    EXPECT_EQ(f.frame->Caption().text(), "  Daily Traffic from 2011/3/7 to 2011/3/30");
    f.frame->Caption().setFocus();
    QTest::keyClicks(&f.frame->Caption(), "typed");
    EXPECT_EQ(f.frame->Caption().text(), "  Daily Traffic from 2011/3/7 to 2011/3/30");
    f.doc.reportCaption.SetCaption("");
    EXPECT_TRUE(f.frame->Caption().text().isEmpty());
}

TEST(StatusLine, TextIsCutAt255AndMarkedWhileTheGlobalFilterIsOn) {
    const std::u16string longText(300, u'x');
    struct Case {
        std::u16string text;
        bool filter;
        QString shown;
    } cases[] = {
        {u"F8 DISPLAY CHART", false, "F8 DISPLAY CHART"},
        {u"F8 DISPLAY CHART", true, "F8 DISPLAY CHART   *** Global Filter Mode is On ***"},
        {u"", true, "   *** Global Filter Mode is On ***"},
        {longText, false, QString(255, 'x')},
        {longText, true, QString(255, 'x') + "   *** Global Filter Mode is On ***"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown.toStdString());
        EXPECT_EQ(StatusLineText(c.text, c.filter), c.shown);
    }
    FrameFixture f;
    f.doc.run.filters.globalFiltersPresent = true;
    f.frame->SetStatusText(u"Working");
    EXPECT_EQ(f.frame->StatusText(), "Working   *** Global Filter Mode is On ***");
}

TEST(StatusLine, AMenuPromptShowsWhileBrowsedThenTheLastTextReturns) {
    FrameFixture f;
    f.Show();
    f.frame->SetStatusText(u"F8 DISPLAY CHART");
    QStatusBar* bar = f.frame->statusBar();
    QStatusTipEvent prompt(f.frame->CommandAction(ViewCommand::ParseLog)->statusTip());
    QApplication::sendEvent(f.frame.get(), &prompt);
    EXPECT_EQ(bar->currentMessage(), "Start to Analyze");
    EXPECT_FALSE(f.frame->KeyHelpLabel().isVisible());
    QStatusTipEvent closed{QString()};
    QApplication::sendEvent(f.frame.get(), &closed);
    EXPECT_TRUE(bar->currentMessage().isEmpty());
    EXPECT_TRUE(f.frame->KeyHelpLabel().isVisible());
    EXPECT_EQ(f.frame->StatusText(), "F8 DISPLAY CHART");
    const QFont font = f.frame->KeyHelpLabel().font();
    EXPECT_EQ(font.family(), "Arial");
    EXPECT_EQ(font.pixelSize(), 14);
    EXPECT_TRUE(font.bold());
    EXPECT_EQ(f.frame->KeyHelpLabel().palette().color(QPalette::WindowText), QColor(255, 0, 0));
}

TEST(Help, ReportKeysOpenTheirParagraphOtherwiseTheStartPage) {
    struct Case {
        const char* key;
        int context;
        const char* page;
    } cases[] = {
        {"T_F50", 131280, "reports.html#t-f50"},
        {"T_F25", 131501, "reports.html#t-f25"},
        {"T_F30", 131519, "reports.html#t-f30"},
        {"NULL", 0, "index.html"},
        {"", 0, "index.html"},
        {"T_F99", 0, "index.html"},
    };
    FrameFixture f;
    GlobalReportsDefinition d;
    d.ID = 4;
    f.doc.project.reportDefinitions[4] = d;
    f.doc.currentReportId = 4;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(HelpContextOfKey(c.key), c.context);
        f.doc.project.reportDefinitions[4].text_col20 = c.key;
        f.helpPages.clear();
        f.frame->NamedAction("helpReport")->trigger();
        EXPECT_EQ(f.helpPages, std::vector<QString>{QString::fromLatin1(c.page)});
    }
    f.doc.currentReportId = 77; // no definition: the start page
    f.helpPages.clear();
    f.frame->NamedAction("helpReport")->trigger();
    f.frame->NamedAction("helpGeneral")->trigger();
    EXPECT_EQ(f.helpPages, (std::vector<QString>{"index.html", "index.html"}));
}

} // namespace
} // namespace quarn
