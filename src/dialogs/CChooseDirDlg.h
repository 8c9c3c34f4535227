// "Choose your Output Directory": the folder tree, the mounted volumes, the path of the folder
// shown, a note from the caller, and "Create Directory" on the context menu.
#pragma once

#include <QDialog>

#include "ppc/KWOptimizer.h"

class QComboBox;
class QLabel;
class QLineEdit;

namespace quarn {

class CDirectoryTree;

class CChooseDirDlg : public QDialog {
    Q_OBJECT
public:
    // start: the folder shown first (empty: the process's current directory).
    explicit CChooseDirDlg(const QString& start = {}, QWidget* parent = nullptr);

    void SetNote(const QString& note);
    bool Cancelled() const { return cancelled_; }
    // The folder the user opened last; empty when none was opened.
    QString ChosenFolder() const { return chosen_; }
    // The folder the tree shows.
    QString CurrentPath() const;

    // "Create Directory": asks for the name, then CreateDirectory.
    void OnCreateDirectory();
    // Creates name in the chosen folder, or in the folder shown when none was chosen, and shows
    // the folder it was made in. False (after a message) when the name is too long or not a
    // plain name, or the folder cannot be created.
    bool CreateDirectory(const QString& name);
    void OnVolumeChanged(int index);

    // Cancel and Escape: the cancelled flag is set.
    void reject() override;

    CDirectoryTree* tree() const { return tree_; }
    QLineEdit* pathEdit() const { return path_; }
    QComboBox* volumes() const { return volumes_; }
    QLabel* note() const { return note_; }

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void ShowVolumeOf(const QString& path);

    CDirectoryTree* tree_;
    QLineEdit* path_;
    QComboBox* volumes_;
    QLabel* note_;
    QString chosen_;
    bool cancelled_ = false;
};

// The small name dialog of "Create Directory": Enter confirms, Esc cancels.
class CnewDirCreate : public QDialog {
    Q_OBJECT
public:
    explicit CnewDirCreate(QWidget* parent = nullptr);
    QString FolderName() const;
    QLineEdit* edit() const { return edit_; }

private:
    QLineEdit* edit_;
};

// The keyword-exclusion report's chooser: the dialog shown modally.
class DialogFolderChooser final : public OutputFolderChooser {
public:
    explicit DialogFolderChooser(QWidget* parent = nullptr) : parent_(parent) {}
    FolderChoice Choose(const std::string& note) override;

private:
    QWidget* parent_;
};

} // namespace quarn
