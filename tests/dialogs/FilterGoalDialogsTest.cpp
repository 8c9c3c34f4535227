// The filter, goal and internal-search dialogs on a real document over a temporary data folder,
// driven through their controls.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTimer>

#include "HeadlessMainWindow.h"
#include "ProjectDatabaseFixture.h"
#include "ReadOnlyDatabase.h"
#include "Screenshots.h"
#include "ScriptedMessages.h"
#include "TempDir.h"
#include "app/CDaoViewDoc.h"
#include "dialogs/CGlobalActionsDlg.h"
#include "dialogs/CInternalSEngine.h"
#include "dialogs/FilterGoalCommands.h"
#include "dialogs/GlobalFiltersDlg.h"
#include "dialogs/ScopeActionDlg.h"
#include "goals/GoalPersistence.h"
#include "platform/SettingsDatabase.h"
#include "ui/CDaoListView.h"
#include "ui/CMainFrameSplitter.h"
#include "ui/QuarnApplication.h"
#include "ui/RecentFiles.h"

namespace fs = std::filesystem;

namespace quarn {
namespace {

using test::SaveScreenshot;
using test::ScreenshotFolder;
using test::ScriptedMessages;
using test::TempDir;

int RowOfType(int type) {
    const auto& types = GlobalFilterTypes();
    for (size_t i = 0; i < types.size(); ++i)
        if (types[i].type == type) return static_cast<int>(i);
    return -1;
}

class FilterGoalDialogs : public ::testing::Test {
  protected:
    void SetUp() override {
        doc = std::make_unique<CDaoViewDoc>(data.path());
        ASSERT_TRUE(doc->OnNewDocument());
        messages.Clear();
    }
    // Every row of a select on the project database, each column as UTF-8 text.
    std::vector<std::vector<std::string>> Rows(const std::string& sql) {
        return test::StoredRows(doc->projectDatabasePath, sql);
    }
    void StoreFilters(int count) {
        GlobalFilterList list;
        for (int i = 0; i < count; ++i) {
            GlobalFilter f;
            f.type = 12;
            f.target_str1 = "browser" + std::to_string(i);
            list.push_back(f);
        }
        ASSERT_EQ(doc->SaveGlobalFilter(list, "default", 0, false), 1);
    }
    // The editor chooses "Returning visitors" and presses OK.
    static void AddReturningVisitors(GlobalFilterStringRangeDlg& editor) {
        editor.OnTypeChanged(RowOfType(13));
        editor.OnOK();
    }
    void MarkReferrer(const std::string& referrer) {
        DatabaseSlot slot = std::make_unique<SettingsDatabase>();
        GoalProject gp{&slot, doc->projectDatabasePath,     &doc->project.reportDefinitions,
                       false, &doc->Config().searchEngines, nullptr};
        SaveCostReferers(gp, doc->run.goals, {referrer}, {});
    }
    TempDir data;
    ScriptedMessages messages;
    std::unique_ptr<CDaoViewDoc> doc;
};

TEST_F(FilterGoalDialogs, TheLimitIsTestedAfterTheEditor) {
    StoreFilters(24);
    GlobalFiltersDlg dlg(*doc);
    EXPECT_EQ(dlg.shownCount(), 24);
    int editorRuns = 0;
    dlg.runEditor = [&](GlobalFilterStringRangeDlg& editor) {
        ++editorRuns;
        AddReturningVisitors(editor);
    };
    dlg.OnAdd();
    EXPECT_EQ(dlg.shownCount(), 25);
    EXPECT_TRUE(dlg.added());
    ASSERT_EQ(dlg.list()->rowCount(), 25);
    EXPECT_EQ(dlg.list()->item(24, 1)->text(), "Returning visitors");
    dlg.OnAdd();
    EXPECT_EQ(editorRuns, 2); // shown, then refused
    EXPECT_TRUE(messages.Saw("You cannot add more than 25 filters"));
    EXPECT_EQ(dlg.shownCount(), 25);
    EXPECT_EQ(dlg.filters().size(), 25u);
    SaveScreenshot(dlg, "global-filters");
}

TEST_F(FilterGoalDialogs, CancelledEditorSetsOnlyTheChangedFlag) {
    GlobalFiltersDlg dlg(*doc);
    dlg.runEditor = [&](GlobalFilterStringRangeDlg& editor) {
        editor.OnTypeChanged(RowOfType(10));
        editor.edit1()->setText("/dir/");
        SaveScreenshot(editor, "filter");
        editor.reject();
    };
    dlg.OnAdd();
    EXPECT_TRUE(dlg.changed());
    EXPECT_FALSE(dlg.added());
    EXPECT_EQ(dlg.shownCount(), 0);
    EXPECT_EQ(dlg.list()->rowCount(), 0);
}

TEST_F(FilterGoalDialogs, EditorShowsTheInputsOfTheType) {
    FilterEditorContext context;
    context.zoneNames = {"FRANCE", "GERMANY"};
    context.cityDatabaseOpen = true;
    GlobalFilterStringRangeDlg editor(context);
    editor.show();
    editor.OnTypeChanged(RowOfType(2));
    EXPECT_TRUE(editor.edit1()->isVisible());
    EXPECT_TRUE(editor.edit2()->isVisible());
    EXPECT_FALSE(editor.list1()->isVisible());
    EXPECT_EQ(editor.label1()->text(), "From (Starting IP like 192.11.134.* ):");
    editor.OnTypeChanged(RowOfType(3));
    EXPECT_TRUE(editor.regionMode());
    EXPECT_TRUE(editor.list1()->isVisible());
    editor.OnCountryChanged(0);
    EXPECT_TRUE(editor.list2()->isVisible());
    EXPECT_EQ(editor.label2()->text(), "Choose the state/province:");
    EXPECT_EQ(editor.list2()->currentText(), "All");
    editor.OnCountryChanged(1); // GERMANY: offered regions too
    EXPECT_TRUE(editor.list2()->isVisible());
    editor.OnTypeChanged(RowOfType(13));
    EXPECT_FALSE(editor.regionMode());
    EXPECT_FALSE(editor.list1()->isVisible());
    // The mode buttons exclude each other.
    editor.exclude()->click();
    EXPECT_FALSE(editor.includeOnly()->isChecked());
    editor.includeOnly()->click();
    EXPECT_FALSE(editor.exclude()->isChecked());
    // A refused value keeps the editor open with its message.
    editor.OnTypeChanged(RowOfType(6));
    editor.edit1()->setText(".pdf;.doc");
    editor.OnOK();
    EXPECT_FALSE(editor.accepted());
    EXPECT_TRUE(messages.Saw("Only one extension is allowed"));
    EXPECT_TRUE(editor.edit1()->text().isEmpty());
    editor.edit1()->setText(QString::fromUtf16(u"/\u4e2d"));
    editor.OnTypeChanged(RowOfType(29));
    editor.OnOK();
    EXPECT_TRUE(
        messages.Saw("Sorry, you can only type western characters in the input field for the moment"));
    EXPECT_FALSE(editor.accepted());
}

TEST_F(FilterGoalDialogs, DeletesTheSelectedRowsAndCancelWarns) {
    StoreFilters(4);
    GlobalFiltersDlg dlg(*doc);
    dlg.OnDelete();
    EXPECT_TRUE(messages.Saw("You must select the filter(s) to delete from the list"));
    // Selected in the order 2, 0.
    for (int row : {2, 0})
        dlg.list()->selectionModel()->select(dlg.list()->model()->index(row, 0),
                                             QItemSelectionModel::Select | QItemSelectionModel::Rows);
    dlg.OnDelete();
    EXPECT_EQ(dlg.shownCount(), 2);
    ASSERT_EQ(dlg.filters().size(), 2u);
    EXPECT_EQ(dlg.filters()[0].target_str1, "browser1");
    EXPECT_EQ(dlg.filters()[1].target_str1, "browser3");
    EXPECT_EQ(dlg.list()->item(1, 2)->text(), "browser3");
    messages.Clear();
    dlg.reject();
    EXPECT_TRUE(
        messages.Saw("It seems that you have removed one or several filter without saving your work"));
    EXPECT_EQ(Rows("SELECT * FROM [GlobalFilters]").size(), 4u); // Cancel wrote nothing
}

TEST_F(FilterGoalDialogs, ARefusedSaveKeepsTheDialogOpenWithItsEdits) {
    StoreFilters(2);
    GlobalFiltersDlg dlg(*doc);
    dlg.runEditor = AddReturningVisitors;
    dlg.OnAdd();
    test::SetWriteVersion(doc->projectDatabasePath, 3);
    dlg.OnSave();
    EXPECT_TRUE(messages.Saw("The filters cannot be saved"));
    EXPECT_FALSE(messages.Saw("A new filter has been defined."));
    EXPECT_NE(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.filters().size(), 3u);
    test::SetWriteVersion(doc->projectDatabasePath, 1);
    EXPECT_EQ(Rows("SELECT * FROM [GlobalFilters]").size(), 2u);
    dlg.OnSave(); // writable again: the same edits are saved
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(Rows("SELECT * FROM [GlobalFilters]").size(), 3u);

    // Goals saved into a read-only database are not taken for saved.
    CGlobalActionsDlg goals(*doc);
    goals.runDialog = [&](CGlobalActionsDlg& d) {
        d.OnTypeChanged(d.typeList()->findData(kActionAcceptCookies));
        d.shortDescription()->setText("Cookies");
        d.OnAdd();
        test::SetWriteVersion(doc->projectDatabasePath, 3);
        d.OnSave();
    };
    doc->OnGlobalActions(goals, 0);
    test::SetWriteVersion(doc->projectDatabasePath, 1);
    EXPECT_TRUE(messages.Saw("The actions cannot be saved"));
    EXPECT_TRUE(doc->run.goals.goals.empty());
    EXPECT_TRUE(Rows("SELECT * FROM [Actions]").empty());
}

TEST_F(FilterGoalDialogs, InternalSearchEngineSavesAndCancelWritesNothing) {
    RunInternalSearchEngine(*doc, nullptr, [](CInternalSEngine& dlg) {
        dlg.location()->setText("/find.php");
        dlg.textBefore()->setText("q=");
        dlg.secondVariable()->setText("t=");
        dlg.separator()->setText("+");
        dlg.link()->setCurrentIndex(1); // "AND"
        SaveScreenshot(dlg, "internal-search-engine");
        dlg.OnSave();
    });
    const auto saved = Rows("SELECT location, cond, cond2, sep, link FROM [InternSEngine]");
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0], (std::vector<std::string>{"/find.php", "q=", "t=", "+", "1"}));

    // Cancel after editing, and a character Windows-1252 cannot hold, write nothing.
    RunInternalSearchEngine(*doc, nullptr, [](CInternalSEngine& dlg) {
        EXPECT_EQ(dlg.location()->text(), "/find.php");
        EXPECT_EQ(dlg.link()->currentIndex(), 1);
        dlg.location()->setText("/changed.php");
        dlg.reject();
    });
    RunInternalSearchEngine(*doc, nullptr, [](CInternalSEngine& dlg) {
        dlg.location()->setText(QString::fromUtf16(u"/\u4e2d.php"));
        dlg.OnSave();
        EXPECT_FALSE(dlg.saved());
        dlg.reject();
    });
    EXPECT_TRUE(
        messages.Saw("Sorry, you can only type western characters in the input field for the moment"));
    EXPECT_EQ(Rows("SELECT location, cond, cond2, sep, link FROM [InternSEngine]"), saved);
    // Each field holds its column's width.
    CInternalSEngine dlg;
    EXPECT_EQ(dlg.location()->maxLength(), 250);
    EXPECT_EQ(dlg.textBefore()->maxLength(), 20);
    EXPECT_EQ(dlg.secondVariable()->maxLength(), 20);
    EXPECT_EQ(dlg.separator()->maxLength(), 3);
}

TEST_F(FilterGoalDialogs, ScopeCancelKeepsTheReferrerCostsAndPerReferrerNeedsReport21) {
    ScopeValues given;
    given.targetReport = 21;
    given.costBasis = 1;
    given.costValueType = kCostPerReferrer;
    given.referrerCosts = {{"www.bing.com", 10}};
    {
        ScopeActionDlg dlg(given, {"www.bing.com", "www.google.com"});
        EXPECT_EQ(dlg.referrerList()->item(0, 1)->text(), "0.10");
        dlg.referrerCombo()->setCurrentIndex(1);
        dlg.referrerCost()->setText("12.349");
        dlg.OnAdd();
        EXPECT_EQ(dlg.workingCosts().at("www.google.com"), 1235);
        EXPECT_EQ(dlg.referrerList()->item(1, 1)->text(), "12.35");
        EXPECT_EQ(dlg.referrerCost()->text(), "0.00");
        EXPECT_EQ(dlg.referrerCombo()->currentIndex(), -1);
        // Added twice it is listed twice and keeps its first cost.
        dlg.referrerCombo()->setCurrentIndex(1);
        dlg.referrerCost()->setText("1");
        dlg.OnAdd();
        EXPECT_EQ(dlg.workingCosts().at("www.google.com"), 1235);
        EXPECT_EQ(dlg.referrerList()->item(2, 1)->text(), "12.35");
        dlg.referrerCombo()->setCurrentIndex(1);
        dlg.referrerCost()->setText("1x");
        dlg.OnAdd();
        EXPECT_TRUE(messages.Saw("The cost should be an integer or a decimal only"));
        EXPECT_EQ(dlg.referrerList()->rowCount(), 3);
        dlg.referrerCombo()->setCurrentIndex(-1);
        dlg.OnAdd(); // no referrer chosen: nothing
        EXPECT_EQ(dlg.referrerList()->rowCount(), 3);
        dlg.referrerList()->selectRow(0);
        dlg.OnDelete();
        EXPECT_FALSE(dlg.workingCosts().contains("www.bing.com"));
        SaveScreenshot(dlg, "scope-actions");
        dlg.reject();
        EXPECT_EQ(dlg.values().referrerCosts, given.referrerCosts);
        EXPECT_FALSE(dlg.changed());
    }
    ScopeValues other;
    other.targetReport = 5;
    ScopeActionDlg dlg(other, {});
    EXPECT_FALSE(dlg.costType()->isEnabled());
    dlg.OnCostBasisChanged(1);
    EXPECT_EQ(dlg.costType()->currentIndex(), kCostVariable); // "fix amount" turns to the variable type
    EXPECT_FALSE(dlg.costValue()->isEnabled());
    dlg.OnValueTypeChanged(kCostPerReferrer);
    EXPECT_TRUE(
        messages.Saw("This type of cost can only be used in the report dealing with external referrers"));
    EXPECT_EQ(dlg.costType()->currentIndex(), kCostVariable);
    EXPECT_FALSE(dlg.addButton()->isEnabled());
    // The value rule while typing.
    dlg.OnValueTypeChanged(kCostUrlSegment);
    dlg.costValue()->setText("cost=");
    emit dlg.costValue()->textEdited(dlg.costValue()->text());
    EXPECT_TRUE(messages.Saw("No equal sign is allowed, you must enter the variable's name only"));
    // OK with an end before the start stays open.
    dlg.firstDate()->setText("2024/03/02");
    dlg.lastDate()->setText("2024/03/01");
    dlg.costValue()->setText("cost");
    dlg.OnOK();
    EXPECT_TRUE(messages.Saw("first date must be smaller or equal than second date"));
    EXPECT_NE(dlg.result(), QDialog::Accepted);
}

TEST_F(FilterGoalDialogs, ACombinedGoalJoinsTwoGoals) {
    CGlobalActionsDlg dlg(*doc);
    dlg.runDialog = [&](CGlobalActionsDlg& d) {
        for (const char* page : {"/a.html", "/b.html"}) {
            d.OnTypeChanged(d.typeList()->findData(kActionVisitPage));
            d.targetEdit()->setText(page);
            d.shortDescription()->setText(QString("Page ") + page);
            d.OnAdd();
        }
        d.OnTypeChanged(d.typeList()->findData(kActionCombineActions));
        ASSERT_EQ(d.members()->count(), 2);
        d.OnAdd();
        EXPECT_TRUE(messages.Saw("You must choose the actions that the combined action joins"));
        for (int i = 0; i < 2; ++i)
            d.members()->item(i)->setCheckState(Qt::Checked);
        d.operatorList()->setCurrentIndex(d.operatorList()->findText("AND"));
        d.shortDescription()->setText("Both pages");
        d.OnAdd();
        EXPECT_EQ(d.list()->rowCount(), 3);
        EXPECT_EQ(d.list()->item(2, 2)->text(), "AND 1,2");
        SaveScreenshot(d, "conversion-goals");
        d.OnSave();
    };
    doc->OnGlobalActions(dlg, 0);
    const auto rows =
        Rows("SELECT id, type, target_text, operand, shortDescription FROM [Actions] ORDER BY id");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[2], (std::vector<std::string>{"3", "50", "1,2", "AND", "Both pages"}));
    EXPECT_EQ(rows[0][2], "/a.html");

    // Exit undoes what the dialog did; the preset selects the goal with that id.
    CGlobalActionsDlg again(*doc);
    again.runDialog = [&](CGlobalActionsDlg& d) {
        ASSERT_EQ(d.list()->selectionModel()->selectedRows().size(), 1);
        EXPECT_EQ(d.list()->selectionModel()->selectedRows().front().row(), 1);
        EXPECT_EQ(d.targetEdit()->text(), "/b.html");
        d.OnDelete();
        d.OnExit();
    };
    doc->OnGlobalActions(again, 2);
    EXPECT_EQ(Rows("SELECT id FROM [Actions]").size(), 3u);
    EXPECT_EQ(doc->run.goals.goals.size(), 3u);

    // A scope without a first-visit period returns to the default scope and keeps its money.
    CGlobalActionsDlg money(*doc);
    money.runScope = [](ScopeActionDlg& s) {
        s.OnCostBasisChanged(1);
        s.revenueValue()->setText("5");
        s.OnOK();
    };
    money.scopeList()->setCurrentIndex(1);
    money.OnScopeChanged(1);
    EXPECT_EQ(money.scopeList()->currentIndex(), 0);
    EXPECT_FALSE(money.scopeButton()->isEnabled());
    EXPECT_EQ(money.scopeValues().firstVisitStart, -1);
    EXPECT_EQ(money.scopeValues().costBasis, 1);
    EXPECT_DOUBLE_EQ(money.scopeValues().revenueValue, 5.0);
}

TEST_F(FilterGoalDialogs, RoundTripThroughTheProject) {
    // Filters: an excluded address range and included hours, linked by OR, first sessions only.
    GlobalFiltersDlg filters(*doc);
    filters.runDialog = [&](GlobalFiltersDlg& d) {
        int step = 0;
        d.runEditor = [&](GlobalFilterStringRangeDlg& editor) {
            if (step++ == 0) {
                editor.exclude()->click();
                editor.typeList()->setCurrentIndex(RowOfType(2));
                editor.OnTypeChanged(RowOfType(2));
                editor.edit1()->setText("10.0.0.*");
            } else {
                editor.OnTypeChanged(RowOfType(11));
                editor.list1()->setCurrentIndex(8);
                editor.list2()->setCurrentIndex(17);
            }
            editor.OnOK();
        };
        d.OnAdd();
        d.OnAdd();
        ASSERT_EQ(d.list()->rowCount(), 2);
        EXPECT_EQ(d.list()->item(0, 0)->text(), "Exclude");
        EXPECT_EQ(d.list()->item(0, 1)->text(), "Visitors from specific IP Addresses");
        EXPECT_EQ(d.list()->item(1, 1)->text(), "Hours of Day");
        EXPECT_EQ(d.list()->item(1, 2)->text(), "From 08:00 AM to 17:00 PM");
        d.andOr()->setCurrentIndex(d.andOr()->findText("OR"));
        d.scopeList()->setCurrentIndex(
            d.scopeList()->findText("Keep users who respect the condition(s) at their first session"));
        d.OnSave();
    };
    doc->OnGlobalFilters(filters);
    EXPECT_TRUE(messages.Saw("A new filter has been defined."));

    // The internal search engine.
    RunInternalSearchEngine(*doc, nullptr, [](CInternalSEngine& d) {
        d.location()->setText("/search/search.php");
        d.textBefore()->setText("q=");
        d.separator()->setText("+");
        d.link()->setCurrentIndex(d.link()->findText("AND"));
        d.OnSave();
    });

    // A goal on report 21 with its scope, cost per referrer and revenue.
    MarkReferrer("www.google.com");
    CGlobalActionsDlg goals(*doc);
    goals.runDialog = [&](CGlobalActionsDlg& d) {
        d.OnTypeChanged(d.typeList()->findData(kActionVisitPage));
        d.targetEdit()->setText("/checkout/thanks");
        d.shortDescription()->setText("Buyer's page");
        const int report = d.targetReport()->findData(21);
        ASSERT_GE(report, 0);
        d.targetReport()->setCurrentIndex(report);
        d.runScope = [](ScopeActionDlg& s) {
            s.firstDate()->setText("2024/03/01");
            s.lastDate()->setText("2024/03/31");
            s.matchCount()->setText("2");
            s.delay()->setText("7");
            s.OnCostBasisChanged(s.costBasis()->findText("per click"));
            s.OnValueTypeChanged(s.costType()->findText("Fix amount per referrer"));
            ASSERT_TRUE(s.addButton()->isEnabled());
            s.referrerCombo()->setCurrentIndex(s.referrerCombo()->findText("www.google.com"));
            s.referrerCost()->setText("0.29");
            s.OnAdd();
            s.revenueValue()->setText("12.50");
            s.OnOK();
            EXPECT_EQ(s.result(), QDialog::Accepted);
        };
        d.scopeList()->setCurrentIndex(1);
        d.OnScopeChanged(1);
        EXPECT_TRUE(d.scopeButton()->isEnabled());
        d.OnAdd();
        d.OnSave();
    };
    doc->OnGlobalActions(goals, 0);

    // Read back by a document that opens the project afresh.
    CDaoViewDoc reloaded(data.path());
    ASSERT_TRUE(reloaded.OnNewDocument());
    const GlobalFilterList& f = reloaded.run.filters.globalFilters;
    ASSERT_EQ(f.size(), 2u);
    EXPECT_TRUE(f[0].status);
    EXPECT_EQ(f[0].type, 2);
    EXPECT_EQ(f[0].target_str1, "10.0.0.*");
    EXPECT_EQ(f[0].target_long1, 167772160);
    EXPECT_EQ(f[0].target_long2, 167772415);
    EXPECT_FALSE(f[1].status);
    EXPECT_EQ(f[1].type, 11);
    EXPECT_EQ(f[1].target_long1, 8);
    EXPECT_EQ(f[1].target_long2, 17);
    EXPECT_TRUE(reloaded.project.general.filterOr);
    EXPECT_EQ(reloaded.project.general.filterScope, 1);
    const InternalSearchEngine& engine = reloaded.project.internalSearchEngine;
    EXPECT_EQ(engine.location, "/search/search.php");
    EXPECT_EQ(engine.cond, "q=");
    EXPECT_EQ(engine.sep, "+");
    EXPECT_EQ(engine.link, 1);
    ASSERT_EQ(reloaded.run.goals.goals.size(), 1u);
    const ActionDef& g = reloaded.run.goals.goals[0];
    EXPECT_EQ(g.evaluator->Type(), kActionVisitPage);
    EXPECT_EQ(g.target_text, "/checkout/thanks");
    EXPECT_EQ(g.shortDescription, "Buyer's page");
    EXPECT_EQ(g.date2 - g.date1, 2592000);
    EXPECT_EQ(g.nb_times, 2);
    EXPECT_EQ(g.delay, 7);
    EXPECT_EQ(g.typicalReport, 21);
    EXPECT_EQ(g.cost_type1, 1);
    EXPECT_EQ(g.cost_type2, 2);
    EXPECT_DOUBLE_EQ(g.value_revenue, 12.5);
    EXPECT_EQ(g.referrerCosts, (std::map<std::string, std::int32_t>{{"www.google.com", 29}}));
    EXPECT_TRUE(reloaded.run.goals.markedReferrers.contains("www.google.com"));

    // The stored rows themselves.
    EXPECT_EQ(
        Rows("SELECT status, type, target_str1, target_long1, target_long2 FROM [GlobalFilters] WHERE name = "
             "'default' AND type = 2"),
        (std::vector<std::vector<std::string>>{{"1", "2", "10.0.0.*", "167772160", "167772415"}}));
    EXPECT_EQ(Rows("SELECT status, type, target_long1, target_long2 FROM [GlobalFilters] WHERE type = 11"),
              (std::vector<std::vector<std::string>>{{"0", "11", "8", "17"}}));
    EXPECT_EQ(Rows("SELECT filter_or, filter_scope FROM [General]"),
              (std::vector<std::vector<std::string>>{{"1", "1"}}));
    EXPECT_EQ(Rows("SELECT link FROM [InternSEngine]"), (std::vector<std::vector<std::string>>{{"1"}}));
    EXPECT_EQ(
        Rows("SELECT type, shortDescription, date2 - date1, nb_times, delay, typicalReport, cost_type1, "
             "cost_type2, value_revenue = 12.5 FROM [Actions]"),
        (std::vector<std::vector<std::string>>{
            {"1", "Buyer's page", "2592000", "2", "7", "21", "1", "2", "1"}}));
    EXPECT_EQ(Rows("SELECT cost FROM [COST_REFERERS] WHERE action_id = " + std::to_string(g.id)),
              (std::vector<std::vector<std::string>>{{"29"}}));

    const std::string shots = ScreenshotFolder();
    if (!shots.empty())
        fs::copy_file(doc->projectDatabasePath, fs::path(shots) / "ReportsDef.mdb",
                      fs::copy_options::overwrite_existing);
}

TEST(FilterGoalCommands, TheMainWindowOffersTheFiltersGoalsAndSearchEngineCommands) {
    TempDir dir;
    ScriptedMessages messages;
    test::HeadlessMainWindow window(dir.path());
    QuarnStartup& app = window.app();
    ASSERT_TRUE(app.ok());
    QAction* filters = app.frame()->CommandAction(ViewCommand::GlobalFilters);
    QAction* goals = app.frame()->CommandAction(ViewCommand::GlobalActions);
    ASSERT_TRUE(filters && goals);
    EXPECT_FALSE(filters->isEnabled());
    EXPECT_FALSE(goals->isEnabled());
    OfferFilterGoalCommands(app);
    ASSERT_TRUE(filters->isEnabled());
    ASSERT_TRUE(goals->isEnabled());
    std::vector<std::string> seen;
    // Each command's dialog, once its modal run has started.
    auto closeModal = [&] {
        QTimer::singleShot(0, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            ASSERT_NE(modal, nullptr);
            seen.push_back(modal->windowTitle().toStdString());
            if (auto* g = dynamic_cast<CGlobalActionsDlg*>(modal))
                g->OnExit();
            else
                static_cast<QDialog*>(modal)->reject();
        });
    };
    closeModal();
    filters->trigger();
    closeModal();
    goals->trigger();
    app.document()->currentReportId = 40;
    closeModal();
    EXPECT_TRUE(app.frame()->List().HandleFunctionKey(5));
    EXPECT_EQ(seen, (std::vector<std::string>{"Global Filters", "Actions (Conversion Goals)",
                                              "Internal Search Engine"}));
}

} // namespace
} // namespace quarn
