// The users' details import window, driven through its controls on a real document.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QEventLoop>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <fstream>

#include "Screenshots.h"
#include "ScriptedMessages.h"
#include "TempDir.h"
#include "app/CDaoViewDoc.h"
#include "app/ProjectFiles.h"
#include "dialogs/CCustomUsersDlg.h"
#include "store/DBInterface.h"

namespace fs = std::filesystem;

namespace quarn {
namespace {

class UsersImportDialog : public ::testing::Test {
  protected:
    void SetUp() override {
        doc = std::make_unique<CDaoViewDoc>(data.path());
        ASSERT_TRUE(doc->OnNewDocument());
        doc->resultStorePath = data.path() / "project" / "results.db";
        doc->runStorePath = doc->resultStorePath; // the click-path store is the run's
        fs::create_directories(doc->resultStorePath.parent_path());
        DBInterface store;
        ASSERT_EQ(store.createDatabase(ClickPathStoreOf(doc->resultStorePath)), 0);
        std::ofstream(file, std::ios::binary) << "USER_ID\tCOOKIE\tSTRING\nu1\tck-a\tone\nu2\t\ttwo\n";
        messages.Clear();
    }
    // Runs the events until the import has ended (a minute at most, so that a hang fails).
    bool WaitForEnd(CCustomUsersDlg& dlg) {
        if (!dlg.Busy()) return true;
        QEventLoop loop;
        QObject::connect(&dlg, &CCustomUsersDlg::importEnded, &loop, &QEventLoop::quit);
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        loop.exec();
        return !dlg.Busy();
    }
    std::string Read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    test::TempDir data;
    test::ScriptedMessages messages;
    std::unique_ptr<CDaoViewDoc> doc;
    fs::path file = data.path() / "users.txt";
};

TEST_F(UsersImportDialog, ParsesAFileToTheEndAndListsItsUnmatchedRows) {
    CCustomUsersDlg dlg(*doc, nullptr, QString::fromStdString(data.path().string()));
    dlg.show();
    EXPECT_EQ(dlg.windowTitle(), "Importing Users");
    EXPECT_EQ(dlg.separator()->currentText(), "tab");
    dlg.SelectPath(QString::fromStdString(file.string()));
    EXPECT_EQ(dlg.pathEdit()->text().toStdString(), file.string());
    dlg.parseButton()->click();
    ASSERT_TRUE(WaitForEnd(dlg));
    test::SaveScreenshot(dlg, "importing-users");
    ASSERT_TRUE(dlg.LastResult().completed);
    EXPECT_EQ(dlg.progressBar()->value(), 100);
    ASSERT_EQ(dlg.messages()->count(), 1);
    EXPECT_EQ(dlg.messages()->item(0)->text(), "Cannot assign cookie");
    EXPECT_TRUE(messages.Saw("Task Completed"));
    EXPECT_EQ(Read(data.path() / "db" / "mp_cookiesUserIds"), "ck-a,u1\n");
    EXPECT_TRUE(dlg.isVisible());
}

TEST_F(UsersImportDialog, CloseDuringAnImportWaitsForItAndASecondParseIsRefused) {
    CCustomUsersDlg dlg(*doc, nullptr, QString::fromStdString(data.path().string()));
    dlg.show();
    dlg.SelectPath(QString::fromStdString(file.string()));
    ASSERT_TRUE(dlg.OnParse());
    EXPECT_FALSE(dlg.OnParse()) << "one import at a time";
    dlg.closeButton()->click();
    EXPECT_TRUE(dlg.isVisible()) << "the import has not told the window it ended yet";
    ASSERT_TRUE(WaitForEnd(dlg));
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    EXPECT_FALSE(messages.Saw("Task Completed"));
}

TEST_F(UsersImportDialog, CancelClosesAtOnceWhenNoImportRuns) {
    std::ofstream(file, std::ios::binary) << "USER_ID\tEMAIL\nu1\tx\n";
    CCustomUsersDlg dlg(*doc, nullptr, QString::fromStdString(data.path().string()));
    dlg.show();
    dlg.SelectPath(QString::fromStdString(file.string()));
    dlg.parseButton()->click();
    ASSERT_TRUE(WaitForEnd(dlg));
    EXPECT_TRUE(messages.Saw("Error in the file header:EMAIL"));
    EXPECT_FALSE(fs::exists(data.path() / "db" / "mp_mainTable"));
    dlg.reject();
    EXPECT_FALSE(dlg.isVisible());
}

} // namespace
} // namespace quarn
