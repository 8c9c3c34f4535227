// "Importing Users": picks a users' details file in a folder tree and imports it on a worker of
// its own, with its progress, and lists the rows it could not tie to a visitor.
#pragma once

#include <memory>
#include <thread>

#include "output/UsersDetails.h"
#include "ui/CResizingDialog.h"

class QComboBox;
class QFileSystemModel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QTimer;
class QTreeView;

namespace quarn {

class CDaoViewDoc;
class QuarnStartup;

class CCustomUsersDlg : public CResizingDialog {
    Q_OBJECT
  public:
    // startFolder: where the tree opens (the home folder when empty).
    explicit CCustomUsersDlg(CDaoViewDoc& doc, QWidget* parent = nullptr, const QString& startFolder = {});
    ~CCustomUsersDlg() override;

    // "Parse": starts an import of the selected file; refused (false) while one runs.
    bool OnParse();
    bool Busy() const { return progress_.busy; }
    // Picks a file as a click in the tree does.
    void SelectPath(const QString& path);

    QLineEdit* pathEdit() const { return path_; }
    QComboBox* separator() const { return separator_; }
    QProgressBar* progressBar() const { return bar_; }
    QPushButton* parseButton() const { return parse_; }
    QPushButton* closeButton() const { return close_; }
    QListWidget* messages() const { return messages_; }
    const UsersImportResult& LastResult() const { return result_; }

    // Close, Escape and the close box: while an import runs it is asked to stop, and the dialog
    // closes once it has ended.
    void reject() override;

  signals:
    void importEnded();

  private:
    void OnJobEnded();

    CDaoViewDoc& doc_;
    QFileSystemModel* files_;
    QTreeView* tree_;
    QLineEdit* path_;
    QComboBox* separator_;
    QProgressBar* bar_;
    QPushButton* parse_;
    QPushButton* close_;
    QListWidget* messages_;
    QTimer* timer_;
    UsersImportProgress progress_;
    UsersImportResult result_;
    std::thread worker_;
    bool closeWhenEnded_ = false;
};

// Import > "User's Details".
void InstallCustomUsersCommand(QuarnStartup& app);

} // namespace quarn
