// The project dialogs on a real document over a temporary data folder, driven through their
// controls.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTableView>
#include <fstream>

#include "../output/ReportStoreFixture.h"
#include "HttpTestServer.h"
#include "ProjectDatabaseFixture.h"
#include "Screenshots.h"
#include "ScriptedMessages.h"
#include "TempDir.h"
#include "app/CDaoViewDoc.h"
#include "app/RepInfoFile.h"
#include "clickpath/HttpExchanges.h"
#include "clickpath/WebServices.h"
#include "config/ProjectDatabase.h"
#include "config/ProjectSettingTables.h"
#include "dialogs/CChoseMonth.h"
#include "dialogs/CDateFilterDlg.h"
#include "dialogs/CDefineVHosts.h"
#include "dialogs/CDiscardReportsDlg.h"
#include "dialogs/CDlgCumulDateConflict.h"
#include "dialogs/CImportAuthUsers.h"
#include "dialogs/CNewProjectDlg.h"
#include "dialogs/CPagesAliasDlg.h"
#include "dialogs/CSelDomainName.h"
#include "dialogs/CSelectProjectDlg.h"
#include "dialogs/FirstUseDialogs.h"
#include "platform/SettingsDatabase.h"
#include "ui/gxListCtrl.h"
#include "util/PageAliases.h"
#include "util/SiteContext.h"
#include "visitors/AuthUsersManager.h"

namespace fs = std::filesystem;

namespace quarn {
namespace {

using test::SaveScreenshot;
using test::ScreenshotFolder;
using test::ScriptedMessages;
using test::TempDir;

void WriteFile(const fs::path& p, const std::string& bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
}

// A document opened on a temporary data folder, as at start-up.
class ProjectDialogs : public ::testing::Test {
  protected:
    void SetUp() override {
        doc = std::make_unique<CDaoViewDoc>(data.path());
        ASSERT_TRUE(doc->OnNewDocument());
        messages.Clear();
    }
    void SelectRow(QTableView* list, int row) {
        list->selectRow(row);
        list->setCurrentIndex(list->model()->index(row, 0));
    }
    TempDir data;
    ScriptedMessages messages;
    std::unique_ptr<CDaoViewDoc> doc;
};

using ProjectDialogsNewProject = ProjectDialogs;
using ProjectDialogsSelectProject = ProjectDialogs;
using ProjectDialogsSiteDomain = ProjectDialogs;
using ProjectDialogsVirtualHosts = ProjectDialogs;
using ProjectDialogsCumulative = ProjectDialogs;

TEST_F(ProjectDialogsNewProject, CreatesTheProject) {
    WriteFile(data / "default/aliases", "aliases of the default project");
    CNewProjectDlg dlg(*doc);
    dlg.name()->setText("shop");
    dlg.monthly()->click();
    EXPECT_FALSE(dlg.notCumulative()->isChecked());
    dlg.site()->setText(" http://www.example.com");
    dlg.description()->setText("Example shop");
    dlg.mainPage()->setText("index.php");
    ASSERT_EQ(dlg.source()->currentText(), "Default");
    int shown = 0;
    dlg.runVirtualHosts = [&](CDefineVHosts& hosts) {
        ++shown;
        hosts.show();
        hosts.domainEdit()->setText("blog.example.com");
        hosts.pathEdit()->setText("/blog");
        hosts.OnAdd();
        SaveScreenshot(hosts, "virtual-hosts");
        hosts.OnSave();
    };
    dlg.subDomains()->setCurrentIndex(1);
    dlg.OnSubDomainsChanged(1);
    EXPECT_EQ(shown, 1);
    SaveScreenshot(dlg, "new-project");
    dlg.CreateProject();
    EXPECT_EQ(shown, 1); // decided in the first run: not asked again
    EXPECT_EQ(dlg.result(), QDialog::Accepted);

    const fs::path folder = data / "Projects/shop";
    std::vector<std::string> lines;
    ASSERT_TRUE(ReadRepInfoLines(folder / "RepInfo.inf", lines));
    EXPECT_EQ(lines, (std::vector<std::string>{"1", "example.com", "Example shop", "index.php"}));
    EXPECT_TRUE(fs::exists(folder / "Months/aliases"));
    EXPECT_FALSE(fs::exists(folder / "aliases"));
    VirtualHostMap hosts;
    ASSERT_TRUE(LoadVirtualHostsFrom(folder / "ReportsDef.mdb", hosts));
    EXPECT_EQ(hosts, (VirtualHostMap{{"blog.example.com", "/blog/"}}));
    EXPECT_EQ(test::StoredText(folder / "ReportsDef.mdb", "General", "sub_domain"), "1");
    // The source's definitions came along, and the project is open.
    EXPECT_TRUE(doc->project.reportDefinitions.contains(42));
    EXPECT_EQ(doc->GetProjectName(), u"shop");
    EXPECT_EQ(doc->GetCumulativeMode(), 1);
    EXPECT_EQ(CurrentSite().siteDomain, "example.com");
    EXPECT_NE(doc->caption.find(u"Project: shop (Monthly Cumulative)"), std::u16string::npos);
    const std::string shots = ScreenshotFolder();
    if (!shots.empty())
        fs::copy(folder, fs::path(shots) / "new-project-folder",
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
}

TEST_F(ProjectDialogsNewProject, RefusesUnsafeNames) {
    const std::string domain = CurrentSite().siteDomain;
    for (const char* name : {"../escape", "a/b", "..", "default", "   "}) {
        SCOPED_TRACE(name);
        messages.Clear();
        CNewProjectDlg dlg(*doc);
        dlg.name()->setText(name);
        dlg.site()->setText("example.com");
        dlg.CreateProject();
        EXPECT_NE(dlg.result(), QDialog::Accepted);
        EXPECT_EQ(messages.shown().size(), 1u);
    }
    EXPECT_FALSE(fs::exists(data / "escape"));
    EXPECT_FALSE(fs::exists(data / "Projects/a"));
    EXPECT_EQ(CurrentSite().siteDomain, domain);
    EXPECT_EQ(doc->GetProjectName(), u"default");
}

TEST_F(ProjectDialogsSelectProject, ReadOnlyRepInfoKeepsTypeAndMainPage) {
    for (const char* body :
         {"1\nro.example\nRead only\nhome.php\n", "1\nro.example\nRead only\n100\n200\nhome.php\n"}) {
        SCOPED_TRACE(body);
        const fs::path info = data / "Projects/ro/RepInfo.inf";
        if (fs::exists(info)) fs::permissions(info, fs::perms::owner_all);
        WriteFile(info, body);
        fs::permissions(info, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        CSelectProjectDlg dlg(*doc);
        ASSERT_EQ(dlg.rows().size(), 2u);
        EXPECT_EQ(dlg.list()->model()->index(1, 2).data().toString(), "Cumulative by Months");
        SaveScreenshot(dlg, "select-project");
        SelectRow(dlg.list(), 1);
        dlg.OnOpen();
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
        EXPECT_EQ(doc->GetProjectName(), u"ro");
        EXPECT_EQ(doc->GetCumulativeMode(), 1);
        EXPECT_EQ(doc->GetMainPage(), "home.php");
        EXPECT_EQ(CurrentSite().siteDomain, "ro.example");
        doc->SetProjectName(u"default");
    }
}

TEST_F(ProjectDialogsSelectProject, OpenNeedsASelection) {
    CSelectProjectDlg dlg(*doc);
    dlg.OnOpen();
    EXPECT_TRUE(messages.Saw("You didn't select any project!"));
    EXPECT_NE(dlg.result(), QDialog::Accepted);
}

TEST_F(ProjectDialogsSelectProject, DeleteStaysInsideProjects) {
    TempDir outside;
    WriteFile(outside / "keep.txt", "keep");
    WriteFile(data / "Projects/old/RepInfo.inf", "0\nold.example\nOld\n\n");
    fs::create_directory_symlink(outside.path(), data / "Projects/old/link");
    CSelectProjectDlg dlg(*doc);
    ASSERT_EQ(dlg.rows().size(), 2u);
    SelectRow(dlg.list(), 0);
    dlg.OnDelete();
    EXPECT_TRUE(messages.Saw("Sorry, deleting the default project can prevent the system to work properly"));
    SelectRow(dlg.list(), 1);
    messages.Answer(MsgAnswer::No);
    dlg.OnDelete();
    EXPECT_TRUE(fs::exists(data / "Projects/old"));
    SelectRow(dlg.list(), 1);
    messages.Answer(MsgAnswer::Yes);
    dlg.OnDelete();
    EXPECT_TRUE(messages.Saw("You are about to erase this project:old. Confirm ?"));
    EXPECT_FALSE(fs::exists(data / "Projects/old"));
    EXPECT_TRUE(fs::exists(outside / "keep.txt"));
    EXPECT_EQ(dlg.rows().size(), 1u);
}

TEST_F(ProjectDialogsSiteDomain, QueryChoiceStoresTheScanCodes) {
    CSelDomainName dlg(*doc);
    SaveScreenshot(dlg, "site-domain");
    struct Case {
        int position;
        const char* stored;
    } cases[] = {{0, "1"}, {1, "0"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        dlg.queryPolicy()->setCurrentIndex(c.position);
        dlg.OnQueryPolicyChanged(c.position);
        EXPECT_EQ(test::StoredText(doc->projectDatabasePath, "General", "iDiscardQueries"), c.stored);
        EXPECT_EQ(CurrentSite().queryPolicy, std::stoi(c.stored));
        CSelDomainName again(*doc);
        EXPECT_EQ(again.queryPolicy()->currentIndex(), c.position); // shows what was stored
    }
    // Choosing a plain policy while selective lists exist empties them.
    doc->project.queryLists.keep["*"] = {"sid"};
    dlg.SetQueryListEditor([](int mode, QueryExtensionList& list) {
        EXPECT_EQ(mode, 0);
        list["*"] = {"session"};
        return true;
    });
    dlg.OnQueryPolicyChanged(2);
    EXPECT_TRUE(doc->project.queryLists.keep.empty());
    EXPECT_EQ(test::StoredText(doc->projectDatabasePath, "General", "iDiscardQueries"), "2");
    dlg.OnQueryPolicyChanged(1);
    EXPECT_TRUE(doc->project.queryLists.discard.empty());
    EXPECT_EQ(test::StoredText(doc->projectDatabasePath, "General", "iDiscardQueries"), "0");
}

TEST_F(ProjectDialogsSiteDomain, OkCleansTheDomainAndTheCloseBoxIsACancel) {
    CSelDomainName dlg(*doc);
    EXPECT_FALSE(dlg.timeZone()->isEditable());
    dlg.reject();
    EXPECT_TRUE(messages.Saw("You must enter a Website name"));
    dlg.domainEdit()->setText("www.");
    dlg.OnOK();
    EXPECT_TRUE(messages.Saw("You must enter a valid Website name"));
    dlg.domainEdit()->setText(" http://www.example.org");
    dlg.mainPageEdit()->setText("home.php");
    dlg.timeZone()->setCurrentIndex(0);
    dlg.OnOK();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.GetDomainName(), "example.org");
    EXPECT_EQ(dlg.GetMainPage(), "home.php");
    EXPECT_EQ(doc->Settings().timeZone, -23);

    CSelDomainName closed(*doc);
    closed.domainEdit()->setText("example.net");
    closed.reject();
    EXPECT_EQ(closed.result(), QDialog::Rejected);
    EXPECT_TRUE(closed.GetDomainName().empty());
}

TEST_F(ProjectDialogsVirtualHosts, AddModifyDeleteAndSave) {
    CurrentSite().SetSiteDomain("example.com");
    VirtualHostMap target{{"old.example.com", "/old/"}};
    CDefineVHosts dlg(*doc);
    dlg.SetTarget(&target);
    dlg.SetSaveToProject(false);
    dlg.show();
    EXPECT_EQ(dlg.pathEdit()->text(), "/");
    struct Case {
        const char* host;
        const char* path;
        const char* message; // empty: accepted
    } cases[] = {
        {"x", "/a", "is mandatory"},
        {"/x.example.com", "/a", "cannot start with a '/'"},
        {"a.example.com", "/", "You must define a path"},
        {"a.other.org", "/a", "The main domain:example.com wasn't detected"},
        {"http://A.example.com", "/a", ""},
        {"https://b.example.com", "/b/", ""},
        {"a.example.com", "/c", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.host);
        messages.Clear();
        dlg.domainEdit()->setText(c.host);
        dlg.pathEdit()->setText(c.path);
        dlg.OnAdd();
        if (*c.message) {
            EXPECT_TRUE(messages.Saw(c.message));
        } else {
            EXPECT_TRUE(messages.shown().empty());
        }
    }
    EXPECT_EQ(dlg.working(), (VirtualHostMap{{"A.example.com", "/a/"},
                                             {"a.example.com", "/c/"},
                                             {"https://b.example.com", "/b/"},
                                             {"old.example.com", "/old/"}}));
    EXPECT_EQ(dlg.list()->model()->index(0, 0).data().toString(), "A.example.com"); // byte order
    dlg.domainEdit()->setText(" ");
    dlg.OnSave();
    EXPECT_TRUE(messages.Saw("You must update the list with the add button"));
    dlg.domainEdit()->clear();
    dlg.list()->selectRow(3);
    dlg.OnDelete();
    dlg.OnSave();
    EXPECT_TRUE(dlg.Changed());
    EXPECT_EQ(target.size(), 3u);
    EXPECT_FALSE(target.contains("old.example.com"));
}

TEST_F(ProjectDialogsVirtualHosts, ReadOnlyDatabaseKeepsRows) {
    CurrentSite().SetSiteDomain("example.com");
    doc->project.virtualHosts = {{"kept.example.com", "/kept/"}};
    ASSERT_TRUE(doc->SaveVirtualHosts());
    if (doc->Database()) doc->Database()->Close();
    {
        // SQLite takes a file whose write version (header byte 18) is above 2 as read-only, which
        // holds even for a privileged user.
        std::fstream f(doc->projectDatabasePath, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(18);
        f.put(3);
    }
    CDefineVHosts dlg(*doc);
    dlg.show();
    dlg.domainEdit()->setText("new.example.com");
    dlg.pathEdit()->setText("/new/");
    dlg.OnAdd();
    dlg.OnSave();
    EXPECT_NE(dlg.result(), QDialog::Accepted); // still open
    EXPECT_FALSE(dlg.Changed());
    EXPECT_EQ(doc->project.virtualHosts, (VirtualHostMap{{"kept.example.com", "/kept/"}}));
    EXPECT_FALSE(messages.shown().empty());
    VirtualHostMap stored;
    ASSERT_TRUE(LoadVirtualHostsFrom(doc->projectDatabasePath, stored));
    EXPECT_EQ(stored, (VirtualHostMap{{"kept.example.com", "/kept/"}}));
}

TEST_F(ProjectDialogsCumulative, MonthViewerReopensTheChosenMonth) {
    WriteFile(data / "Projects/m/RepInfo.inf", "1\nm.example\nM\n\n");
    doc->SetProjectName(u"m");
    ASSERT_TRUE(doc->ReloadProject(2));
    fs::create_directories(doc->monthStoresFolder / "2008-3.index");
    fs::create_directories(doc->monthStoresFolder / "2008-4.index");
    CChoseMonth dlg(*doc);
    ASSERT_EQ(dlg.months()->count(), 2);
    EXPECT_EQ(dlg.months()->itemText(0), "March 2008");
    EXPECT_EQ(dlg.months()->currentIndex(), -1);
    SaveScreenshot(dlg, "month-viewer");
    dlg.months()->setCurrentIndex(1);
    dlg.OpenChosenMonth();
    EXPECT_EQ(doc->resultStorePath, doc->monthStoresFolder / "2008-4.db");
}

TEST_F(ProjectDialogsCumulative, DiscardingSuggestsTheSameReportsEveryTime) {
    ReportDefinitionMap reports;
    for (int id : {2, 11, 12, 13, 34, 36, 19})
        reports[id].discard = id == 2 || id == 19;
    CDiscardReportsDlg dlg(reports);
    SaveScreenshot(dlg, "discarding-reports");
    dlg.OnOK();
    for (const auto& [id, def] : reports) {
        SCOPED_TRACE(id);
        EXPECT_EQ(def.discard, id == 11 || id == 12 || id == 13 || id == 34 || id == 36);
    }
    EXPECT_EQ(reports.size(), 7u); // ids the project lacks are not added
}

TEST_F(ProjectDialogsCumulative, DateConflictChoices) {
    CDlgCumulDateConflict none("2008/3/2 7:5:9");
    EXPECT_EQ(none.discardOlder()->text(), "Discard lines for dates older than 2008/3/2 7:5:9:");
    SaveScreenshot(none, "cumulative-date-conflict");
    none.accept();
    EXPECT_EQ(none.Choice(), -1);
    CDlgCumulDateConflict insert("2008/3/2 7:5:9");
    insert.insertAll()->click();
    EXPECT_EQ(insert.Choice(), 1);
    insert.discardOlder()->click();
    EXPECT_EQ(insert.Choice(), 0);
    EXPECT_FALSE(insert.insertAll()->isChecked());
    insert.reject();
    EXPECT_EQ(insert.Choice(), -1);
}

} // namespace
} // namespace quarn

namespace quarn {
namespace {

using ProjectDialogsDateFilter = ProjectDialogs;

struct StoredFilter {
    std::string name;
    int type;
    std::string str1, str2;
    std::int64_t long1, long2;
};

std::vector<StoredFilter> StoredFilters(const fs::path& db) {
    SettingsDatabase d;
    d.Open(db);
    std::vector<StoredFilter> rows;
    DbRecordset rs(
        d, "SELECT name, type, target_str1, target_str2, target_long1, target_long2 FROM [GlobalFilters]");
    for (; !rs.IsEOF(); rs.MoveNext())
        rows.push_back({rs.Ansi(0), rs.Int(1), rs.Ansi(2), rs.Ansi(3), rs.Int(4), rs.Int(5)});
    return rows;
}

void ChooseRange(CDateFilterDlg& dlg, int firstDay, int lastDay) {
    for (int end = 0; end < 2; ++end) {
        dlg.year(end)->setCurrentIndex(5);
        dlg.month(end)->setCurrentIndex(0);
        dlg.hour(end)->setCurrentIndex(0);
    }
    dlg.day(0)->setCurrentIndex(firstDay - 1);
    dlg.day(1)->setCurrentIndex(lastDay - 1);
}

TEST_F(ProjectDialogsDateFilter, SaveWritesRows) {
    CDateFilterDlg dlg(*doc, QDate(2010, 6, 15));
    ASSERT_EQ(dlg.year(0)->count(), 6);
    EXPECT_EQ(dlg.year(0)->itemText(0), "2005");
    EXPECT_EQ(dlg.year(0)->currentText(), "2010");
    EXPECT_EQ(dlg.month(1)->currentText(), "June");
    EXPECT_EQ(dlg.day(1)->currentText(), "30");
    EXPECT_EQ(dlg.hour(0)->itemText(8), "08H00");
    EXPECT_FALSE(dlg.year(0)->isEditable());
    dlg.year(0)->setCurrentIndex(2); // 2007 ...
    dlg.month(0)->setCurrentIndex(1);
    EXPECT_EQ(dlg.day(0)->count(), 28);
    dlg.year(0)->setCurrentIndex(3); // ... and the leap 2008
    EXPECT_EQ(dlg.day(0)->count(), 29);
    ChooseRange(dlg, 10, 20);
    SaveScreenshot(dlg, "date-time-filter");
    dlg.OnInsert();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_TRUE(messages.Saw("A new filter has been defined for the dates that you chose."));
    const std::vector<StoredFilter> rows = StoredFilters(doc->projectDatabasePath);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].name, "default");
    EXPECT_EQ(rows[0].type, 5);
    EXPECT_EQ(rows[0].str1, "2010/01/10");
    EXPECT_EQ(rows[0].str2, "2010/01/20");
    EXPECT_EQ(rows[0].long2 - rows[0].long1, 863999);
    const std::string shots = ScreenshotFolder();
    if (!shots.empty())
        fs::copy_file(doc->projectDatabasePath, fs::path(shots) / "date-filter-project.mdb",
                      fs::copy_options::overwrite_existing);

    // The list shows it next time; Delete removes it at once, Cancel does not bring it back.
    CDateFilterDlg again(*doc, QDate(2010, 6, 15));
    ASSERT_EQ(again.list()->model()->rowCount(), 1);
    EXPECT_EQ(again.list()->model()->index(0, 2).data().toString(), "From:2010/01/10 to:2010/01/20");
    again.OnDelete();
    again.reject();
    EXPECT_TRUE(StoredFilters(doc->projectDatabasePath).empty());
}

TEST_F(ProjectDialogsDateFilter, CancelChangesNothing) {
    CDateFilterDlg dlg(*doc, QDate(2010, 6, 15));
    ChooseRange(dlg, 10, 20);
    dlg.reject();
    EXPECT_TRUE(StoredFilters(doc->projectDatabasePath).empty());
    ChooseRange(dlg, 20, 10);
    dlg.OnInsert(); // a reversed range is refused and the dialog stays
    EXPECT_TRUE(messages.Saw("The last date and time must come after the first date and time"));
    EXPECT_TRUE(StoredFilters(doc->projectDatabasePath).empty());
}

TEST_F(ProjectDialogsDateFilter, ReadOnlyDatabaseKeepsRows) {
    {
        CDateFilterDlg dlg(*doc, QDate(2010, 6, 15));
        ChooseRange(dlg, 1, 2);
        dlg.OnInsert();
    }
    ASSERT_EQ(StoredFilters(doc->projectDatabasePath).size(), 1u);
    if (doc->Database()) doc->Database()->Close();
    {
        std::fstream f(doc->projectDatabasePath, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(18);
        f.put(3);
    }
    messages.Clear();
    CDateFilterDlg dlg(*doc, QDate(2010, 6, 15));
    ChooseRange(dlg, 10, 20);
    dlg.OnInsert();
    EXPECT_NE(dlg.result(), QDialog::Accepted);
    EXPECT_FALSE(messages.Saw("A new filter has been defined"));
    dlg.OnDelete();
    const std::vector<StoredFilter> rows = StoredFilters(doc->projectDatabasePath);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].str1, "2010/01/01");
}

} // namespace
} // namespace quarn

namespace quarn {
namespace {

using ProjectDialogsFirstUse = ProjectDialogs;

TEST_F(ProjectDialogsFirstUse, ImportAddsUsersThroughTheDialog) {
    const fs::path file = data / "users.txt";
    std::ofstream(file) << "  alice  \n";
    CurrentSite().SetSiteDomain("example.com");
    CImportAuthUsers dlg(*doc);
    EXPECT_EQ(dlg.website()->text(), "example.com");
    EXPECT_FALSE(dlg.cookieName()->isEnabled());
    SaveScreenshot(dlg, "import-users-cookies");
    int asked = 0;
    dlg.chooseFile = [&] {
        ++asked;
        return QString::fromStdString(file.string());
    };
    dlg.date()->setText("2010/13/01");
    dlg.OnImport();
    EXPECT_TRUE(messages.Saw("2010/13/01 is not a valid date (YYYY/MM/DD)"));
    EXPECT_EQ(asked, 0);
    dlg.date()->setText("2010/03/01");
    dlg.OnImport();
    EXPECT_TRUE(messages.Saw("The registered users were imported succesfully"));
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    AuthUsersManager users("example.com", data.path());
    EXPECT_NE(users.FindKnownUser("alice"), nullptr);

    CImportAuthUsers cookies(*doc);
    doc->project.general.cookieName = "uid";
    cookies.kind()->setCurrentIndex(1);
    cookies.OnKindChanged(1);
    EXPECT_TRUE(cookies.cookieName()->isEnabled());
    EXPECT_EQ(cookies.cookieName()->text(), "uid");
    cookies.chooseFile = [] { return QString(); }; // cancelled: nothing happens
    cookies.date()->setText("2010/03/01");
    messages.Clear();
    cookies.OnImport();
    EXPECT_TRUE(messages.shown().empty());
    EXPECT_NE(cookies.result(), QDialog::Accepted);
}

TEST_F(ProjectDialogsFirstUse, CharsetReadmeAndTip) {
    CDefaultCharSetDlg charset;
    EXPECT_TRUE(charset.western()->isChecked());
    EXPECT_FALSE(charset.UnicodeChosen());
    charset.unicode()->click();
    EXPECT_TRUE(charset.UnicodeChosen());
    SaveScreenshot(charset, "character-set");
    charset.western()->click();
    EXPECT_FALSE(charset.UnicodeChosen());

    TempDir program;
    CReadmeDlg missing(QString::fromStdString(program.path().string()));
    EXPECT_EQ(missing.text()->toPlainText(), "cannot find the readme file");
    std::ofstream(program / "readme.txt") << "Quarn reads web-server logs.\n";
    CReadmeDlg readme(QString::fromStdString(program.path().string()));
    EXPECT_EQ(readme.text()->toPlainText(), "Quarn reads web-server logs.\n");
    SaveScreenshot(readme, "readme");

    CTipOfDayDlg tip(QStringLiteral("<b>not bold</b>"));
    EXPECT_EQ(tip.tip()->textFormat(), Qt::PlainText);
    SaveScreenshot(tip, "tip-of-the-day");
}

} // namespace
} // namespace quarn

namespace quarn {
namespace {

using ProjectDialogsPageAliases = ProjectDialogs;

constexpr int kPageCode = 2, kHitsCode = 79;

// The pages report of the open project with pages and their hits, and the definition that
// sorts it by hits.
void WritePagesReport(CDaoViewDoc& doc, const std::vector<std::pair<std::string, long>>& pages) {
    GlobalReportsDefinition d = test::Definition(6, {{kPageCode, "Page"}, {kHitsCode, "Nb Hits"}});
    d.defSortCol = 2;
    doc.project.reportDefinitions[6] = d;
    test::ReportStore store;
    store.Create(doc.resultStorePath);
    std::vector<test::Row> rows;
    for (const auto& [page, hits] : pages)
        rows.push_back({page, hits});
    store.Write(d, rows, {}, doc.resultStorePath);
    store.db.closeDatabase(doc.resultStorePath);
}

std::vector<std::pair<QString, QString>> Listed(CPagesAliasDlg& dlg) {
    std::vector<std::pair<QString, QString>> rows;
    for (int r = 0; r < dlg.list()->model()->rowCount(); ++r)
        rows.emplace_back(dlg.list()->ItemText(r, 0), dlg.list()->ItemText(r, 1));
    return rows;
}

TEST_F(ProjectDialogsPageAliases, ListsFiltersFetchesAndSaves) {
    WritePagesReport(*doc, {{"/b.pl", 5}, {"/a.php", 30}, {"/c.html?x=1.php", 7}, {"/index.php?y", 12}});
    const fs::path folder = PageAliasesFolder(doc->resultFolder, doc->GetProjectFolder());
    PageAliasMap stored;
    stored.emplace("/b.pl", PageAlias{"/b.pl", u"Perl page"});
    stored.emplace("/hidden", PageAlias{"/hidden", u"Not listed"});
    ASSERT_TRUE(SavePageAliases(stored, folder));

    CPagesAliasDlg dlg(*doc);
    using Rows = std::vector<std::pair<QString, QString>>;
    EXPECT_EQ(Listed(dlg),
              (Rows{{"/a.php", ""}, {"/index.php?y", ""}, {"/c.html?x=1.php", ""}, {"/b.pl", "Perl page"}}));
    SaveScreenshot(dlg, "pages-aliases");
    dlg.filter()->setText("*.php,*.pl");
    dlg.OnRedisplay();
    EXPECT_EQ(Listed(dlg), (Rows{{"/a.php", ""}, {"/index.php?y", ""}, {"/b.pl", "Perl page"}}));

    dlg.OnFetch();
    EXPECT_TRUE(messages.Saw("No record selected!"));
    std::vector<std::string> urls;
    dlg.fetchText = [&urls](const std::string& url, const std::string&, const std::string&, int,
                            std::string& text) {
        urls.push_back(url);
        if (url.find("index") != std::string::npos) return -1;
        text = "Caf&#233; <b>";
        return 0;
    };
    dlg.runInBackground = [](const std::function<void(const std::atomic<bool>&)>& work) {
        std::atomic<bool> cancel{false};
        work(cancel);
        return true;
    };
    dlg.list()->selectRow(0);
    dlg.list()->selectionModel()->select(dlg.list()->model()->index(1, 0),
                                         QItemSelectionModel::Select | QItemSelectionModel::Rows);
    dlg.prefix()->setText("Shop: ");
    dlg.OnFetch();
    EXPECT_EQ(urls, (std::vector<std::string>{"http://www." + CurrentSite().siteDomain + "/a.php",
                                              "http://www." + CurrentSite().siteDomain + "/index.php?y"}));
    EXPECT_EQ(Listed(dlg)[0].second, QString::fromUtf8("Shop: Café <b>"));
    EXPECT_EQ(Listed(dlg)[1].second, "");

    dlg.OnSave();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    PageAliasMap saved;
    LoadPageAliases(saved, folder);
    ASSERT_NE(FindPageAlias(saved, "/a.php"), nullptr);
    EXPECT_EQ(*FindPageAlias(saved, "/a.php"), u"Shop: Café <b>");
    ASSERT_NE(FindPageAlias(saved, "/hidden"), nullptr); // unlisted aliases survive
    EXPECT_EQ(*FindPageAlias(saved, "/b.pl"), u"Perl page");
}

TEST_F(ProjectDialogsPageAliases, ClearingEveryAliasDeletesTheFileAndCancelKeepsIt) {
    WritePagesReport(*doc, {{"/a.php", 3}});
    const fs::path folder = PageAliasesFolder(doc->resultFolder, doc->GetProjectFolder());
    PageAliasMap stored;
    stored.emplace("/a.php", PageAlias{"/a.php", u"A"});
    ASSERT_TRUE(SavePageAliases(stored, folder));
    {
        CPagesAliasDlg dlg(*doc);
        dlg.list()->Model().setItem(0, 1, new QStandardItem(QString()));
        dlg.reject();
        EXPECT_TRUE(dlg.Cancelled());
        EXPECT_TRUE(fs::exists(folder / "aliases"));
    }
    CPagesAliasDlg dlg(*doc);
    dlg.list()->Model().setItem(0, 1, new QStandardItem(QString()));
    dlg.OnSave();
    EXPECT_FALSE(fs::exists(folder / "aliases"));
}

TEST(PageFetchUrl, PageBytesCannotChangeTheRequest) {
    EXPECT_EQ(PageFetchUrl("example.com", "/a b.php?x=1&y=2"), "http://www.example.com/a%20b.php?x=1&y=2");
    EXPECT_EQ(PageFetchUrl("example.com", "/a\r\nHost: evil"), "http://www.example.com/a%0D%0AHost:%20evil");
}

} // namespace
} // namespace quarn

namespace quarn {
namespace {

TEST_F(ProjectDialogsPageAliases, FetchesTitlesFromALocalServerWithinItsTimeOut) {
    TempDir root;
    test::HttpTestServer server(root.path());
    server.Route("/titled", "titled.html", "<html><head><TITLE>Caf%c3%a9 &#38; more</TITLE></head></html>");
    WritePagesReport(*doc, {{"/titled", 9}, {"/silent", 8}, {"/nothing-here", 7}});
    const WebServiceSettings saved = CurrentWebServiceSettings();
    WebServiceSettings quick = saved;
    quick.page.total = std::chrono::milliseconds(1500);
    quick.page.stall = std::chrono::milliseconds(800);
    SetWebServiceSettings(quick);

    CPagesAliasDlg dlg(*doc);
    ASSERT_EQ(dlg.list()->model()->rowCount(), 3);
    // The site's address leads to the local server instead.
    const std::string site = "http://www." + CurrentSite().siteDomain;
    dlg.fetchText = [&](const std::string& url, const std::string& start, const std::string& end, int n,
                        std::string& text) {
        return FetchUrlBetweenMarkers(server.Url(url.substr(site.size())), start, end,
                                      static_cast<std::int16_t>(n), text);
    };
    dlg.list()->selectAll();
    dlg.OnFetch();
    SetWebServiceSettings(saved);
    const auto rows = Listed(dlg);
    EXPECT_EQ(rows[0].second, QString::fromUtf8("café & more"));
    EXPECT_EQ(rows[1].second, ""); // never answered: empty once the time-out ends it
    EXPECT_EQ(rows[2].second, "");
}

} // namespace
} // namespace quarn
