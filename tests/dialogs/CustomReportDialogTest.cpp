// The Custom Report dialog on a real document: its controls, the columns it saves into the
// project database and report 42 as Build Report writes it.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <fstream>

#include "ClickPathStoreFixture.h"
#include "HeadlessMainWindow.h"
#include "Screenshots.h"
#include "ScriptedMessages.h"
#include "TempDir.h"
#include "app/CDaoViewDoc.h"
#include "app/CustomReportRun.h"
#include "config/StandardReports.h"
#include "dialogs/CCustomUsersDlg.h"
#include "dialogs/CustomReports.h"
#include "reports/ClickPathRowRefs.h"
#include "reports/ResultReader.h"
#include "store/FieldReportsDefinition.h"
#include "ui/CDaoListView.h"
#include "ui/CMainFrameSplitter.h"
#include "visitors/IdentityQueries.h"

namespace fs = std::filesystem;

namespace quarn {
namespace {

// 2009/03/07 00:00:00 and one day later.
std::int32_t Day(const char* text) {
    std::int32_t t = 0;
    EXPECT_TRUE(ParseDateText(text, false, t));
    return t;
}

const std::string kLongName = "Orders placed in the last year"; // 30 bytes

class CustomReportDialog : public ::testing::Test {
  protected:
    void SetUp() override {
        doc = std::make_unique<CDaoViewDoc>(data.path());
        ASSERT_TRUE(doc->OnNewDocument());
        // Sessions 0 and 1 of cookie ck1 (u1) saw /shop/a, session 2 of ck2 (u2) /home, session 3
        // of ck3 (u3, without details) /shop/a.
        const std::int32_t d7 = Day("2009/03/07"), d8 = Day("2009/03/08");
        const fs::path clp = CustomReportRequestOf(*doc, {4, "", 0, 0}, {}).clickPathStore;
        test::WriteClickPathHits(clp, {{1, "/shop/a"}, {2, "/home"}}, {},
                                 {{0, 1, d7}, {1, 1, d8}, {2, 2, d8 + 60}, {3, 1, d8 + 120}});
        test::WriteClickPathMasters(clp,
                                    {{0, 1, 0, d7}, {1, 1, 0, d8}, {2, 2, 0, d8 + 60}, {3, 3, 0, d8 + 120}});
        DBInterface store;
        ASSERT_EQ(store.openDatabase(clp), 0);
        const LookupTableLayout cookies{kCookiesTable, "NUM", "COOKIE_NAME", kIdentityTextWidth};
        ASSERT_EQ(AppendNumberedTexts(store, clp, cookies, {{1, "ck1"}, {2, "ck2"}, {3, "ck3"}}, 1), 0);
        store.closeDatabase(clp);
        const UsersDetailsFiles files = UsersDetailsOf(*doc);
        ASSERT_TRUE(files.WriteCookieUserIds({{"ck1", "u1"}, {"ck2", "u2"}, {"ck3", "u3"}}));
        ASSERT_TRUE(files.WriteMainTable({{"u1", {"u1", "Ann", "12"}}, {"u2", {"u2", "Bob", "3"}}},
                                         {"USER_ID", "STRING (Name)", "NUMBER (" + kLongName + ")"}));
        // A new project's report 42 has one column of its own; these tests start without.
        SetReportColumns({});
        messages.Clear();
    }
    void SetReportColumns(const std::vector<std::string>& names) {
        doc->project.reportDefinitions.at(kCustomReportId).columns = CustomColumnDefinitions(names);
        ASSERT_TRUE(doc->WriteFieldDescriptions(kCustomReportFieldTable, CustomColumnDefinitions(names)));
    }
    std::unique_ptr<CustomReports> Open() {
        auto dlg = std::make_unique<CustomReports>(*doc);
        dlg->showReport = [this](std::int32_t id) { shown.push_back(id); };
        EXPECT_TRUE(dlg->OnInitDialog());
        return dlg;
    }
    std::vector<std::string> Items(const QListWidget& list) {
        std::vector<std::string> items;
        for (int i = 0; i < list.count(); ++i)
            items.push_back(list.item(i)->text().toStdString());
        return items;
    }
    std::vector<std::string> SavedCaptions() {
        CDaoViewDoc reread(data.path());
        EXPECT_TRUE(reread.OnNewDocument());
        return CustomReportColumns(reread);
    }
    // Column c of every row of the built report, as text.
    std::vector<std::string> Built(std::size_t c) {
        auto reader = ResultReader::Open(CustomReportStore(*doc), kCustomReportId, nullptr);
        EXPECT_TRUE(reader);
        std::vector<std::string> texts;
        if (!reader) return texts;
        auto rows = reader->ReadAllRows();
        for (std::size_t i = 0; rows && i < rows->size(); ++i)
            texts.emplace_back(rows->Text(i, c));
        return texts;
    }

    test::TempDir data;
    test::ScriptedMessages messages;
    std::unique_ptr<CDaoViewDoc> doc;
    std::vector<std::int32_t> shown;
};

TEST_F(CustomReportDialog, OffersTheDetailsAndShowsTheSavedSettings) {
    doc->project.custReport = {"2009/03/01", "2009/03/31", 1, "/shop"};
    doc->SaveCustReport(false);
    auto dlg = Open();
    EXPECT_EQ(dlg->windowTitle(), "Custom Report");
    EXPECT_EQ(dlg->fromDate()->text(), "2009/03/01");
    EXPECT_EQ(dlg->toDate()->text(), "2009/03/31");
    EXPECT_EQ(dlg->condition()->currentText(), "Previous Match on Page or File");
    EXPECT_EQ(dlg->condition()->count(), 4);
    EXPECT_EQ(dlg->valueLabel()->text(), "target") << "a saved value";
    EXPECT_FALSE(dlg->value()->isHidden());
    EXPECT_EQ(Items(*dlg->columns()), (std::vector<std::string>{"USER_ID", "Name", kLongName}));
    EXPECT_EQ(dlg->columns()->currentRow(), 2) << "the last column is selected";
    test::SaveScreenshot(*dlg, "custom-report");

    // Without a saved value the value stays hidden until a condition is chosen.
    doc->project.custReport = {"", "", -1, ""};
    doc->SaveCustReport(true);
    auto fresh = Open();
    EXPECT_EQ(fresh->condition()->currentIndex(), -1);
    EXPECT_TRUE(fresh->value()->isHidden());
    EXPECT_EQ(fresh->valueLabel()->text(), "");
    fresh->OnConditionChange(3);
    EXPECT_EQ(fresh->valueLabel()->text(), "value");
    EXPECT_FALSE(fresh->value()->isHidden());
    EXPECT_EQ(fresh->condition()->currentIndex(), 3);

    // Columns of the report come before the offered ones.
    SetReportColumns({"Name"});
    EXPECT_EQ(Items(*Open()->columns()), (std::vector<std::string>{"Name"}));
}

TEST_F(CustomReportDialog, WithoutImportedDetailsItSaysSoAndCloses) {
    fs::remove(UsersDetailsOf(*doc).MainTablePath());
    CustomReports dlg(*doc);
    EXPECT_FALSE(dlg.OnInitDialog());
    EXPECT_TRUE(messages.Saw("You must use the option Import User's Details from the main menu before to "
                             "build a custom report."));
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
}

TEST_F(CustomReportDialog, DeleteAndResetChangeTheColumnsAndDropTheBuiltReport) {
    const fs::path built = CustomReportStore(*doc);
    std::ofstream(built) << "old";
    auto dlg = Open();
    dlg->columns()->clearSelection();
    dlg->deleteButton()->click();
    EXPECT_TRUE(messages.Saw("Please select the field that you wish to delete!"));
    EXPECT_EQ(dlg->columns()->count(), 3);
    EXPECT_TRUE(fs::exists(built)) << "nothing deleted without a selection";

    dlg->columns()->setCurrentRow(0);
    dlg->deleteButton()->click();
    EXPECT_EQ(Items(*dlg->columns()), (std::vector<std::string>{"Name", kLongName}));
    EXPECT_FALSE(fs::exists(built));
    EXPECT_EQ(SavedCaptions(), (std::vector<std::string>{"Name", kLongName.substr(0, 24)}))
        << "Delete Column takes effect without Save";

    std::ofstream(built) << "old";
    dlg->resetButton()->click();
    EXPECT_EQ(Items(*dlg->columns()), (std::vector<std::string>{"USER_ID", "Name", kLongName}));
    EXPECT_FALSE(fs::exists(built));
    dlg->cancelButton()->click();
    EXPECT_EQ(SavedCaptions(), (std::vector<std::string>{"Name", kLongName.substr(0, 24)}))
        << "Reset then Cancel keeps the saved columns";
}

TEST_F(CustomReportDialog, SaveKeepsTheSettingsAndCutCaptionsStillFindTheirDetails) {
    auto dlg = Open();
    dlg->fromDate()->setText("2009/03/07");
    dlg->toDate()->setText("2009/03/08");
    dlg->OnConditionChange(3);
    dlg->value()->setText("/shop");
    dlg->saveButton()->click();
    EXPECT_EQ(dlg->result(), QDialog::Accepted);
    EXPECT_EQ(shown, (std::vector<std::int32_t>{doc->currentReportId}));
    const std::vector<std::string> saved = SavedCaptions();
    ASSERT_EQ(saved.size(), 3u);
    EXPECT_EQ(saved[2], kLongName.substr(0, 24)) << "captions are cut to 24 bytes";
    {
        CDaoViewDoc reread(data.path());
        ASSERT_TRUE(reread.OnNewDocument());
        ASSERT_TRUE(reread.LoadCustReport());
        const CustReportSettings& s = reread.project.custReport;
        EXPECT_EQ(s.date1, "2009/03/07");
        EXPECT_EQ(s.date2, "2009/03/08");
        EXPECT_EQ(s.cond, 3);
        EXPECT_EQ(s.target, "/shop");
    }

    // Reopened on the cut caption, the build still finds the detail behind it.
    shown.clear();
    auto again = Open();
    ASSERT_EQ(again->ShownColumns().back(), kLongName.substr(0, 24));
    ASSERT_TRUE(again->OnBuildReport());
    EXPECT_EQ(shown, (std::vector<std::int32_t>{kCustomReportId}));
    EXPECT_EQ(again->LastBuild().rows, 1) << "u1 met the condition; u3 has no details";
    EXPECT_EQ(again->LastBuild().sessions, 2);
    EXPECT_EQ(Built(1), (std::vector<std::string>{"Ann"}));
    EXPECT_EQ(Built(2), (std::vector<std::string>{"12"}));
    // The report list reads the cells through report 42's definition.
    auto listed = ResultReader::Open(CustomReportStore(*doc), kCustomReportId,
                                     &doc->project.reportDefinitions.at(kCustomReportId));
    ASSERT_TRUE(listed);
    auto rows = listed->ReadAllRows();
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->size(), 1u);
    EXPECT_EQ(rows->Text(0, 1), "Ann");
    EXPECT_EQ(rows->Text(0, 2), "12");
    std::vector<std::int32_t> ids;
    CollectRowClickPathIds(kCustomReportId, 1, CustomReportStore(*doc), ids, false, "", nullptr);
    EXPECT_EQ(ids, (std::vector<std::int32_t>{0, 1}));
}

TEST_F(CustomReportDialog, BuildReportNeedsAConditionAndDatesThatRead) {
    doc->project.custReport = {"2009/03/01", "2009/03/31", 0, "kept"};
    doc->SaveCustReport(false);
    auto dlg = Open();
    dlg->condition()->setCurrentIndex(-1);
    dlg->buildButton()->click();
    EXPECT_TRUE(messages.Saw("You must choose a condition from the combo box"));
    EXPECT_EQ(dlg->result(), 0) << "the dialog stays open";
    EXPECT_FALSE(fs::exists(CustomReportStore(*doc)));

    dlg->OnConditionChange(1);
    dlg->fromDate()->setText("09/03/07");
    messages.Clear();
    EXPECT_FALSE(dlg->OnBuildReport());
    EXPECT_TRUE(messages.Saw("Wrong date format: 09/03/07"));
    EXPECT_FALSE(messages.Saw("condition"));
    EXPECT_EQ(dlg->result(), 0);
    EXPECT_FALSE(fs::exists(CustomReportStore(*doc)));

    // Empty dates are no bounds; kind 2 without a result store selects nobody and the build
    // saves none of the edits.
    dlg->fromDate()->clear();
    dlg->toDate()->clear();
    ASSERT_TRUE(dlg->OnBuildReport());
    EXPECT_EQ(dlg->LastBuild().rows, 0);
    EXPECT_TRUE(Built(0).empty());
    CDaoViewDoc reread(data.path());
    ASSERT_TRUE(reread.OnNewDocument());
    ASSERT_TRUE(reread.LoadCustReport());
    EXPECT_EQ(reread.project.custReport.cond, 0);
    EXPECT_EQ(reread.project.custReport.date1, "2009/03/01");
}

} // namespace
} // namespace quarn

namespace quarn {
namespace {

TEST(CustomReportCommands, F5OnReport42AndTheUsersImportOpenTheDialog) {
    test::TempDir dir;
    test::ScriptedMessages messages;
    test::HeadlessMainWindow window(dir.path());
    QuarnStartup& app = window.app();
    ASSERT_TRUE(app.ok());
    InstallCustomUsersCommand(app);
    InstallCustomReportCommand(app);
    // Every modal window is noted and closed as soon as it runs.
    std::vector<std::string> seen;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            seen.push_back(modal->windowTitle().toStdString());
            modal->reject();
        }
    });
    closer.start(20);
    app.document()->currentReportId = 42;
    EXPECT_TRUE(app.frame()->List().HandleFunctionKey(5));
    EXPECT_TRUE(seen.empty()) << "nothing imported: no dialog";
    EXPECT_TRUE(messages.Saw("You must use the option Import User's Details"));

    ASSERT_TRUE(UsersDetailsOf(*app.document()).WriteMainTable({}, {"USER_ID", "STRING (Name)"}));
    EXPECT_TRUE(app.frame()->List().HandleFunctionKey(5));
    QAction* import = app.frame()->CommandAction(ViewCommand::CustomUsers);
    ASSERT_TRUE(import && import->isEnabled());
    import->trigger();
    closer.stop();
    EXPECT_EQ(seen, (std::vector<std::string>{"Custom Report", "Importing Users", "Custom Report"}));
}

} // namespace
} // namespace quarn
