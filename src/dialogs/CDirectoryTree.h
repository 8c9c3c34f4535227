// The folder tree of the output folder chooser and of the users'-details import: the folders
// of the file system with the current folder selected and opened; a folder is opened by a
// double-click or Enter. Whether files are listed too is this tree's own setting.
#pragma once

#include <QTreeView>

class QFileSystemModel;

namespace quarn {

class CDirectoryTree : public QTreeView {
    Q_OBJECT
public:
    explicit CDirectoryTree(QWidget* parent = nullptr);

    // Shows folder (empty: the process's current directory, which is only read) and makes it
    // the current path. False when the folder does not exist.
    bool ShowPath(const QString& folder);
    QString GetCurrentPath() const { return currentPath_; }
    void SetListFiles(bool on);
    bool ListFiles() const { return listFiles_; }
    // Opens the item: a folder or file at index becomes the current path and is announced.
    void OpenItem(const QModelIndex& index);
    QFileSystemModel* Model() const { return model_; }

signals:
    // A folder (or, when files are listed, a file) was opened.
    void ItemOpened(const QString& path);

private:
    QFileSystemModel* model_;
    QString currentPath_;
    bool listFiles_ = false;
};

} // namespace quarn
