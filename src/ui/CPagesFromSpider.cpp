#include "ui/CPagesFromSpider.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSizeGrip>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

#include "platform/Ansi.h"
#include "reports/ReportListRows.h"
#include "ui/CListCtrlEx.h"
#include "ui/ReportListModel.h"
#include "ui/ReportRowActions.h"

namespace quarn {

namespace {

constexpr int kCopiedCells = 3; // time, page and the empty third cell

ReportListContent PagesContent(const std::vector<SpiderPageRecord>& pages) {
    ReportListContent content;
    content.columns = {{"Time In", -1, 0, ReportListColumn::Align::Left, 140, {}, {}},
                       {"Page", -1, 1, ReportListColumn::Align::Left, 455, {}, {}}};
    content.columnCount = kCopiedCells;
    content.sorted = false;
    content.rows.reserve(pages.size());
    for (std::size_t n = 0; n < pages.size(); ++n) {
        ListViewRow row(4, static_cast<std::int32_t>(n));
        row.SetCell(SpiderTimeText(pages[n].timeIn), 0);
        row.SetCell(pages[n].page, 1);
        content.topRows.push_back(content.rows.size());
        content.rows.push_back(std::move(row));
    }
    return content;
}

} // namespace

CPagesFromSpider::CPagesFromSpider(CDaoViewDoc* doc, const std::vector<SpiderPageRecord>& pages,
                                   QWidget* parent)
    : QDialog(parent), doc_(doc) {
    setObjectName(QStringLiteral("pagesFromSpider"));
    setWindowTitle(QStringLiteral("Pages from spider"));
    auto* layout = new QVBoxLayout(this);
    auto* nameLine = new QHBoxLayout;
    nameLine->addWidget(new QLabel(QStringLiteral("Spider name:"), this));
    name_ = new QLabel(this);
    name_->setObjectName(QStringLiteral("spiderName"));
    name_->setTextFormat(Qt::PlainText);
    nameLine->addWidget(name_, 1);
    layout->addLayout(nameLine);
    layout->addWidget(new QLabel(QStringLiteral("click on a column header to sort"), this));

    model_ = new ReportListModel(this);
    model_->SetContent(PagesContent(pages));
    list_ = new QTableView(this);
    list_->setObjectName(QStringLiteral("pagesList"));
    list_->setModel(model_);
    list_->setItemDelegate(new CListCtrlExDelegate(list_));
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setWordWrap(false);
    list_->verticalHeader()->hide();
    list_->horizontalHeader()->setSectionsClickable(true);
    list_->setColumnWidth(0, 140);
    list_->setColumnWidth(1, 455);
    list_->setContextMenuPolicy(Qt::NoContextMenu); // the dialog's own menu
    connect(list_->horizontalHeader(), &QHeaderView::sectionClicked, model_, &ReportListModel::SortByHeader);
    layout->addWidget(list_, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* exit = new QPushButton(QStringLiteral("Exit"), this);
    exit->setObjectName(QStringLiteral("exitButton"));
    connect(exit, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(exit);
    buttons->addWidget(new QSizeGrip(this), 0, Qt::AlignBottom | Qt::AlignRight);
    layout->addLayout(buttons);
    resize(640, 420);
    setMinimumSize(400, 250);

    // At opening the pages are in descending byte order; the next click on "Page" sorts them up.
    model_->SortByHeader(1);
}

void CPagesFromSpider::SetSpiderName(const std::string& name) {
    name_->setText(QString::fromUtf8(AnsiToUtf8(name + "  (Hits on files and images not shown)")));
}

std::vector<int> CPagesFromSpider::SelectedRows() const {
    std::vector<int> rows;
    if (list_->selectionModel() == nullptr) return rows;
    for (const QModelIndex& i : list_->selectionModel()->selectedRows())
        rows.push_back(i.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

std::string CPagesFromSpider::CopyText(bool allRows) const {
    std::vector<int> rows = SelectedRows();
    if (allRows) {
        rows.resize(static_cast<std::size_t>(model_->rowCount()));
        for (int r = 0; r < model_->rowCount(); ++r)
            rows[static_cast<std::size_t>(r)] = r;
    }
    if (rows.empty()) return {};
    std::vector<const ListViewRow*> listed;
    for (int r : rows)
        listed.push_back(model_->RowAt(r));
    return kSpiderPagesCopyHeader + CopyRowsText(listed, {0, 1, 2}, true);
}

bool CPagesFromSpider::CopyRows(bool allRows) {
    const std::string text = CopyText(allRows);
    if (text.empty()) return false;
    QApplication::clipboard()->setText(QString::fromUtf8(text));
    return true;
}

void CPagesFromSpider::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    QAction* one = menu.addAction(QStringLiteral("Copy One Row To ClipBoard"));
    menu.addAction(QStringLiteral("Copy All Rows To ClipBoard"));
    QAction* chosen = menu.exec(event->globalPos());
    if (chosen != nullptr) CopyRows(chosen != one);
}

} // namespace quarn
