#include "dialogs/CDirectoryTree.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QStorageInfo>

namespace quarn {

CDirectoryTree::CDirectoryTree(QWidget* parent) : QTreeView(parent), model_(new QFileSystemModel(this)) {
    model_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    model_->setReadOnly(true);
    setModel(model_);
    for (int column = 1; column < model_->columnCount(); ++column) hideColumn(column);
    header()->hide();
    setExpandsOnDoubleClick(false);
    connect(this, &QTreeView::activated, this, &CDirectoryTree::OpenItem);
}

void CDirectoryTree::SetListFiles(bool on) {
    listFiles_ = on;
    model_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives | (on ? QDir::Files : QDir::Filters()));
}

bool CDirectoryTree::ShowPath(const QString& folder) {
    const QString path = QDir::cleanPath(QFileInfo(folder.isEmpty() ? QDir::currentPath() : folder).absoluteFilePath());
    if (!QFileInfo(path).isDir()) return false;
    const QString volume = QStorageInfo(path).rootPath();
    model_->setRootPath(path);
    setRootIndex(model_->index(volume.isEmpty() ? QDir::rootPath() : volume));
    const QModelIndex index = model_->index(path);
    for (QModelIndex up = index.parent(); up.isValid(); up = up.parent()) expand(up);
    expand(index);
    setCurrentIndex(index);
    scrollTo(index);
    currentPath_ = path;
    return true;
}

void CDirectoryTree::OpenItem(const QModelIndex& index) {
    if (!index.isValid()) return;
    const QString path = model_->filePath(index);
    if (model_->isDir(index)) {
        model_->setRootPath(path);
        expand(index);
    } else if (!listFiles_) {
        return;
    }
    currentPath_ = path;
    emit ItemOpened(path);
}

} // namespace quarn
