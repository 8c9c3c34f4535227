// "Choose your Output Directory" driven through its tree, its buttons and "Create Directory".
#include <gtest/gtest.h>

#include <QDir>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>

#include "Screenshots.h"
#include "ScriptedMessages.h"
#include "TempDir.h"
#include "dialogs/CChooseDirDlg.h"
#include "dialogs/CDirectoryTree.h"

namespace quarn::test {
namespace {

QString Q(const std::filesystem::path& p) { return QString::fromStdString(p.string()); }

class OutputFolderChooser : public ::testing::Test {
protected:
    OutputFolderChooser() { std::filesystem::create_directories(dir / "reports" / "2024"); }
    TempDir dir;
    ScriptedMessages messages;
};

TEST_F(OutputFolderChooser, OkAtOnceChoosesNothingAndTheCallerTakesTheFolderShown) {
    const std::filesystem::path before = std::filesystem::current_path();
    CChooseDirDlg dialog(Q(dir.path()));
    dialog.SetNote("Output file: KeyWordExclusion_default.html");
    EXPECT_EQ(dialog.pathEdit()->text(), Q(dir.path()));
    EXPECT_EQ(dialog.note()->text(), "Output file: KeyWordExclusion_default.html");
    SaveScreenshot(dialog, "output-folder");
    dialog.accept();
    EXPECT_FALSE(dialog.Cancelled());
    EXPECT_TRUE(dialog.ChosenFolder().isEmpty());
    EXPECT_EQ(dialog.CurrentPath(), Q(dir.path()));
    EXPECT_EQ(std::filesystem::current_path(), before); // the process's folder never moves
}

TEST_F(OutputFolderChooser, OpeningAFolderChoosesItAndCancelIsReportedWhateverWasOpened) {
    CChooseDirDlg dialog(Q(dir.path()));
    CDirectoryTree& tree = *dialog.tree();
    tree.OpenItem(tree.Model()->index(Q(dir / "reports")));
    EXPECT_EQ(dialog.ChosenFolder(), Q(dir / "reports"));
    EXPECT_EQ(dialog.pathEdit()->text(), Q(dir / "reports"));
    dialog.reject();
    EXPECT_TRUE(dialog.Cancelled());
}

TEST_F(OutputFolderChooser, CreateDirectoryMakesTheFolderInTheChosenOrShownFolder) {
    CChooseDirDlg dialog(Q(dir.path()));
    // Nothing opened yet: the folder shown receives it.
    ASSERT_TRUE(dialog.CreateDirectory("first"));
    EXPECT_TRUE(std::filesystem::is_directory(dir / "first"));
    EXPECT_EQ(dialog.CurrentPath(), Q(dir.path()));

    dialog.tree()->OpenItem(dialog.tree()->Model()->index(Q(dir / "reports")));
    ASSERT_TRUE(dialog.CreateDirectory("second"));
    EXPECT_TRUE(std::filesystem::is_directory(dir / "reports" / "second"));
    EXPECT_EQ(dialog.CurrentPath(), Q(dir / "reports"));
    EXPECT_TRUE(messages.shown().empty());

    struct Refused {
        QString name;
        const char* message;
    };
    const Refused refused[] = {
        {QString(256, 'n'), "too long"},
        {"a/b", "cannot hold a slash"},
        {"..", "cannot hold a slash"},
    };
    for (const Refused& r : refused) {
        messages.Clear();
        EXPECT_FALSE(dialog.CreateDirectory(r.name)) << r.message;
        EXPECT_TRUE(messages.Saw(r.message)) << r.message;
    }
    // A folder that cannot be made: its name is taken by a file.
    dir.Write("reports/taken", "x");
    messages.Clear();
    EXPECT_FALSE(dialog.CreateDirectory("taken"));
    EXPECT_TRUE(messages.Saw("could not be created"));
}

TEST_F(OutputFolderChooser, ListingFilesIsTheTreesOwnSetting) {
    dir.Write("reports/list.txt", "x");
    CDirectoryTree listing;
    listing.SetListFiles(true);
    CDirectoryTree folders;
    EXPECT_TRUE(listing.ListFiles());
    EXPECT_FALSE(folders.ListFiles());
    EXPECT_TRUE(listing.Model()->filter() & QDir::Files);
    EXPECT_FALSE(folders.Model()->filter() & QDir::Files);
    listing.ShowPath(Q(dir / "reports"));
    listing.OpenItem(listing.Model()->index(Q(dir / "reports" / "list.txt")));
    EXPECT_EQ(listing.GetCurrentPath(), Q(dir / "reports" / "list.txt"));
}

} // namespace
} // namespace quarn::test
