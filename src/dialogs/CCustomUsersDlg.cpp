#include "dialogs/CCustomUsersDlg.h"

#include <QComboBox>
#include <QDir>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include "app/CDaoViewDoc.h"
#include "app/CustomReportRun.h"
#include "dialogs/CustomReports.h"
#include "dialogs/DialogText.h"
#include "platform/Messages.h"
#include "ui/CDaoListView.h"
#include "ui/CMainFrameSplitter.h"
#include "ui/QuarnApplication.h"

namespace quarn {

CCustomUsersDlg::CCustomUsersDlg(CDaoViewDoc& doc, QWidget* parent, const QString& startFolder)
    : CResizingDialog(parent), doc_(doc) {
    setWindowTitle(QStringLiteral("Importing Users"));
    const QString root = startFolder.isEmpty() ? QDir::homePath() : startFolder;
    files_ = new QFileSystemModel(this);
    files_->setFilter(QDir::AllDirs | QDir::Files | QDir::NoDotAndDotDot);
    files_->setRootPath(root);
    tree_ = new QTreeView(this);
    tree_->setModel(files_);
    tree_->setRootIndex(files_->index(root));
    for (int c = 1; c < files_->columnCount(); ++c)
        tree_->hideColumn(c);
    tree_->header()->hide();
    path_ = new QLineEdit(this);
    path_->setReadOnly(true);
    connect(tree_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { path_->setText(files_->filePath(current)); });

    separator_ = new QComboBox(this);
    separator_->addItems({QStringLiteral("tab"), QStringLiteral(";"), QStringLiteral(",")});
    separator_->setCurrentIndex(0);
    bar_ = new QProgressBar(this);
    bar_->setRange(0, 100);
    bar_->setValue(0);
    messages_ = new QListWidget(this);
    parse_ = new QPushButton(QStringLiteral("Parse"), this);
    close_ = new QPushButton(QStringLiteral("Close"), this);
    connect(parse_, &QPushButton::clicked, this, [this] { OnParse(); });
    connect(close_, &QPushButton::clicked, this, &CCustomUsersDlg::reject);
    timer_ = new QTimer(this);
    timer_->setInterval(1000);
    connect(timer_, &QTimer::timeout, this, [this] { bar_->setValue(progress_.percent); });

    auto* options = new QHBoxLayout;
    options->addWidget(new QLabel(QStringLiteral("separator between fields:"), this));
    options->addWidget(separator_);
    options->addStretch();
    options->addWidget(new QLabel(QStringLiteral("F1 Help"), this));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(bar_, 1);
    buttons->addWidget(parse_);
    buttons->addWidget(close_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(path_);
    layout->addWidget(tree_, 3);
    layout->addLayout(options);
    layout->addWidget(messages_, 1);
    layout->addLayout(buttons);
    resize(520, 480);
}

CCustomUsersDlg::~CCustomUsersDlg() {
    progress_.cancel = true;
    if (worker_.joinable()) worker_.join();
}

void CCustomUsersDlg::SelectPath(const QString& path) {
    const QModelIndex index = files_->index(path);
    if (index.isValid()) tree_->setCurrentIndex(index);
    path_->setText(path);
}

bool CCustomUsersDlg::OnParse() {
    if (progress_.busy) return false;
    if (worker_.joinable()) worker_.join(); // the previous import has ended: its thread is done
    progress_.busy = true;
    progress_.percent = 0;
    progress_.cancel = false;
    messages_->clear();
    bar_->setValue(0);
    timer_->start();
    const int sep = separator_->currentIndex();
    const UsersImportRequest request =
        UsersImportRequestOf(doc_, std::filesystem::path(path_->text().toStdU16String()),
                             sep == 1   ? ';'
                             : sep == 2 ? ','
                                        : '\t');
    worker_ = std::thread([this, request] {
        UsersImportResult result = ImportUsers(request, progress_);
        QMetaObject::invokeMethod(
            this,
            [this, r = std::move(result)]() mutable {
                result_ = std::move(r);
                OnJobEnded();
            },
            Qt::QueuedConnection);
    });
    return true;
}

void CCustomUsersDlg::OnJobEnded() {
    if (worker_.joinable()) worker_.join();
    progress_.busy = false;
    timer_->stop();
    bar_->setValue(progress_.percent);
    for (const std::string& m : result_.messages)
        messages_->addItem(AnsiToQt(m));
    emit importEnded();
    if (closeWhenEnded_) {
        QDialog::reject();
        return;
    }
    if (result_.completed) ShowMessage("Task Completed", MsgIcon::Information);
}

void CCustomUsersDlg::reject() {
    if (progress_.busy) {
        progress_.cancel = true;
        closeWhenEnded_ = true;
        return;
    }
    QDialog::reject();
}

void InstallCustomUsersCommand(QuarnStartup& app) {
    QWidget* parent = app.mainWindow();
    CDaoViewDoc& doc = *app.document();
    CMainFrameSplitter* frame = app.frame();
    CDaoListView* list = frame ? &frame->List() : nullptr;
    app.OfferCommand(ViewCommand::CustomUsers, [&doc, parent, list](std::int32_t) {
        {
            CCustomUsersDlg dialog(doc, parent);
            dialog.exec();
        }
        // What was imported is offered at once as the custom report's columns.
        ShowCustomReportsDlg(doc, parent, [list](std::int32_t id) {
            if (list) list->ShowReport(id);
        });
    });
}

} // namespace quarn
