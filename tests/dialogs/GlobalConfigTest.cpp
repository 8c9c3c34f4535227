// The global settings dialogs on a real document over a temporary data folder, driven through
// their controls; the rows are read back with SQLite.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <fstream>
#include <sstream>

#include "HeadlessMainWindow.h"
#include "ReadOnlyDatabase.h"
#include "Screenshots.h"
#include "ScriptedMessages.h"
#include "TempDir.h"
#include "app/CDaoViewDoc.h"
#include "app/GlobalConfig.h"
#include "app/ProjectFiles.h"
#include "dialogs/AddBulkSpiders.h"
#include "dialogs/CAdvCookieParams.h"
#include "dialogs/CGlobalConfigChild1.h"
#include "dialogs/CGlobalConfigChild2.h"
#include "dialogs/CGlobalConfigChild3.h"
#include "dialogs/CGlobalConfigChild4.h"
#include "dialogs/CGlobalConfigDlg.h"
#include "dialogs/CSelectQueryExtDlg.h"
#include "platform/SettingsDatabase.h"
#include "ui/CMainFrameSplitter.h"
#include "ui/QuarnApplication.h"
#include "ui/RecentFiles.h"
#include "ui/gxListCtrl.h"
#include "util/FileTypeClassifier.h"

namespace fs = std::filesystem;

namespace quarn {
namespace {

using test::SaveScreenshot;
using test::ScreenshotFolder;
using test::ScriptedMessages;
using test::SetWriteVersion;
using test::TempDir;

std::string Bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Every value of the query's first column, joined by "|".
std::string Column(const fs::path& db, const std::string& sql, const DbParams& params = {}) {
    SettingsDatabase d;
    d.Open(db);
    std::string out;
    for (DbRecordset rs(d, sql, params); !rs.IsEOF(); rs.MoveNext())
        out += (out.empty() ? "" : "|") + rs.Ansi(0);
    return out;
}

void Choose(QComboBox* combo, int index) {
    combo->setCurrentIndex(index);
    emit combo->activated(index);
}

// Types an engine into the addition fields and adds it (language: position in the combo).
void AddEngine(CGlobalConfigChild2& page, const char* name, const char* pattern, const char* keywords,
               int language) {
    page.nameEdit()->setText(name);
    page.patternEdit()->setText(pattern);
    page.keywordEdit()->setText(keywords);
    page.languageCombo()->setCurrentIndex(language);
    page.OnAddEngine();
}

class GlobalConfig : public ::testing::Test {
  protected:
    void SetUp() override {
        doc = std::make_unique<CDaoViewDoc>(data.path());
        ASSERT_TRUE(doc->OnNewDocument());
        messages.Clear();
    }
    void CloseDatabase() {
        if (doc->Database()) doc->Database()->Close();
    }
    fs::path Conf() const { return doc->ConfPath(); }
    fs::path Project() const { return doc->projectDatabasePath; }

    // The edits of the main test, typed into the pages.
    void EditEveryPage(CGlobalConfigDlg& dlg) {
        CGlobalConfigChild1& setup = *dlg.tabs()->SetupPage();
        setup.timeOutEdit()->setText("90");
        Choose(setup.timeZoneCombo(), -5 + 23);
        setup.wordSetEdit()->setText("3");
        setup.reusableEdit()->setText("198.51.100.*");
        setup.OnAddReusableAddress();
        setup.extensionEdit()->setText(".xhtml");
        setup.fileTypeCombo()->setCurrentIndex(0);
        setup.OnAddFileType();

        AddEngine(*dlg.tabs()->EnginesPage(), "ExampleSearch", "search.example.com", "q=", 1); // English

        CGlobalConfigChild3& spiders = *dlg.tabs()->SpidersPage();
        spiders.nameEdit()->setText("ExampleBot");
        spiders.firstEdit()->setText("192.0.2.1");
        spiders.OnAddSpider();

        CGlobalConfigChild4& sources = *dlg.tabs()->SourcesPage();
        Choose(sources.sourceCombo(), 0);
        sources.tagEdit()->setText("Src=PPC_Test");
        sources.OnAddSource();
    }

    TempDir data;
    ScriptedMessages messages;
    std::unique_ptr<CDaoViewDoc> doc;
};

using GlobalConfigDialog = GlobalConfig;
using GlobalConfigSetupPage = GlobalConfig;
using GlobalConfigSpiders = GlobalConfig;
using GlobalConfigBulkSpiders = GlobalConfig;
using GlobalConfigEngines = GlobalConfig;

TEST_F(GlobalConfigDialog, SaveWritesEverySetting) {
    const std::string xhtmlBefore =
        Column(Conf(), "SELECT count(*) FROM [FileTypes] WHERE extension = ?", {"xhtml"});
    CGlobalConfigDlg dlg(*doc);
    dlg.show();
    EditEveryPage(dlg);
    const char* names[] = {"global-config-setup-variables", "global-config-search-engines",
                           "global-config-spiders", "global-config-other-ppc-sources"};
    for (int i = 0; i < 4; ++i) {
        dlg.tabs()->setCurrentIndex(i);
        SaveScreenshot(dlg, names[i]);
    }
    EXPECT_TRUE(messages.Saw("Your query segment will be converted with lower case letters"));
    dlg.OnSave();
    ASSERT_EQ(dlg.result(), QDialog::Accepted)
        << (messages.shown().empty() ? "" : messages.shown().back().text);
    CloseDatabase();

    EXPECT_EQ(Column(Conf(), "SELECT TimeOut FROM [General]"), "5400");
    EXPECT_EQ(Column(Conf(), "SELECT CAST(time_zone AS INTEGER) FROM [General]"), "-5");
    EXPECT_EQ(Column(Conf(), "SELECT nbCommonWordsWSET FROM [General]"), "3");
    EXPECT_EQ(
        Column(Conf(), "SELECT stringToSearch FROM [SearchEngines] WHERE engine = ?", {"ExampleSearch"}),
        "search.example.com");
    EXPECT_EQ(Column(Conf(), "SELECT language FROM [SearchEngines] WHERE engine = ?", {"ExampleSearch"}),
              "English");
    EXPECT_EQ(Column(Conf(), "SELECT ip1 FROM [SpiderNames] WHERE spiderName = ?", {"ExampleBot"}),
              "192.0.2.1");
    EXPECT_EQ(Column(Conf(), "SELECT ip2 FROM [SpiderNames] WHERE spiderName = ?", {"ExampleBot"}),
              "192.0.2.1");
    EXPECT_NE(Column(Conf(), "SELECT ip FROM [AOLRange]").find("198.51.100.*"), std::string::npos);
    EXPECT_EQ(
        Column(Conf(), "SELECT count(*) FROM [FileTypes] WHERE extension = ? AND type = 'PAGE'", {"xhtml"}),
        std::to_string(std::stoi(xhtmlBefore) + 1));
    EXPECT_EQ(Column(Project(), "SELECT tag FROM [OtherPPCSrc]"), "src=ppc_test");
    EXPECT_EQ(Column(Project(), "SELECT source FROM [OtherPPCSrc]"), "Yahoo & Bing");
    EXPECT_EQ(doc->Settings().visitTimeOut, 5400);
    EXPECT_TRUE(TheFileTypeClassifier().PageExtensions().contains("xhtml"));

    const std::string folder = ScreenshotFolder();
    if (!folder.empty()) {
        fs::copy_file(Conf(), fs::path(folder) / "global-config-conf.mdb",
                      fs::copy_options::overwrite_existing);
        fs::copy_file(Project(), fs::path(folder) / "global-config-project.mdb",
                      fs::copy_options::overwrite_existing);
    }
}

TEST_F(GlobalConfigDialog, CancelChangesNothing) {
    CloseDatabase();
    const std::string conf = Bytes(Conf()), project = Bytes(Project());
    CGlobalConfigDlg dlg(*doc);
    dlg.show();
    EditEveryPage(dlg);
    dlg.reject();
    CloseDatabase();
    EXPECT_EQ(Bytes(Conf()), conf);
    EXPECT_EQ(Bytes(Project()), project);
}

TEST_F(GlobalConfigDialog, ReadOnlyDatabaseKeepsRows) {
    const fs::path results = doc->GetProjectFolder() / kGeneralStoreName;
    std::ofstream(results) << "results";
    for (bool confReadOnly : {true, false}) {
        SCOPED_TRACE(confReadOnly ? "conf.mdb" : "ReportsDef.mdb");
        CloseDatabase();
        const fs::path locked = confReadOnly ? Conf() : Project();
        SetWriteVersion(locked, 3);
        const std::string conf = Bytes(Conf()), project = Bytes(Project());
        messages.Clear();
        CGlobalConfigDlg dlg(*doc);
        dlg.show();
        EditEveryPage(dlg);
        Choose(dlg.tabs()->SetupPage()->charsetCombo(), 1);
        dlg.OnSave();
        EXPECT_NE(dlg.result(), QDialog::Accepted);
        EXPECT_TRUE(dlg.isVisible());
        EXPECT_TRUE(messages.Saw(locked.string())) << messages.shown().back().text;
        EXPECT_FALSE(messages.Saw(kCharsetChangedMessage));
        CloseDatabase();
        EXPECT_EQ(Bytes(Conf()), conf);
        EXPECT_EQ(Bytes(Project()), project);
        EXPECT_TRUE(fs::exists(results));
        dlg.reject();
        SetWriteVersion(locked, 1);
    }
}

TEST_F(GlobalConfigSetupPage, OpensWithTheStoredValues) {
    doc->Settings().visitTimeOut = 1799;
    doc->Settings().timeZone = -5;
    doc->project.general.cookieName = "__utma";
    doc->project.general.trackingFile = "NULL";
    doc->project.general.discardQueries = 0;
    doc->project.queryLists.discard = {{"*", {"sid"}}};
    doc->project.queryLists.keep = {{"*", {"id"}}};
    CGlobalConfigChild1 page(*doc);
    EXPECT_EQ(page.timeOutEdit()->text(), "29");
    EXPECT_EQ(page.timeZoneCombo()->currentIndex(), 18);
    EXPECT_EQ(page.timeZoneCombo()->currentText(), "-5h");
    EXPECT_EQ(page.queryPolicyCombo()->currentIndex(), 3); // both lists filled
    EXPECT_EQ(page.QueryMode(), 0);                        // the stored mode stays until a choice
    EXPECT_FALSE(page.cookieEdit()->isEnabled());
    EXPECT_TRUE(page.trackingEdit()->text().isEmpty());
    EXPECT_EQ(page.TrackingFile(), "NULL");
    EXPECT_EQ(page.debugFileEdit()->text(), "c:\\debugQuarn.txt");
    doc->Settings().timeZone = 0;
    CGlobalConfigChild1 zero(*doc);
    EXPECT_EQ(zero.timeZoneCombo()->currentText(), "0");
}

TEST_F(GlobalConfigSetupPage, EqualsInACookieNameBlocksTheSave) {
    for (bool session : {false, true}) {
        CGlobalConfigDlg dlg(*doc);
        dlg.show();
        dlg.tabs()->setCurrentIndex(2); // the error is on a page not shown
        (session ? dlg.tabs()->SetupPage()->sessionCookieEdit() : dlg.tabs()->SetupPage()->cookieEdit())
            ->setText("id=1");
        messages.Clear();
        dlg.OnSave();
        EXPECT_NE(dlg.result(), QDialog::Accepted);
        EXPECT_TRUE(messages.Saw("You cannot have a '=' character in your cookie name"));
    }
    CloseDatabase();
    EXPECT_EQ(Column(Project(), "SELECT cookieName FROM [General]").find('='), std::string::npos);
}

TEST_F(GlobalConfigSetupPage, PolicyChangesThroughTheCombo) {
    CGlobalConfigDlg dlg(*doc);
    CGlobalConfigChild1& setup = *dlg.tabs()->SetupPage();
    EXPECT_FALSE(setup.queryPolicyCombo()->isEditable());
    setup.runModal = [](QDialog& d) {
        auto& lists = dynamic_cast<CSelectQueryExtDlg&>(d);
        lists.show();
        lists.namesEdit()->setText("Sess");
        lists.OnAdd();
        SaveScreenshot(lists, "queries-to-discard-keep");
        lists.accept();
        return int(QDialog::Accepted);
    };
    Choose(setup.queryPolicyCombo(), 2);
    EXPECT_EQ(doc->project.queryLists.discard, (QueryExtensionList{{"*", {"sess"}}}));
    EXPECT_EQ(setup.queryPolicyCombo()->currentIndex(), 2);
    dlg.reject(); // acted at once: stays after Cancel
    CloseDatabase();
    EXPECT_EQ(Column(Project(), "SELECT iDiscardQueries FROM [General]"), "2");
    EXPECT_EQ(Column(Project(), "SELECT queries FROM [QueryExt]"), "sess");

    // Emptying the list shows "Discard queries" again and stores its code.
    CGlobalConfigDlg again(*doc);
    CGlobalConfigChild1& page = *again.tabs()->SetupPage();
    EXPECT_EQ(page.queryPolicyCombo()->currentIndex(), 2);
    page.runModal = [](QDialog& d) {
        auto& lists = dynamic_cast<CSelectQueryExtDlg&>(d);
        lists.list()->selectRow(0);
        lists.OnDelete();
        return int(QDialog::Accepted);
    };
    Choose(page.queryPolicyCombo(), 2);
    EXPECT_EQ(page.queryPolicyCombo()->currentIndex(), 0);
    EXPECT_TRUE(doc->project.queryLists.discard.empty());
    CloseDatabase();
    EXPECT_EQ(Column(Project(), "SELECT iDiscardQueries FROM [General]"), "1");

    // A save that fails puts the stored choice back.
    SetWriteVersion(Project(), 3);
    messages.Clear();
    Choose(page.queryPolicyCombo(), 1);
    EXPECT_EQ(page.queryPolicyCombo()->currentIndex(), 0);
    EXPECT_EQ(doc->project.general.discardQueries, 1);
    EXPECT_TRUE(messages.Saw("The query policy could not be saved"));
    CloseDatabase();
    SetWriteVersion(Project(), 1);
    EXPECT_EQ(Column(Project(), "SELECT iDiscardQueries FROM [General]"), "1");
}

TEST_F(GlobalConfigSetupPage, UtmaCookieParametersNameTheCookie) {
    CGlobalConfigChild1 page(*doc);
    page.runModal = [](QDialog& d) {
        auto& params = dynamic_cast<CAdvCookieParams&>(d);
        params.show();
        Choose(params.utmaCombo(), 0);
        EXPECT_EQ(params.delimiterEdit()->text(), ".");
        SaveScreenshot(params, "advanced-cookie-parameters");
        params.OnOK();
        return int(QDialog::Accepted);
    };
    page.OnConfigureCookies();
    EXPECT_EQ(page.cookieEdit()->text(), "__utma");
    EXPECT_FALSE(page.cookieEdit()->isEnabled());
    EXPECT_EQ(doc->project.general.specCookMode, 3);
    EXPECT_EQ(doc->project.general.specCookField1, ".");
    EXPECT_EQ(doc->project.general.specCookField2, 1);
    EXPECT_TRUE(doc->project.general.alphanumCookie);
    // Opened again with mode 3, OK without a choice keeps the mode but frees the name.
    page.runModal = [](QDialog& d) {
        auto& params = dynamic_cast<CAdvCookieParams&>(d);
        EXPECT_EQ(params.utmaCombo()->currentIndex(), 0);
        params.OnOK();
        return int(QDialog::Accepted);
    };
    page.OnConfigureCookies();
    EXPECT_TRUE(page.cookieEdit()->isEnabled());
    EXPECT_EQ(doc->project.general.specCookMode, 3);
}

TEST_F(GlobalConfigSetupPage, ListEditorsAndDebugMode) {
    CGlobalConfigChild1 page(*doc);
    page.reusableEdit()->setText("10.1.2.3");
    page.OnAddReusableAddress();
    EXPECT_EQ(messages.shown().size(), 1u);
    EXPECT_TRUE(messages.Saw(kReusableTemplateMessage));
    EXPECT_FALSE(page.AolRangesChanged());
    for (const char* ip : {"1.2.*", "3.4.*", "5.6.*"}) {
        page.reusableEdit()->setText(ip);
        page.OnAddReusableAddress();
    }
    page.reusableList()->setCurrentRow(page.reusableList()->count() - 2);
    page.OnDeleteReusableAddress();
    ASSERT_GE(page.AolRanges().size(), 2u);
    EXPECT_EQ(page.AolRanges()[page.AolRanges().size() - 2], "1.2.*");
    EXPECT_EQ(page.AolRanges().back(), "5.6.*");
    EXPECT_TRUE(page.AolRangesChanged());

    // A type changed and changed back is no change.
    ASSERT_GT(page.fileTypeList()->rowCount(), 0);
    page.fileTypeList()->selectRow(0);
    ASSERT_TRUE(page.PrepareTypeMenu());
    EXPECT_FALSE(page.pageAction()->isEnabled());
    page.fileAction()->trigger();
    EXPECT_TRUE(page.FileTypesChanged());
    EXPECT_EQ(page.fileTypeList()->item(0, 0)->text(), "FILE");
    ASSERT_TRUE(page.PrepareTypeMenu());
    EXPECT_FALSE(page.fileAction()->isEnabled());
    page.pageAction()->trigger();
    EXPECT_FALSE(page.FileTypesChanged());

    // The debug file takes a path; the mode lives in the document only.
    page.debugFileEdit()->setText("/tmp/quarn-debug.txt");
    EXPECT_EQ(page.debugFileEdit()->text(), "/tmp/quarn-debug.txt");
    Choose(page.debugCombo(), 1);
    EXPECT_TRUE(doc->debugMode);
    EXPECT_EQ(doc->debugFile, "/tmp/quarn-debug.txt");
    page.timeOutEdit()->setText("35791395");
    std::string message;
    EXPECT_FALSE(page.ValidatePage(message));
    EXPECT_EQ(message, kTimeOutTooLongMessage);
}

TEST_F(GlobalConfigSpiders, TwoAddedAndTheFirstDeleted) {
    CGlobalConfigChild3 page(*doc, false);
    const int loaded = page.list()->rowCount();
    page.nameEdit()->setText("FirstBot");
    page.patternEdit()->setText("firstbot");
    page.OnAddSpider();
    page.nameEdit()->setText("SecondBot");
    page.firstEdit()->setText("192.0.2.7");
    page.OnAddSpider();
    page.nameEdit()->setText("BadBot");
    page.firstEdit()->setText("300.1.1.1");
    page.OnAddSpider();
    EXPECT_TRUE(messages.Saw("300.1.1.1 is not a valid IP address."));
    ASSERT_EQ(page.list()->rowCount(), loaded + 2);
    EXPECT_EQ(page.list()->item(loaded + 1, 2)->text(), "192.0.2.7 - 192.0.2.7");
    page.list()->selectRow(loaded);
    page.OnDeleteSpiders();
    const std::list<SpiderDefinition> added = page.GetNewSpiders();
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added.front().name, "SecondBot");
    EXPECT_TRUE(page.RemovedSpiders().empty());
}

TEST_F(GlobalConfigSpiders, RemovingALoadedDefinitionListsIt) {
    ASSERT_TRUE(doc->SaveSpiderNames({{"OldBot", "oldbot", "", 1, "", ""}}, {}));
    CGlobalConfigChild3 page(*doc, false);
    ASSERT_EQ(page.list()->rowCount(), 1);
    page.nameEdit()->setText("Both");
    page.patternEdit()->setText("both");
    page.firstEdit()->setText("192.0.2.1");
    page.OnAddSpider();
    EXPECT_TRUE(messages.Saw("Only one methid of detection is allowed for each spider."));
    EXPECT_TRUE(page.firstEdit()->text().isEmpty());
    page.list()->selectRow(0);
    page.OnDeleteSpiders();
    page.nameEdit()->setText("OldBot");
    page.patternEdit()->setText("oldbot2");
    page.OnAddSpider();
    ASSERT_EQ(page.RemovedSpiders().size(), 1u);
    EXPECT_EQ(page.RemovedSpiders().front().pattern, "oldbot");
    ASSERT_EQ(page.GetNewSpiders().size(), 1u);
    EXPECT_EQ(page.GetNewSpiders().front().pattern, "oldbot2");
}

TEST_F(GlobalConfigSpiders, AddingASpiderAddsOneAndCloses) {
    CGlobalConfigChild3 dlg(*doc, true);
    dlg.SetProposedSearchPattern("ExampleBot/1.0");
    dlg.SetProposedAddress("192.0.2.9");
    dlg.show();
    EXPECT_FALSE(dlg.deleteButton()->isVisible());
    EXPECT_EQ(dlg.firstEdit()->text(), "192.0.2.9");
    dlg.nameEdit()->setText("ExampleBot");
    SaveScreenshot(dlg, "adding-a-spider");
    dlg.OnAddSpider();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_TRUE(dlg.Modified());
    const std::list<SpiderDefinition> added = dlg.GetNewSpiders();
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added.front().pattern, "ExampleBot/1.0");
    EXPECT_TRUE(added.front().ip1.empty());
}

TEST_F(GlobalConfigBulkSpiders, SameNameWithoutOverlapKeepsBoth) {
    ASSERT_TRUE(doc->SaveSpiderNames(
        {{"Crawler", "", "198.51.100.10 - 198.51.100.20", 1, "198.51.100.10", "198.51.100.20"}}, {}));
    const std::vector<ProposedSpiderRange> proposed{{"10.1.0.1", "10.1.0.1", "10.1.0.1", {7}}};
    AddBulkSpiders dlg(proposed, *doc);
    dlg.show();
    EXPECT_EQ(dlg.list()->ItemText(0, 0), "robot_10.1.0.1");
    gxEditCell* cell = dlg.list()->EditSubItem(0, 0);
    ASSERT_NE(cell, nullptr);
    cell->setText("Crawler");
    cell->Finish();
    SaveScreenshot(dlg, "adding-several-spiders");
    dlg.OnAdd();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_TRUE(messages.Saw(kBulkSpidersDoneMessage));
    CloseDatabase();
    EXPECT_EQ(
        Column(Conf(),
               "SELECT spiderName FROM [SpiderNames] WHERE spiderName LIKE 'Crawler%' ORDER BY spiderName"),
        "Crawler|Crawler2");
    EXPECT_EQ(doc->Config().spiders.userSpiders.size(), 2u); // the collections follow the table
}

TEST_F(GlobalConfigBulkSpiders, ReadOnlyDatabaseKeepsRows) {
    ASSERT_TRUE(doc->SaveSpiderNames(
        {{"Crawler", "", "198.51.100.10 - 198.51.100.20", 1, "198.51.100.10", "198.51.100.20"}}, {}));
    CloseDatabase();
    SetWriteVersion(Conf(), 3);
    const std::vector<ProposedSpiderRange> proposed{{"198.51.100.15", "198.51.100.30", "198.51.100.0", {}}};
    AddBulkSpiders dlg(proposed, *doc);
    dlg.show();
    dlg.OnAdd();
    EXPECT_NE(dlg.result(), QDialog::Accepted);
    EXPECT_FALSE(dlg.Cancelled());
    EXPECT_FALSE(messages.Saw(kBulkSpidersDoneMessage));
    EXPECT_TRUE(messages.Saw(Conf().string()));
    CloseDatabase();
    EXPECT_EQ(Column(Conf(), "SELECT ip2 FROM [SpiderNames] WHERE spiderName = ?", {"Crawler"}),
              "198.51.100.20");
    ASSERT_EQ(doc->Config().spiders.userSpiders.size(), 1u);
    EXPECT_EQ(doc->Config().spiders.userSpiders.front().ip2, "198.51.100.20");
    dlg.reject();
    EXPECT_TRUE(dlg.Cancelled());
}

TEST_F(GlobalConfigDialog, CharsetChangeErasesTheResultsAfterTheSave) {
    const fs::path results = doc->GetProjectFolder() / kGeneralStoreName;
    std::ofstream(results) << "results";
    CGlobalConfigDlg dlg(*doc);
    dlg.show();
    Choose(dlg.tabs()->SetupPage()->charsetCombo(), 1);
    EXPECT_TRUE(messages.Saw("Do you wish to use the arabic character set?"));
    Choose(dlg.tabs()->SetupPage()->charsetCombo(), 0); // and back: nothing to erase
    Choose(dlg.tabs()->SetupPage()->charsetCombo(), 1);
    dlg.OnSave();
    ASSERT_EQ(dlg.result(), QDialog::Accepted);
    int shown = 0;
    for (const auto& m : messages.shown())
        shown += m.text == kCharsetChangedMessage;
    EXPECT_EQ(shown, 1);
    EXPECT_FALSE(fs::exists(results));
    CloseDatabase();
    EXPECT_EQ(Column(Project(), "SELECT b_unicode FROM [General]"), "1");
    EXPECT_EQ(Column(Project(), "SELECT is_arabic FROM [General]"), "1");
}

TEST_F(GlobalConfigEngines, CountryGoogleAsksOnceAndMarksTheFirstEngine) {
    CGlobalConfigChild2 page(*doc);
    ASSERT_TRUE(page.Rows().front().enabled);
    Choose(page.filterCombo(), 2); // French: the first engine may be hidden
    messages.Answer(MsgAnswer::Yes);
    AddEngine(page, "google.example", "google.example", "q=+as_q=", 2);
    ASSERT_EQ(messages.shown().size(), 1u);
    EXPECT_NE(messages.shown()[0].text.find("Do you wish to disable google.* ?"), std::string::npos);
    EXPECT_FALSE(page.Rows().front().enabled);
    EXPECT_EQ(page.Rows().back().param1, "q=");
    EXPECT_EQ(page.Rows().back().param2, "as_q=");
    // Every list row shows the status of the engine it stands for.
    int position = 0;
    for (const SearchEngineEntry& row : page.Rows()) {
        if (!row.listed) continue;
        EXPECT_EQ(page.list()->item(position++, 0)->text().toStdString(), EngineStatusText(row.enabled))
            << row.name;
    }
    EXPECT_EQ(position, page.list()->rowCount());

    // The context menu switches the selected engine.
    Choose(page.filterCombo(), 0);
    page.list()->selectRow(1);
    ASSERT_TRUE(page.PrepareMenu());
    EXPECT_TRUE(page.deactivateAction()->isEnabled());
    EXPECT_FALSE(page.reactivateAction()->isEnabled());
    page.deactivateAction()->trigger();
    EXPECT_FALSE(page.Rows()[1].enabled);
    EXPECT_EQ(page.list()->item(1, 0)->text(), "Disabled");
}

TEST_F(GlobalConfigEngines, BuiltInEnginesStayAndTheFilterDisablesOtherLanguages) {
    CGlobalConfigDlg dlg(*doc);
    CGlobalConfigChild2& page = *dlg.tabs()->EnginesPage();
    Choose(page.filterCombo(), 2);       // French
    EXPECT_FALSE(page.EnginesChanged()); // the filter alone is no change
    page.list()->selectRow(0);
    page.OnDeleteEngine();
    EXPECT_TRUE(messages.Saw("You can only delete the search engines that you added yourself!"));
    AddEngine(page, "ExampleSearch", "search.example.com", "q=", 1);
    page.list()->selectRow(page.list()->rowCount() - 1);
    page.OnDeleteEngine(); // a user engine goes
    AddEngine(page, "ExampleSearch", "search.example.com", "q=", 1);
    EXPECT_TRUE(page.EnginesChanged());
    dlg.OnSave();
    ASSERT_EQ(dlg.result(), QDialog::Accepted);
    CloseDatabase();
    EXPECT_EQ(Column(Conf(), "SELECT count(*) FROM [SearchEngines] WHERE engine = ?", {"ExampleSearch"}),
              "1");
    EXPECT_EQ(
        Column(
            Conf(),
            "SELECT count(*) FROM [SearchEngines] WHERE status <> 0 AND language NOT IN ('French', 'All')"),
        "1"); // the engine added under the filter
}

TEST_F(GlobalConfig, OtherSourcesPageLocksTheTypeForFacebook) {
    CGlobalConfigChild4 page(*doc);
    page.OnDeleteSource();
    EXPECT_TRUE(messages.Saw("You must select a row in the list"));
    Choose(page.sourceCombo(), 1);
    EXPECT_EQ(page.typeCombo()->currentText(), "Display/Content Network");
    EXPECT_FALSE(page.typeCombo()->isEnabled());
    Choose(page.sourceCombo(), 0);
    EXPECT_EQ(page.typeCombo()->currentText(), "Search Engines (with keywords)");
    EXPECT_TRUE(page.typeCombo()->isEnabled());
    page.tagEdit()->setText("x");
    page.OnAddSource();
    EXPECT_TRUE(messages.Saw("You must define a valid tag"));
    Choose(page.sourceCombo(), 1);
    page.tagEdit()->setText("fb=1");
    page.OnAddSource();
    ASSERT_EQ(page.GetSourceRows().size(), 1u);
    EXPECT_EQ(page.GetSourceRows()[0], (OtherPpcSource{"Facebook", "Display/Content Network", "fb=1"}));
    EXPECT_EQ(page.list()->contextMenuPolicy(), Qt::DefaultContextMenu);
}

TEST(GlobalConfigCommand, TheMenuCommandOpensTheDialogAndSaves) {
    TempDir dir;
    ScriptedMessages messages;
    test::HeadlessMainWindow window(dir.path());
    QuarnStartup& app = window.app();
    ASSERT_TRUE(app.ok());
    QAction* command = app.frame()->CommandAction(ViewCommand::GlobalParameters);
    ASSERT_NE(command, nullptr);
    EXPECT_FALSE(command->isEnabled());
    InstallGlobalConfigCommand(app);
    ASSERT_TRUE(command->isEnabled());
    bool seen = false;
    // Once the modal run has started, the dialog is saved with one edit.
    QTimer::singleShot(0, [&] {
        auto* dlg = dynamic_cast<CGlobalConfigDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        seen = true;
        dlg->tabs()->SetupPage()->wordSetEdit()->setText("4");
        dlg->OnSave();
        if (dlg->isVisible()) dlg->reject();
    });
    command->trigger();
    EXPECT_TRUE(seen);
    EXPECT_EQ(app.document()->Settings().nbCommonWords, 4);
}

} // namespace
} // namespace quarn
