#include "dialogs/CDefineVHosts.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

#include "app/CDaoViewDoc.h"
#include "dialogs/DialogText.h"
#include "platform/Messages.h"
#include "util/SiteContext.h"

namespace quarn {

namespace {
constexpr char kExampleHost[] = "blog.example.com";
}

CDefineVHosts::CDefineVHosts(CDaoViewDoc& doc, QWidget* parent)
    : CResizingDialog(parent), doc_(doc), mainDomain_(CurrentSite().siteDomain) {
    setWindowTitle(QStringLiteral("Defining Virtual Hosts"));
    list_ = new QTableView(this);
    model_ = new QStandardItemModel(0, 2, this);
    model_->setHorizontalHeaderLabels(
        {QStringLiteral("Virtual domain name"), QStringLiteral("Relative path to main domain")});
    list_->setModel(model_);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->verticalHeader()->hide();
    list_->setColumnWidth(0, 200);
    list_->setColumnWidth(1, 250);

    domain_ = new QLineEdit(this);
    domain_->setMaxLength(600);
    path_ = new QLineEdit(this);
    path_->setMaxLength(600);
    auto* group = new QGroupBox(QStringLiteral("Equivalences"), this);
    auto* form = new QFormLayout(group);
    form->addRow(QStringLiteral("Virtual domain (host)  name:"), domain_);
    form->addRow(QStringLiteral("Relative path to main domain:"), path_);

    auto* add = new QPushButton(QStringLiteral("Add"), this);
    auto* del = new QPushButton(QStringLiteral("Delete"), this);
    auto* modify = new QPushButton(QStringLiteral("Modify"), this);
    connect(add, &QPushButton::clicked, this, &CDefineVHosts::OnAdd);
    connect(del, &QPushButton::clicked, this, &CDefineVHosts::OnDelete);
    connect(modify, &QPushButton::clicked, this, &CDefineVHosts::OnModify);
    auto* rowButtons = new QHBoxLayout;
    rowButtons->addWidget(add);
    rowButtons->addWidget(del);
    rowButtons->addWidget(modify);
    rowButtons->addStretch();

    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("Save"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &CDefineVHosts::OnSave);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* explanation = new QLabel(
        QStringLiteral(
            "A page of the virtual host is the same page as the one found under the relative path of the "
            "main domain.\nHint: If the root page of your sub-domain(s) is the same than your main "
            "domain's root page, you don't need to define your virtual hosts. Otherwise, the virtual host "
            "field must exist in your log file(s)"),
        this);
    explanation->setWordWrap(true);
    explanation->setTextFormat(Qt::PlainText);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list_);
    layout->addWidget(group);
    layout->addLayout(rowButtons);
    layout->addWidget(explanation);
    layout->addWidget(buttons);
    resize(520, 420);
}

void CDefineVHosts::showEvent(QShowEvent* event) {
    if (!initialised_) {
        initialised_ = true;
        if (!target_) target_ = &doc_.project.virtualHosts;
        working_ = *target_;
        Fill();
        path_->setText(QStringLiteral("/"));
    }
    CResizingDialog::showEvent(event);
}

void CDefineVHosts::Fill() {
    model_->removeRows(0, model_->rowCount());
    for (const auto& [host, path] : working_) {
        QList<QStandardItem*> row{new QStandardItem(AnsiToQt(host)), new QStandardItem(AnsiToQt(path))};
        model_->appendRow(row);
    }
}

void CDefineVHosts::OnAdd() {
    std::string host = QtToAnsi(domain_->text(), 300);
    if (host.size() < 2) {
        ShowMessage(std::string("The name of the virtual domain (like ") + kExampleHost + ") is mandatory",
                    MsgIcon::Exclamation);
        return;
    }
    if (host.front() == '/') {
        ShowMessage(
            std::string(
                "Your virtual domain cannot start with a '/'; an example of a valid names would be ") +
                kExampleHost,
            MsgIcon::Exclamation);
        return;
    }
    if (host.size() > 7 && host.compare(0, 7, "http://") == 0) host.erase(0, 7);
    std::string path = QtToAnsi(path_->text(), 300);
    if (path.size() < 2) {
        ShowMessage(
            "You must define a path with respect to the main domain. You don't need to define a relative "
            "path "
            "if the root directory of your sub domain is the same than the root directory of your main "
            "domain. See the help regarding valid paths",
            MsgIcon::Exclamation);
        return;
    }
    if (path.back() != '/') path += '/';
    if (host.find(mainDomain_) == std::string::npos) {
        ShowMessage(
            "The main domain:" + AnsiToUtf8(mainDomain_) +
                " wasn't detected in your sub domain name as it should be. A typical valid sub domain "
                "would be " +
                kExampleHost,
            MsgIcon::Exclamation);
        return;
    }
    working_[host] = path;
    Fill();
    domain_->clear();
    path_->setText(QStringLiteral("/"));
}

bool CDefineVHosts::SelectedDomain(std::string& domain) const {
    const QModelIndex current = list_->currentIndex();
    if (!current.isValid() || !list_->selectionModel()->isRowSelected(current.row(), QModelIndex())) {
        ShowMessage("You must select a row in the list!", MsgIcon::Exclamation);
        return false;
    }
    domain = QtToAnsi(model_->item(current.row(), 0)->text());
    return true;
}

void CDefineVHosts::OnModify() {
    std::string host;
    if (!SelectedDomain(host)) return;
    const auto it = working_.find(host);
    if (it == working_.end()) return;
    domain_->setText(AnsiToQt(it->first));
    path_->setText(AnsiToQt(it->second));
}

void CDefineVHosts::OnDelete() {
    std::string host;
    if (!SelectedDomain(host)) return;
    if (working_.erase(host) == 0) return;
    Fill();
}

void CDefineVHosts::OnSave() {
    if (!domain_->text().isEmpty()) {
        ShowMessage(
            "You must update the list with the add button or remove any character in the fied that defines "
            "the virtual host",
            MsgIcon::Exclamation);
        return;
    }
    if (!target_) target_ = &doc_.project.virtualHosts;
    if (working_ != *target_) {
        // The project database is written first: when it refuses, the dialog stays open and
        // the table keeps what the database still holds.
        if (saveToProject_) {
            VirtualHostMap old = doc_.project.virtualHosts;
            const VirtualHostMap oldTarget = *target_;
            *target_ = working_;
            if (!doc_.SaveVirtualHosts()) {
                doc_.project.virtualHosts = std::move(old);
                *target_ = oldTarget;
                return;
            }
        } else {
            *target_ = working_;
        }
        changed_ = true;
    }
    accept();
}

} // namespace quarn
