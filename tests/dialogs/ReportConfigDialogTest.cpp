// "Defining Configuration" on a real document over a temporary data folder whose default
// project has a store with report rows, driven through the dialog's controls.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <cstring>
#include <fstream>

#include "ReadOnlyDatabase.h"
#include "Screenshots.h"
#include "ScriptedMessages.h"
#include "TempDir.h"
#include "app/CDaoViewDoc.h"
#include "dialogs/CLocalConfigDlg.h"
#include "dialogs/CLocalFilterPPCDlg.h"
#include "dialogs/ColumnPickerDlg.h"
#include "platform/SettingsDatabase.h"
#include "reports/ResultReader.h"
#include "reports/ResultTables.h"
#include "store/DBInterface.h"

namespace fs = std::filesystem;

namespace quarn {
namespace {

using test::ReadFileBytes;
using test::SaveScreenshot;
using test::ScreenshotFolder;
using test::ScriptedMessages;
using test::SetWriteVersion;
using test::TempDir;

std::vector<int> Codes(const std::vector<FieldReportsDefinition>& columns) {
    std::vector<int> out;
    for (const auto& c : columns)
        out.push_back(c.fieldCode);
    return out;
}

// Every stored field of a definition and its columns, for comparing snapshots.
std::vector<std::string> Snapshot(const GlobalReportsDefinition& d) {
    std::vector<std::string> out;
    for (int n = 0; n < GlobalReportsDefinition::kColumnCount; ++n)
        out.push_back(d.ColumnText(n));
    for (const auto& c : d.columns)
        out.push_back(std::to_string(c.fieldCode) + ":" + c.caption);
    return out;
}

struct Row {
    std::string page;
    std::int32_t times;
    std::int32_t visitors;
};

// The default project of a new data folder, with report rows of reports 6 and 30 in its store.
class ReportConfig : public ::testing::Test {
  protected:
    void SetUp() override {
        TheReportConfigFlags() = {};
        doc = std::make_unique<CDaoViewDoc>(data.path());
        ASSERT_TRUE(doc->OnNewDocument());
        ASSERT_TRUE(doc->projectLoaded);
        WriteRows(6, {{"/index.html", 40, 12}, {"/shop.html", 25, 9}, {"/about.html", 3, 2}});
        WriteRows(30, {{"www.example.org", 5, 5}});
        doc->currentReportId = 6;
        messages.Clear();
    }
    const GlobalReportsDefinition& Definition(std::int32_t id) {
        return doc->project.reportDefinitions.at(id);
    }

    // r_<id> with the report's columns; the text key and the first two numeric columns filled.
    void WriteRows(std::int32_t id, const std::vector<Row>& rows) {
        DBInterface db;
        const fs::path store = doc->resultStorePath;
        if (!fs::exists(store)) ASSERT_EQ(db.createDatabase(store), 0);
        ASSERT_GE(db.openDatabase(store), 0);
        ResultTable t;
        ASSERT_TRUE(CreateResultTable(db, store, id, Definition(id).columns, t));
        std::vector<std::vector<unsigned char>> records;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            records.push_back(t.NewRow(static_cast<std::int32_t>(i + 1)));
            int numbers = 0;
            for (const auto& c : t.columns) {
                unsigned char* cell = records.back().data() + c.offset;
                if (IsTextFieldType(c.type) && c.width > 1) {
                    std::memcpy(cell, rows[i].page.data(),
                                std::min<std::size_t>(rows[i].page.size(), c.width - 1));
                } else if (c.type == FT_NUMERIC && numbers < 2) {
                    const std::int32_t v = numbers++ == 0 ? rows[i].times : rows[i].visitors;
                    std::memcpy(cell, &v, 4);
                }
            }
        }
        std::vector<const unsigned char*> ptrs;
        for (const auto& r : records)
            ptrs.push_back(r.data());
        ASSERT_EQ(db.insertRecords(store, t.name, ptrs, t.recordSize), 0);
        db.closeDatabase(store);
    }

    // The report's rows as the result reader gives them: key text and the given columns' numbers.
    std::vector<std::vector<std::string>> StoredRows(std::int32_t id, const std::vector<int>& codes) {
        auto reader = ResultReader::Open(doc->resultStorePath, id, nullptr);
        EXPECT_TRUE(reader.ok());
        if (!reader.ok()) return {};
        auto rows = reader->ReadAllRows();
        EXPECT_TRUE(rows.ok());
        std::vector<std::vector<std::string>> out;
        for (std::size_t i = 0; i < rows->size(); ++i) {
            std::vector<std::string> row{std::string(rows->Text(i, 0))};
            for (int code : codes) {
                const auto c = reader->ColumnOf(static_cast<ReportFieldCode>(code));
                row.push_back(c ? std::to_string(rows->Number(i, *c)) : "-");
            }
            out.push_back(row);
        }
        return out;
    }

    std::vector<std::string> BasicDefRow(std::int32_t id) {
        SettingsDatabase db;
        db.Open(doc->projectDatabasePath, false, true);
        DbRecordset rs(
            db, "SELECT subtitle1_html, top_display, HTMLFile, defSortCol FROM [BasicDef] WHERE ID = ?",
            {id});
        if (rs.IsEOF()) return {};
        return {rs.Ansi(0), rs.Ansi(1), rs.Ansi(2), rs.Ansi(3)};
    }

    std::vector<std::string> FieldRows(const std::string& table) {
        SettingsDatabase db;
        db.Open(doc->projectDatabasePath, false, true);
        std::vector<std::string> out;
        for (DbRecordset rs(db, "SELECT FIELD_NAME FROM [" + table + "] ORDER BY ID"); !rs.IsEOF();
             rs.MoveNext())
            out.push_back(rs.Ansi(0));
        return out;
    }

    std::string PageTitle(const std::string& file) {
        SettingsDatabase db;
        db.Open(doc->ConfPath(), false, true);
        DbRecordset rs(db, "SELECT title FROM [html_titles] WHERE fileName = ?", {file});
        return rs.IsEOF() ? "<none>" : rs.Ansi(0);
    }

    int NetworkFilterRows(std::string* token = nullptr) {
        SettingsDatabase db;
        db.Open(doc->projectDatabasePath, false, true);
        if (!db.TableExists("local_filter39")) return 0;
        int n = 0;
        for (DbRecordset rs(db, "SELECT token FROM [local_filter39]"); !rs.IsEOF(); rs.MoveNext(), ++n)
            if (token) *token = rs.Ansi(0);
        return n;
    }

    // The edits the first tests make: titles, limits, the output file and another sort column.
    static void EditTitlesAndLimits(CLocalConfigDlg& dlg) {
        CLocalConfigChild2* html = dlg.htmlPage();
        html->title1Edit()->setText("Example pages");
        html->maxRecordsEdit()->setText("25");
        html->outputFileEdit()->setText("pages-example.html");
        html->fileTitleEdit()->setText("Example title");
        dlg.screenPage()->sortCombo()->setCurrentIndex(2);
    }

    // Picks the candidate captioned caption in the column picker.
    static std::function<void(ColumnPickerDlg&)> Pick(const QString& caption, bool* shown = nullptr) {
        return [caption, shown](ColumnPickerDlg& picker) {
            const int entry = picker.fields()->findText(caption);
            ASSERT_GE(entry, 0) << caption.toStdString();
            picker.fields()->setCurrentIndex(entry);
            if (shown && !*shown) {
                SaveScreenshot(picker, "column-picker");
                *shown = true;
            }
            picker.OnOk();
        };
    }

    TempDir data;
    ScriptedMessages messages;
    std::unique_ptr<CDaoViewDoc> doc;
};

using ReportConfigDialog = ReportConfig;
using ReportConfigColumns = ReportConfig;
using ReportConfigNetworkFilter = ReportConfig;

TEST_F(ReportConfigDialog, SaveWritesDefinition) {
    CLocalConfigDlg dlg(*doc, {});
    dlg.show();
    ASSERT_EQ(dlg.tabs()->tabText(0), "Screen Configuration");
    ASSERT_EQ(dlg.tabs()->tabText(1), "HTML Configuration");
    EditTitlesAndLimits(dlg);
    ClocalConfigChild1* screen = dlg.screenPage();
    // A "%" after the second column: the list is saved, the table keeps its layout.
    screen->columnList()->setCurrentRow(1);
    screen->runPicker = Pick("%");
    screen->insertButton()->click();
    ASSERT_EQ(screen->columnList()->count(), 8);
    EXPECT_EQ(screen->columnList()->item(2)->text(), "3-%");
    SaveScreenshot(dlg, "report-config-screen");
    dlg.tabs()->setCurrentIndex(1);
    SaveScreenshot(dlg, "report-config-html");
    const std::string store = ReadFileBytes(doc->resultStorePath);

    dlg.OnSave();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_FALSE(messages.Saw("Change detected")) << "a percentage changes no stored field";
    EXPECT_EQ(ReadFileBytes(doc->resultStorePath), store);
    EXPECT_EQ(BasicDefRow(6), (std::vector<std::string>{"Example pages", "25", "pages-example.html", "3"}));
    EXPECT_EQ(FieldRows("T_F6"), (std::vector<std::string>{"PAGE", "NB_PAGES", "PERCENT_VERT", "NB_VISITS",
                                                           "AVG_TIME_PER_VIS", "AVG_TIME_REFERED_VIS",
                                                           "F_PERCENT_EXIT_PAGE", "F_RETURNING_VISITOR"}));
    EXPECT_EQ(PageTitle("pages-example.html"), "Example title");
    EXPECT_NE(PageTitle("pages.html"), "Example title");
    EXPECT_EQ(Definition(6).subtitle1_html, "Example pages");
    EXPECT_EQ(Codes(Definition(6).columns), (std::vector<int>{2, 0, -1, 81, 83, 84, 130, 100}));
    EXPECT_EQ(Definition(6).columns[3].caption, "Nb Visitors");
    // The marker moves, the words stay apart.
    EXPECT_EQ(Definition(6).columns[1].caption, "Number \\nof Times");

    const std::string shots = ScreenshotFolder();
    if (!shots.empty()) {
        fs::copy_file(doc->projectDatabasePath, fs::path(shots) / "report-config-project.mdb",
                      fs::copy_options::overwrite_existing);
        fs::copy_file(doc->ConfPath(), fs::path(shots) / "report-config-conf.mdb",
                      fs::copy_options::overwrite_existing);
    }
}

TEST_F(ReportConfigDialog, RestructureKeepsValues) {
    CLocalConfigDlg dlg(*doc, {});
    dlg.show();
    ClocalConfigChild1* screen = dlg.screenPage();
    // Away goes "Avg time per referred visitor" (row 5); then it comes back in front of the
    // visitors column, so that the layout changes twice over.
    screen->columnList()->setCurrentRow(4);
    screen->deleteButton()->click();
    ASSERT_EQ(screen->columnList()->count(), 6);
    dlg.OnSave();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_TRUE(messages.Saw("Change detected in field's definition"));
    EXPECT_EQ(Codes(Definition(6).columns), (std::vector<int>{2, 0, 81, 83, 130, 100}));
    EXPECT_EQ(FieldRows("T_F6"),
              (std::vector<std::string>{"PAGE", "NB_PAGES", "NB_VISITS", "AVG_TIME_PER_VIS",
                                        "F_PERCENT_EXIT_PAGE", "F_RETURNING_VISITOR"}));

    DBInterface db;
    ASSERT_EQ(db.openDatabase(doc->resultStorePath), 0);
    FieldList fields;
    ASSERT_EQ(db.getFieldsFromTable(doc->resultStorePath, "r_6", fields), 0);
    FieldList expected;
    DBInterface::buildReportLayout(Definition(6).columns, expected);
    auto names = [](const FieldList& list) {
        std::vector<std::string> out;
        for (const auto& f : list)
            out.emplace_back(f.Name());
        return out;
    };
    EXPECT_EQ(names(fields), names(expected));
    EXPECT_EQ(fields.size(), 7u);
    db.closeDatabase(doc->resultStorePath);
    EXPECT_EQ(StoredRows(6, {0, 81}),
              (std::vector<std::vector<std::string>>{
                  {"/index.html", "40", "12"}, {"/shop.html", "25", "9"}, {"/about.html", "3", "2"}}));
}

TEST_F(ReportConfigDialog, DescriptionsFollowTheStoredTable) {
    struct Case {
        const char* name;
        const char* storeBytes; // null: no store at all
        bool columnsChange;
    } cases[] = {
        {"no store yet", nullptr, true},
        {"a store that cannot be read", "this is no store", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(doc->resultStorePath);
        if (c.storeBytes) std::ofstream(doc->resultStorePath, std::ios::binary) << c.storeBytes;
        const auto fields = FieldRows("T_F6");
        const auto columns = Codes(Definition(6).columns);
        messages.Clear();
        CLocalConfigDlg dlg(*doc, {});
        dlg.show();
        dlg.htmlPage()->title1Edit()->setText(c.name);
        dlg.screenPage()->columnList()->setCurrentRow(4);
        dlg.screenPage()->deleteButton()->click();
        dlg.OnSave();
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
        EXPECT_EQ(Definition(6).subtitle1_html, c.name);
        if (c.columnsChange) {
            EXPECT_EQ(FieldRows("T_F6").size(), fields.size() - 1);
            EXPECT_EQ(Definition(6).columns.size(), columns.size() - 1);
            EXPECT_FALSE(messages.Saw("could not be rebuilt"));
        } else {
            EXPECT_TRUE(messages.Saw("could not be rebuilt"));
            EXPECT_EQ(FieldRows("T_F6"), fields);
            EXPECT_EQ(Codes(Definition(6).columns), columns);
            EXPECT_EQ(ReadFileBytes(doc->resultStorePath), c.storeBytes);
        }
    }
}

TEST_F(ReportConfigDialog, TheSortIndexFollowsTheSortColumn) {
    const fs::path store = doc->resultStorePath;
    auto indexed = [&](int field) {
        DBInterface db;
        EXPECT_EQ(db.openDatabase(store), 0);
        return db.hasIndex(store, "r_6", field);
    };
    {
        DBInterface db;
        ASSERT_EQ(db.openDatabase(store), 0);
        ASSERT_EQ(db.createIndex(store, "r_6", Definition(6).defSortCol, true, false), 0);
    }
    ASSERT_EQ(Definition(6).defSortCol, 2);
    {
        CLocalConfigDlg dlg(*doc, {});
        dlg.show();
        dlg.screenPage()->sortCombo()->setCurrentIndex(2);
        dlg.OnSave();
        ASSERT_EQ(dlg.result(), QDialog::Accepted);
    }
    EXPECT_EQ(Definition(6).defSortCol, 3);
    EXPECT_TRUE(indexed(3));
    EXPECT_FALSE(indexed(2));
    {
        // The rebuilt table gets its index again.
        CLocalConfigDlg dlg(*doc, {});
        dlg.show();
        dlg.screenPage()->columnList()->setCurrentRow(4);
        dlg.screenPage()->deleteButton()->click();
        dlg.OnSave();
        ASSERT_EQ(dlg.result(), QDialog::Accepted);
    }
    EXPECT_TRUE(indexed(3));
}

TEST_F(ReportConfigDialog, CancelChangesNothing) {
    const fs::path conf = doc->ConfPath();
    const std::string projectBefore = ReadFileBytes(doc->projectDatabasePath);
    const std::string confBefore = ReadFileBytes(conf);
    const std::string storeBefore = ReadFileBytes(doc->resultStorePath);
    const auto six = Snapshot(Definition(6));
    const auto thirty = Snapshot(Definition(30));
    const auto titles = doc->Config().pageTitles;
    {
        CLocalConfigDlg dlg(*doc, {});
        dlg.show();
        EditTitlesAndLimits(dlg);
        dlg.screenPage()->columnList()->setCurrentRow(4);
        dlg.screenPage()->deleteButton()->click();
        dlg.reject();
    }
    doc->currentReportId = 30;
    {
        CLocalConfigDlg dlg(*doc, {});
        dlg.show();
        QComboBox* sub = dlg.screenPage()->subGroupCombo();
        ASSERT_EQ(sub->count(), 2);
        EXPECT_EQ(sub->currentText(), "Extern. Referrer URL");
        sub->setCurrentIndex(0);
        EXPECT_EQ(dlg.screenPage()->columnList()->item(1)->text(), "2-Targeted Page");
        dlg.reject();
    }
    EXPECT_EQ(Snapshot(Definition(6)), six);
    EXPECT_EQ(Snapshot(Definition(30)), thirty);
    EXPECT_EQ(doc->Config().pageTitles, titles);
    EXPECT_EQ(ReadFileBytes(doc->projectDatabasePath), projectBefore);
    EXPECT_EQ(ReadFileBytes(conf), confBefore);
    EXPECT_EQ(ReadFileBytes(doc->resultStorePath), storeBefore);
}

TEST_F(ReportConfigDialog, SubGroupSwitchRebuildsOnSave) {
    doc->currentReportId = 30;
    CLocalConfigDlg dlg(*doc, {});
    dlg.show();
    dlg.screenPage()->subGroupCombo()->setCurrentIndex(0);
    dlg.OnSave();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(Codes(Definition(30).columns), (std::vector<int>{4, 2, 0, 74}));
    EXPECT_EQ(Definition(30).columns[1].caption, "Targeted \\nPage");
    EXPECT_EQ(StoredRows(30, {0}), (std::vector<std::vector<std::string>>{{"www.example.org", "5"}}));
}

TEST_F(ReportConfigDialog, RefusalsLeaveTheDialogOpen) {
    struct Case {
        const char* name;
        std::function<void(CLocalConfigDlg&)> edit;
        const char* message;
    } cases[] = {
        {"a character above 255 in the output file",
         [](CLocalConfigDlg& d) {
             d.htmlPage()->outputFileEdit()->setText(QString::fromUtf16(u"pages\u0100.html"));
         },
         "Sorry, you can only type western characters"},
        {"a folder in the output file",
         [](CLocalConfigDlg& d) { d.htmlPage()->outputFileEdit()->setText("../pages.html"); },
         "plain file name"},
        {"an empty output file", [](CLocalConfigDlg& d) { d.htmlPage()->outputFileEdit()->clear(); },
         "plain file name"},
        {"too few columns",
         [](CLocalConfigDlg& d) {
             ClocalConfigChild1* s = d.screenPage();
             while (s->columnList()->count() > 1) {
                 s->columnList()->setCurrentRow(1);
                 s->deleteButton()->click();
             }
         },
         "You must leave at least 2 columns in this report"},
    };
    const std::string project = ReadFileBytes(doc->projectDatabasePath);
    const auto six = Snapshot(Definition(6));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages.Clear();
        CLocalConfigDlg dlg(*doc, {});
        dlg.show();
        dlg.htmlPage()->title1Edit()->setText("Changed");
        c.edit(dlg);
        dlg.OnSave();
        EXPECT_NE(dlg.result(), QDialog::Accepted);
        EXPECT_TRUE(messages.Saw(c.message));
        EXPECT_EQ(Snapshot(Definition(6)), six);
        EXPECT_EQ(ReadFileBytes(doc->projectDatabasePath), project);
    }
}

TEST_F(ReportConfigDialog, LimitsOfBothPages) {
    CLocalConfigDlg dlg(*doc, {});
    dlg.show();
    ClocalConfigChild1* screen = dlg.screenPage();
    EXPECT_EQ(screen->maxRowsEdit()->text(), "All");
    EXPECT_FALSE(dlg.htmlPage()->subGroupRecordsEdit()->isEnabled()) << "report 6 has no sub group";
    screen->maxRowsEdit()->setText("abc");
    screen->OnKillFocusMaxRows();
    EXPECT_EQ(screen->maxRowsEdit()->text(), "All");
    EXPECT_TRUE(messages.Saw("Max Number of rows displayed should be set to 'All' or a positive number"));
    screen->maxRowsEdit()->setText("12ab");
    dlg.htmlPage()->maxRecordsEdit()->setText("abc");
    dlg.OnSave();
    ASSERT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(Definition(6).max_number_displayed, 12);
    EXPECT_EQ(Definition(6).top_display, 0);
}

TEST_F(ReportConfigDialog, SubGroupLimitKeepsItsValueOnBadText) {
    doc->currentReportId = 30;
    const std::int32_t before = Definition(30).subTop_display;
    CLocalConfigDlg dlg(*doc, {});
    dlg.show();
    ASSERT_TRUE(dlg.htmlPage()->subGroupRecordsEdit()->isEnabled());
    dlg.htmlPage()->subGroupRecordsEdit()->setText("abc");
    dlg.OnSave();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_TRUE(messages.Saw("The maximum number of records should be set to 'All' or to a number"));
    EXPECT_EQ(Definition(30).subTop_display, before);
}

TEST_F(ReportConfigDialog, ReadOnlyDatabaseKeepsRows) {
    if (doc->Database()) doc->Database()->Close();
    SetWriteVersion(doc->projectDatabasePath, 3);
    const auto row = BasicDefRow(6);
    const auto fields = FieldRows("T_F6");
    const std::string store = ReadFileBytes(doc->resultStorePath);
    const auto six = Snapshot(Definition(6));
    CLocalConfigDlg dlg(*doc, {});
    dlg.show();
    EditTitlesAndLimits(dlg);
    dlg.screenPage()->columnList()->setCurrentRow(4);
    dlg.screenPage()->deleteButton()->click();
    dlg.OnSave();
    EXPECT_NE(dlg.result(), QDialog::Accepted);
    EXPECT_TRUE(messages.Saw(doc->projectDatabasePath.string()));
    EXPECT_EQ(BasicDefRow(6), row);
    EXPECT_EQ(FieldRows("T_F6"), fields);
    EXPECT_EQ(ReadFileBytes(doc->resultStorePath), store);
    EXPECT_EQ(Snapshot(Definition(6)), six);
    EXPECT_FALSE(doc->Config().pageTitles.contains("pages-example.html"));
}

TEST_F(ReportConfigDialog, CumulativeProjectsAskBeforeErasing) {
    struct Case {
        const char* name;
        int mode;
        const char* results; // the accumulated results, in the project folder
        MsgAnswer answer;
    } cases[] = {
        {"monthly, No", 1, "Months/2020-1.db", MsgAnswer::No},
        {"monthly, Yes", 1, "Months/2020-1.db", MsgAnswer::Yes},
        // Without its click-path store a yearly project is asked as well.
        {"yearly, No", 2, "YearlCumul.db", MsgAnswer::No},
        {"yearly, Yes", 2, "YearlCumul.db", MsgAnswer::Yes},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::u16string name = u"c" + std::u16string(1, static_cast<char16_t>(u'0' + n++));
        ASSERT_TRUE(doc->CreateProject(name, c.mode, "example.com", "Cumulative", "index.html"));
        doc->SetProjectName(name);
        ASSERT_TRUE(doc->ReloadProject(c.mode));
        doc->currentReportId = 6;
        const fs::path folder = doc->GetProjectFolder();
        fs::create_directories((folder / c.results).parent_path());
        std::ofstream(folder / c.results) << "accumulated";
        std::ofstream(folder / "err_404") << "404";
        const std::string project = ReadFileBytes(doc->projectDatabasePath);
        const auto six = Snapshot(Definition(6));
        messages.Clear();
        messages.Answer(c.answer);
        CLocalConfigDlg dlg(*doc, {});
        dlg.show();
        dlg.htmlPage()->title1Edit()->setText("Changed");
        dlg.screenPage()->columnList()->setCurrentRow(4);
        dlg.screenPage()->deleteButton()->click();
        dlg.OnSave();
        ASSERT_TRUE(messages.Saw("Erase the cumultive results ?"));
        if (c.answer == MsgAnswer::No) {
            EXPECT_NE(dlg.result(), QDialog::Accepted);
            EXPECT_EQ(ReadFileBytes(doc->projectDatabasePath), project);
            EXPECT_EQ(Snapshot(Definition(6)), six);
            EXPECT_TRUE(fs::exists(folder / c.results));
            EXPECT_EQ(dlg.screenPage()->columnList()->count(), 6) << "the edits stay";
        } else {
            EXPECT_EQ(dlg.result(), QDialog::Accepted);
            EXPECT_FALSE(fs::exists(folder / c.results));
            EXPECT_FALSE(fs::exists(folder / "err_404"));
            EXPECT_EQ(Definition(6).subtitle1_html, "Changed");
            EXPECT_EQ(Codes(Definition(6).columns), (std::vector<int>{2, 0, 81, 83, 130, 100}));
            EXPECT_EQ(FieldRows("T_F6").size(), 6u);
        }
    }
}

TEST_F(ReportConfigDialog, NoReportSelected) {
    struct Case {
        const char* name;
        std::int32_t report;
        const char* dataSource;
    } cases[] = {
        {"unknown report", 9999, nullptr}, {"NULL data source", 6, "NULL"}, {"empty data source", 6, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages.Clear();
        doc->currentReportId = c.report;
        if (c.dataSource) doc->project.reportDefinitions.at(c.report).text_col16 = c.dataSource;
        bool opened = false;
        EXPECT_FALSE(OnCurrentReportConfig(*doc, nullptr, [&](CLocalConfigDlg&) { opened = true; }));
        EXPECT_FALSE(opened);
        EXPECT_TRUE(messages.Saw("No Report Selected"));
    }
    doc->project.reportDefinitions.at(6).text_col16 = "PAGE";
    bool opened = false;
    EXPECT_TRUE(OnCurrentReportConfig(*doc, nullptr, [&](CLocalConfigDlg&) { opened = true; }));
    EXPECT_TRUE(opened);
}

TEST_F(ReportConfigColumns, PickerInsertsTheChosenColumn) {
    // The picker leaves kind 74 out; the entry still names the candidate it shows.
    const std::list<FieldReportsDefinition> candidates{
        {74, "Hidden"}, {100, "% returning visitors"}, {-1, "%", true}};
    ColumnPickerDlg picker(candidates);
    ASSERT_EQ(picker.fields()->count(), 2);
    picker.fields()->setCurrentIndex(0);
    picker.OnOk();
    ASSERT_TRUE(picker.Chosen());
    EXPECT_EQ(picker.Chosen()->fieldCode, 100);

    CLocalConfigDlg dlg(*doc, {});
    dlg.show();
    ClocalConfigChild1* screen = dlg.screenPage();
    // "% returning visitors" leaves the list and comes back after the first numeric column.
    screen->columnList()->setCurrentRow(6);
    screen->deleteButton()->click();
    screen->columnList()->setCurrentRow(1);
    bool shown = false;
    screen->runPicker = Pick("% returning visitors", &shown);
    screen->insertButton()->click();
    EXPECT_TRUE(shown);
    EXPECT_EQ(screen->columnList()->item(2)->text(), "3-% returning visitors");
    EXPECT_EQ(screen->Columns().GetColumns().size(), 7u);
    // Without a selected row nothing is offered.
    screen->columnList()->setCurrentRow(-1);
    screen->runPicker = [](ColumnPickerDlg&) { FAIL() << "the picker must not open"; };
    messages.Clear();
    screen->insertButton()->click();
    EXPECT_TRUE(messages.Saw("Please, select in the list after which field you wish to insert your column!"));
}

TEST_F(ReportConfigColumns, SortComboSkipsHiddenColumns) {
    // Kinds 74 and 90 before the chosen column are not in the combo and do not shift it.
    auto& columns = doc->project.reportDefinitions.at(6).columns;
    columns.insert(columns.begin() + 1, FieldReportsDefinition(90, "Hidden"));
    columns.insert(columns.begin() + 1, FieldReportsDefinition(74, "Hidden too"));
    CLocalConfigDlg dlg(*doc, {});
    dlg.show();
    QComboBox* sort = dlg.screenPage()->sortCombo();
    ASSERT_EQ(sort->count(), 7);
    EXPECT_EQ(sort->itemText(2), "Nb Visitors");
    sort->setCurrentIndex(2);
    EXPECT_EQ(dlg.screenPage()->Columns().sortKind, 81);
    EXPECT_EQ(dlg.screenPage()->columnList()->item(2)->text(), "3-Nb Visitors");
}

TEST_F(ReportConfigColumns, SubGroupKeepsItsFirstTwoRows) {
    doc->currentReportId = 30;
    CLocalConfigDlg dlg(*doc, {});
    dlg.show();
    QListWidget* list = dlg.screenPage()->columnList();
    list->setCurrentRow(0);
    EXPECT_TRUE(messages.Saw("You can just add a new column after the second one for this kind of report!"));
    EXPECT_EQ(list->currentRow(), 1);
    messages.Clear();
    dlg.screenPage()->deleteButton()->click();
    EXPECT_TRUE(messages.Saw("Forbidden operation on the second column!"));
    EXPECT_EQ(list->count(), 3) << "kind 74 is not listed";
}

TEST_F(ReportConfigColumns, SharedSpiderSettingIsExplainedOnce) {
    const std::string shared = "This field is shared by all the reports in the referer section";
    struct Case {
        std::int32_t report;
        bool explained;
    } cases[] = {{6, false}, {39, false}, {30, true}, {30, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.report);
        messages.Clear();
        doc->currentReportId = c.report;
        CLocalConfigDlg dlg(*doc, {});
        dlg.show();
        QComboBox* spiders = dlg.screenPage()->excludeSpiderCombo();
        spiders->setCurrentIndex(1 - spiders->currentIndex());
        dlg.screenPage()->excludeHumansCombo()->setCurrentIndex(0);
        EXPECT_EQ(messages.shown().size(), c.explained ? 1u : 0u);
        if (c.explained) EXPECT_TRUE(messages.Saw(shared));
    }
}

TEST_F(ReportConfigNetworkFilter, SaveAndCancel) {
    doc->currentReportId = 39;
    auto define = [](CLocalFilterPPCDlg& f) {
        f.includeCombo()->setCurrentIndex(1);
        f.fieldCombo()->setCurrentIndex(1);
        f.substringEdit()->setText(QString(70, QChar('x')));
        SaveScreenshot(f, "network-content-filter");
        f.OnSave();
    };
    {
        // Cancel of the configuration after Define Filter stores nothing.
        CLocalConfigDlg dlg(*doc, {});
        dlg.show();
        ASSERT_TRUE(dlg.screenPage()->defineFilterButton()->isEnabled());
        dlg.screenPage()->runFilter = define;
        dlg.screenPage()->defineFilterButton()->click();
        dlg.reject();
    }
    EXPECT_EQ(NetworkFilterRows(), 0);
    EXPECT_FALSE(doc->run.filters.networkContent.defined);
    {
        // Cancel of the filter dialog changes nothing on the page.
        CLocalConfigDlg dlg(*doc, {});
        dlg.show();
        dlg.screenPage()->runFilter = [](CLocalFilterPPCDlg& f) {
            f.includeCombo()->setCurrentIndex(1);
            f.reject();
        };
        dlg.screenPage()->defineFilterButton()->click();
        EXPECT_EQ(dlg.screenPage()->filterList()->count(), 0);
        dlg.OnSave();
        EXPECT_FALSE(messages.Saw("Your changes regarding this new filter"));
    }
    EXPECT_EQ(NetworkFilterRows(), 0);
    {
        CLocalConfigDlg dlg(*doc, {});
        dlg.show();
        dlg.screenPage()->runFilter = define;
        dlg.screenPage()->defineFilterButton()->click();
        const std::string token(60, 'x');
        ASSERT_EQ(dlg.screenPage()->filterList()->count(), 1);
        EXPECT_EQ(dlg.screenPage()->filterList()->item(0)->text().toStdString(),
                  "Exclude when Referrer Field contains the substring " + token);
        dlg.OnSave();
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
        EXPECT_TRUE(messages.Saw("Your changes regarding this new filter will be applied the next time"));
        std::string stored;
        EXPECT_EQ(NetworkFilterRows(&stored), 1);
        EXPECT_EQ(stored, token);
        EXPECT_TRUE(doc->run.filters.networkContent.defined);
    }
    {
        // The next run shows the filter; Delete Filter and Save remove it.
        CLocalConfigDlg dlg(*doc, {});
        dlg.show();
        ASSERT_EQ(dlg.screenPage()->filterList()->count(), 1);
        dlg.screenPage()->deleteFilterButton()->click();
        dlg.OnSave();
        EXPECT_EQ(NetworkFilterRows(), 0);
    }
}

TEST_F(ReportConfigNetworkFilter, OtherReportsOfferNoFilterButtons) {
    CLocalConfigDlg dlg(*doc, {{100, "contains", "shop", 0}});
    dlg.show();
    EXPECT_FALSE(dlg.screenPage()->defineFilterButton()->isEnabled());
    EXPECT_FALSE(dlg.screenPage()->deleteFilterButton()->isEnabled());
    ASSERT_EQ(dlg.screenPage()->filterList()->count(), 1);
    EXPECT_EQ(dlg.screenPage()->filterList()->item(0)->text().toStdString(),
              "% returning visitors" + std::string(9, ' ') + "contains shop");
}

} // namespace
} // namespace quarn
