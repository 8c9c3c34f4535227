#include "dialogs/CSelectQueryExtDlg.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/CDaoViewDoc.h"
#include "app/GlobalConfig.h"
#include "dialogs/DialogText.h"
#include "dialogs/GlobalConfigWidgets.h"
#include "platform/Messages.h"

namespace quarn {

CSelectQueryExtDlg::CSelectQueryExtDlg(CDaoViewDoc& doc, int kind, QWidget* parent)
    : CResizingDialog(parent), kind_(kind), lists_(doc.project.queryLists) {
    setWindowTitle(kind == 0 ? QStringLiteral("queries to discard") : QStringLiteral("queries to keep"));
    list_ = MakeReportList(this, {QStringLiteral("Page"), QStringLiteral("query/queries")}, {300, 220});
    auto* remove = new QPushButton(QStringLiteral("Delete"), this);
    page_ = new QLineEdit(QString::fromLatin1(kAllPagesText), this);
    page_->setMaxLength(1024);
    names_ = new QLineEdit(this);
    names_->setMaxLength(600);
    auto* add = new QPushButton(QStringLiteral("Add"), this);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("Save"), QDialogButtonBox::AcceptRole);

    auto* form = new QFormLayout;
    form->setRowWrapPolicy(QFormLayout::WrapAllRows);
    form->addRow(QStringLiteral("Apply the condition to (page name that preceeds the character '?'):"),
                 page_);
    form->addRow(QStringLiteral("Query segment to discard or keep:"), names_);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(add);
    row->addWidget(remove);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list_);
    layout->addLayout(form);
    layout->addLayout(row);
    layout->addWidget(WrappedNote(
        QStringLiteral(
            "Tip: for a page like /mypage.asp?id=6&&sess=972&&page=999 if you wish to remove sess=972, type "
            "sess in the above box. If you have more than one query variables, use a comma between each."),
        this));
    layout->addWidget(buttons);
    connect(add, &QPushButton::clicked, this, &CSelectQueryExtDlg::OnAdd);
    connect(remove, &QPushButton::clicked, this, &CSelectQueryExtDlg::OnDelete);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    RefillList();
    resize(560, 420);
}

void CSelectQueryExtDlg::RefillList() {
    list_->setRowCount(0);
    for (const auto& [page, names] : Edited())
        AppendListRow(list_, {AnsiToQt(QueryPageText(page)), AnsiToQt(JoinQueryNames(names))});
}

void CSelectQueryExtDlg::OnAdd() {
    std::string message;
    if (!AddQueryNames(Edited(), QtToAnsi(page_->text(), 300), QtToAnsi(names_->text(), 300), message)) {
        ShowMessage(message);
        return;
    }
    RefillList();
    page_->setText(QString::fromLatin1(kAllPagesText));
    names_->clear();
    modified_ = true;
}

void CSelectQueryExtDlg::OnDelete() {
    const std::vector<int> rows = SelectedListRows(list_);
    if (rows.empty()) {
        ShowMessage("Please select the line that you wish to delete");
        return;
    }
    std::string page = QtToAnsi(list_->item(rows.front(), 0)->text());
    if (page == kAllPagesText) page = "*";
    Edited().erase(page);
    modified_ = true;
    RefillList();
}

QueryExtensionList CSelectQueryExtDlg::Rekeyed(const QueryExtensionList& list) {
    QueryExtensionList out = list;
    const auto it = out.find(kAllPagesText);
    if (it != out.end()) {
        std::vector<std::string> names = std::move(it->second);
        out.erase(it);
        out.emplace("*", std::move(names)); // an existing "*" entry stays
    }
    return out;
}

bool EditQueryListModally(CDaoViewDoc& doc, int kind, QueryExtensionList& list) {
    CSelectQueryExtDlg dlg(doc, kind);
    dlg.exec();
    if (!dlg.Modified()) return false;
    list = kind == 0 ? dlg.GetDiscardList() : dlg.GetKeepList();
    return true;
}

} // namespace quarn
