#include "dialogs/CChooseDirDlg.h"

#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QStorageInfo>
#include <QVBoxLayout>

#include "dialogs/CDirectoryTree.h"
#include "platform/Messages.h"

namespace quarn {

namespace {

constexpr int kMaxNameBytes = 255;

std::filesystem::path PathOf(const QString& text) { return std::filesystem::path(text.toStdU16String()); }

} // namespace

CChooseDirDlg::CChooseDirDlg(const QString& start, QWidget* parent) : QDialog(parent) {
    setWindowTitle("Choose your Output Directory");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("Directory Name:", this));
    path_ = new QLineEdit(this);
    path_->setReadOnly(true);
    layout->addWidget(path_);
    tree_ = new CDirectoryTree(this);
    tree_->setContextMenuPolicy(Qt::DefaultContextMenu);
    layout->addWidget(tree_, 1);
    volumes_ = new QComboBox(this);
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        QString text = volume.rootPath();
        if (!volume.name().isEmpty()) text += "  " + volume.name();
        volumes_->addItem(text, volume.rootPath());
    }
    layout->addWidget(volumes_);
    note_ = new QLabel(this);
    layout->addWidget(note_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CChooseDirDlg::reject);
    connect(tree_, &CDirectoryTree::ItemOpened, this, [this](const QString& path) {
        chosen_ = path;
        path_->setText(path);
    });

    tree_->ShowPath(start);
    path_->setText(tree_->GetCurrentPath());
    ShowVolumeOf(tree_->GetCurrentPath());
    connect(volumes_, &QComboBox::currentIndexChanged, this, &CChooseDirDlg::OnVolumeChanged);
    resize(460, 480);
}

void CChooseDirDlg::SetNote(const QString& note) { note_->setText(note); }

QString CChooseDirDlg::CurrentPath() const { return tree_->GetCurrentPath(); }

void CChooseDirDlg::ShowVolumeOf(const QString& path) {
    const int at = volumes_->findData(QStorageInfo(path).rootPath());
    if (at >= 0) {
        const QSignalBlocker block(volumes_);
        volumes_->setCurrentIndex(at);
    }
}

void CChooseDirDlg::OnVolumeChanged(int index) {
    const QString root = volumes_->itemData(index).toString();
    const QStorageInfo volume(root);
    if (!volume.isValid() || !volume.isReady() || !tree_->ShowPath(root)) {
        ShowMessage("Drive " + root.toStdString() + ": is not ready.");
        ShowVolumeOf(tree_->GetCurrentPath());
        return;
    }
    path_->setText(tree_->GetCurrentPath());
}

void CChooseDirDlg::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    QAction* create = menu.addAction("Create Directory");
    if (menu.exec(event->globalPos()) == create) OnCreateDirectory();
}

void CChooseDirDlg::OnCreateDirectory() {
    CnewDirCreate ask(this);
    if (ask.exec() != QDialog::Accepted) return;
    CreateDirectory(ask.FolderName());
}

bool CChooseDirDlg::CreateDirectory(const QString& name) {
    if (name.isEmpty()) return false;
    if (name.toUtf8().size() > kMaxNameBytes) {
        ShowMessage("The folder name is too long: at most 255 bytes.");
        return false;
    }
    if (name.contains('/') || name.contains(QChar(0)) || name == "." || name == "..") {
        ShowMessage("A folder name cannot hold a slash, nor be \".\" or \"..\".");
        return false;
    }
    // Before any folder was opened the folder shown is the one the user looks at.
    const QString parent = chosen_.isEmpty() ? tree_->GetCurrentPath() : chosen_;
    const QString folder = QDir(parent).filePath(name);
    std::error_code ec;
    std::filesystem::create_directory(PathOf(folder), ec);
    if (!QFileInfo(folder).isDir()) {
        ShowMessage("The folder could not be created:\r\n" + folder.toStdString());
        return false;
    }
    tree_->ShowPath(parent);
    path_->setText(tree_->GetCurrentPath());
    return true;
}

void CChooseDirDlg::reject() {
    cancelled_ = true;
    QDialog::reject();
}

CnewDirCreate::CnewDirCreate(QWidget* parent) : QDialog(parent, Qt::Popup | Qt::FramelessWindowHint) {
    auto* layout = new QVBoxLayout(this);
    edit_ = new QLineEdit(this);
    layout->addWidget(edit_);
    connect(edit_, &QLineEdit::returnPressed, this, &QDialog::accept);
}

QString CnewDirCreate::FolderName() const { return edit_->text().trimmed(); }

FolderChoice DialogFolderChooser::Choose(const std::string& note) {
    CChooseDirDlg dialog({}, parent_);
    dialog.SetNote(QString::fromStdString(note));
    dialog.exec();
    return {dialog.Cancelled(), PathOf(dialog.ChosenFolder()), PathOf(dialog.CurrentPath())};
}

} // namespace quarn
