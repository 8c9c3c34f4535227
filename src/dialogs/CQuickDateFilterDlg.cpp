#include "dialogs/CQuickDateFilterDlg.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <cstdio>
#include <ctime>

#include "dialogs/DateHourCombos.h"
#include "goals/DateRangeFilter.h"
#include "util/Calendar.h"

namespace quarn {

CQuickDateFilterDlg::CQuickDateFilterDlg(CDaoViewDoc* doc, QDate today, QWidget* parent)
    : CResizingDialog(parent), doc_(doc), currentYear_(today.isValid() ? today.year() : 0),
      currentMonth_(today.isValid() ? today.month() : 0) {
    setWindowTitle(QStringLiteral("Quick Filter - Dates and Times"));
    QGridLayout* grid = BuildDateHourGrid(this, combos_, currentYear_, currentMonth_);
    for (int end = 0; end < 2; ++end) {
        FillDays(end);
        // A leap year's February has a day more, so the year refills the days as the month does.
        connect(month(end), qOverload<int>(&QComboBox::currentIndexChanged), this,
                [this, end] { FillDays(end); });
        connect(year(end), qOverload<int>(&QComboBox::currentIndexChanged), this,
                [this, end] { FillDays(end); });
    }

    auto* buttons = new QDialogButtonBox(this);
    auto* insert = buttons->addButton(QStringLiteral("Insert New Filter"), QDialogButtonBox::AcceptRole);
    insert->setDefault(true);
    buttons->addButton(QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(
        new QLabel(QStringLiteral("Filter temporarelly by dates for the current report"), this));
    layout->addLayout(grid);
    layout->addWidget(new QLabel(
        QStringLiteral("Note:Last date will not be included in  the set if you chose a last time 00:00"),
        this));
    layout->addWidget(buttons);
}

void CQuickDateFilterDlg::FillDays(int end) {
    QComboBox* days = day(end);
    const int previous = days->currentIndex();
    const int y = currentYear_ - 5 + std::max(0, year(end)->currentIndex());
    const int m = month(end)->currentIndex() + 1;
    const int count = m >= 1 ? DaysInMonth(y, m) : 0;
    days->clear();
    for (int d = 1; d <= count; ++d)
        days->addItem(QString::number(d));
    if (count == 0) return;
    if (previous < 0)
        days->setCurrentIndex(end == 0 ? 0 : count - 1);
    else
        days->setCurrentIndex(std::min(previous, count - 1));
}

void CQuickDateFilterDlg::accept() {
    QDialog::accept();
    for (int end = 0; end < 2; ++end)
        if (year(end)->currentIndex() < 0 || month(end)->currentIndex() < 0 || day(end)->currentIndex() < 0)
            return;
    std::int32_t moments[2];
    std::string texts[2];
    for (int end = 0; end < 2; ++end) {
        const int y = currentYear_ + year(end)->currentIndex() - 5;
        const int m = month(end)->currentIndex() + 1;
        const int d = day(end)->currentIndex() + 1;
        const int h = std::max(0, time(end)->currentIndex());
        char text[100];
        std::snprintf(text, sizeof text, "%d/%2.2d/%2.2d", y, m, d);
        texts[end] = text;
        std::tm date{};
        date.tm_year = y - 1900;
        date.tm_mon = m - 1;
        date.tm_mday = d;
        date.tm_hour = h;
        moments[end] = DateToSeconds(date);
    }
    firstTime_ = moments[0];
    lastTime_ = moments[1];
    firstText_ = texts[0];
    lastText_ = texts[1];
}

} // namespace quarn
