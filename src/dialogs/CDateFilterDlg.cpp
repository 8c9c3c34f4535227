#include "dialogs/CDateFilterDlg.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

#include "app/CDaoViewDoc.h"
#include "dialogs/DateHourCombos.h"
#include "dialogs/DialogText.h"
#include "goals/DateRangeFilter.h"
#include "platform/Messages.h"

namespace quarn {

CDateFilterDlg::CDateFilterDlg(CDaoViewDoc& doc, QDate today, QWidget* parent)
    : CResizingDialog(parent), doc_(doc), today_(today) {
    setWindowTitle(QStringLiteral(" Filter - Dates and Times"));
    QGridLayout* grid = BuildDateHourGrid(this, combos_, today_.year(), today_.month());
    for (int end = 0; end < 2; ++end) {
        FillDays(end);
        // The days follow the month and the year (a leap February has 29).
        connect(month(end), qOverload<int>(&QComboBox::currentIndexChanged), this,
                [this, end] { FillDays(end); });
        connect(year(end), qOverload<int>(&QComboBox::currentIndexChanged), this,
                [this, end] { FillDays(end); });
    }

    list_ = new QTableView(this);
    model_ = new QStandardItemModel(0, 3, this);
    model_->setHorizontalHeaderLabels(
        {QStringLiteral("Incl/Excl"), QStringLiteral("Type"), QStringLiteral("Target")});
    list_->setModel(model_);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->verticalHeader()->hide();
    list_->setColumnWidth(0, 60);
    list_->setColumnWidth(1, 220);
    list_->setColumnWidth(2, 220);

    auto* buttons = new QDialogButtonBox(this);
    auto* insert = buttons->addButton(QStringLiteral("Insert New Filter"), QDialogButtonBox::AcceptRole);
    auto* del = buttons->addButton(QStringLiteral("Delete"), QDialogButtonBox::ActionRole);
    buttons->addButton(QDialogButtonBox::Cancel);
    connect(insert, &QPushButton::clicked, this, &CDateFilterDlg::OnInsert);
    connect(del, &QPushButton::clicked, this, &CDateFilterDlg::OnDelete);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(new QLabel(
        QStringLiteral("Please, select the range of dates that you need and re-scan your log(s)"), this));
    layout->addWidget(list_);
    layout->addWidget(buttons);
    resize(560, 380);

    doc_.LoadGlobalFilters(filters_);
    FillList();
}

void CDateFilterDlg::FillDays(int end) {
    QComboBox* days = day(end);
    const int y = today_.year() - 5 + std::max(0, year(end)->currentIndex());
    const int count = DaysInMonth(y, month(end)->currentIndex() + 1);
    days->clear();
    for (int d = 1; d <= count; ++d)
        days->addItem(QString::number(d));
    days->setCurrentIndex(end == 0 ? 0 : count - 1);
}

void CDateFilterDlg::FillList() {
    model_->removeRows(0, model_->rowCount());
    for (const GlobalFilter& f : filters_) {
        auto* mode = new QStandardItem(QString::fromUtf8(FilterModeText(f)));
        mode->setTextAlignment(Qt::AlignCenter);
        const std::string_view type = DateFilterListTypeName(f.type);
        model_->appendRow(
            {mode, new QStandardItem(QString::fromUtf8(type.data(), static_cast<qsizetype>(type.size()))),
             new QStandardItem(AnsiToQt(FilterTargetText(f)))});
    }
}

void CDateFilterDlg::OnInsert() {
    for (int end = 0; end < 2; ++end)
        if (year(end)->currentIndex() < 0 || month(end)->currentIndex() < 0 || day(end)->currentIndex() < 0)
            return;
    auto endOf = [this](int end) {
        return DateHour{today_.year() - 5 + year(end)->currentIndex(), month(end)->currentIndex() + 1,
                        day(end)->currentIndex() + 1, std::max(0, hour(end)->currentIndex())};
    };
    GlobalFilter filter;
    std::string message;
    if (!BuildDateRangeFilter(endOf(0), endOf(1), filter, message)) {
        ShowMessage(message, MsgIcon::Exclamation);
        return;
    }
    GlobalFilterList list = filters_;
    list.push_back(filter);
    // Saved before the dialog closes, so that a refused save leaves it open with the choice.
    if (!doc_.SaveGlobalFiltersOfType(list, "default")) return;
    filters_ = std::move(list);
    accept();
    ShowMessage("A new filter has been defined for the dates that you chose. Please re-scan your log file(s) "
                "to apply "
                "the filter. Don't forget to remove the filter when you no longer need it.",
                MsgIcon::Information);
}

void CDateFilterDlg::OnDelete() {
    if (!doc_.SaveGlobalFiltersOfType({}, "default")) return;
    filters_.clear();
    FillList();
}

} // namespace quarn
