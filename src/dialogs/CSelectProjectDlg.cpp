#include "dialogs/CSelectProjectDlg.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

#include "app/CDaoViewDoc.h"
#include "dialogs/DialogText.h"
#include "platform/Messages.h"

namespace quarn {

CSelectProjectDlg::CSelectProjectDlg(CDaoViewDoc& doc, QWidget* parent) : CResizingDialog(parent), doc_(doc) {
    setWindowTitle(QStringLiteral("Select Project"));
    list_ = new QTableView(this);
    model_ = new QStandardItemModel(0, 5, this);
    model_->setHorizontalHeaderLabels({QStringLiteral("Project"), QStringLiteral("Size (MB)"),
                                       QStringLiteral("Proj. type"), QStringLiteral("Domain"),
                                       QStringLiteral("Description")});
    list_->setModel(model_);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setSortingEnabled(false);
    list_->verticalHeader()->hide();
    const int widths[] = {140, 60, 130, 100, 210};
    for (int c = 0; c < 5; ++c)
        list_->setColumnWidth(c, widths[c]);

    auto* buttons = new QDialogButtonBox(this);
    auto* open = buttons->addButton(QStringLiteral("Open"), QDialogButtonBox::AcceptRole);
    auto* del = buttons->addButton(QStringLiteral("Delete"), QDialogButtonBox::ActionRole);
    buttons->addButton(QDialogButtonBox::Cancel);
    connect(open, &QPushButton::clicked, this, &CSelectProjectDlg::OnOpen);
    connect(del, &QPushButton::clicked, this, &CSelectProjectDlg::OnDelete);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list_);
    layout->addWidget(buttons);
    resize(680, 320);
    FillList();
}

void CSelectProjectDlg::FillList() {
    model_->removeRows(0, model_->rowCount());
    std::vector<std::string> messages;
    rows_ = ListProjects(doc_.GetDataFolder(), messages);
    for (const ProjectListRow& r : rows_) {
        auto* size = new QStandardItem(QString::fromStdString(FolderSizeText(r.bytes)));
        size->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        auto* name = new QStandardItem(QString::fromStdU16String(r.name));
        name->setTextAlignment(Qt::AlignCenter);
        model_->appendRow({name, size, new QStandardItem(QString::fromUtf8(ProjectListTypeText(r.type))),
                           new QStandardItem(AnsiToQt(r.domain)),
                           new QStandardItem(AnsiToQt(r.description))});
    }
    list_->clearSelection();
    list_->setCurrentIndex(QModelIndex());
    for (const std::string& m : messages)
        ShowMessage(m, MsgIcon::Exclamation);
}

int CSelectProjectDlg::SelectedRow() const {
    const QModelIndexList selected = list_->selectionModel()->selectedRows();
    return selected.isEmpty() ? -1 : selected.front().row();
}

void CSelectProjectDlg::OnOpen() {
    const int row = SelectedRow();
    if (row < 0 || row >= static_cast<int>(rows_.size())) {
        ShowMessage("You didn't select any project!", MsgIcon::Exclamation);
        return;
    }
    const ProjectListRow r = rows_[static_cast<std::size_t>(row)];
    SelectProject(doc_, r.name, r.type);
    accept();
    doc_.ReloadProject(2);
}

void CSelectProjectDlg::OnDelete() {
    const int row = SelectedRow();
    if (row < 0 || row >= static_cast<int>(rows_.size())) return;
    if (row == 0) {
        ShowMessage("Sorry, deleting the default project can prevent the system to work properly",
                    MsgIcon::Exclamation);
        return;
    }
    const ProjectListRow& r = rows_[static_cast<std::size_t>(row)];
    if (Messages().Show("You are about to erase this project:" + Utf16ToUtf8(r.name) + ". Confirm ?", "",
                        MsgIcon::Question, MsgButtons::YesNo) != MsgAnswer::Yes)
        return;
    DeleteProject(doc_, r.name);
    FillList();
}

} // namespace quarn
