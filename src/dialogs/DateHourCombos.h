// The first and last date's year, month, day and hour lists that the date filter dialogs share.
#pragma once

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>

namespace quarn {

// The lists under their headings: years from year - 5 to year (the last selected), the months
// with month (1 to 12) selected, the hours 00H00 to 23H00 with 00H00 selected. combos[end]
// holds year, month, day and hour of the first (0) and last (1) date; the day lists are left
// empty for the dialog to fill.
inline QGridLayout* BuildDateHourGrid(QWidget* owner, QComboBox* (&combos)[2][4], int year, int month) {
    static const char* const kMonthNames[] = {"January",   "February", "March",    "April",
                                              "May",       "June",     "July",     "August",
                                              "September", "October",  "November", "December"};
    auto* grid = new QGridLayout;
    const char* headings[] = {"Year", "Month", "Day", "Time"};
    for (int c = 0; c < 4; ++c)
        grid->addWidget(new QLabel(QString::fromUtf8(headings[c]), owner), 0, c + 1);
    for (int end = 0; end < 2; ++end) {
        grid->addWidget(
            new QLabel(end == 0 ? QStringLiteral("First date:") : QStringLiteral("Last date:"), owner),
            end + 1, 0);
        for (int c = 0; c < 4; ++c) {
            combos[end][c] = new QComboBox(owner); // not editable: a typed text would be no choice
            grid->addWidget(combos[end][c], end + 1, c + 1);
        }
        for (int y = year - 5; y <= year; ++y)
            combos[end][0]->addItem(QString::number(y));
        combos[end][0]->setCurrentIndex(5);
        for (const char* m : kMonthNames)
            combos[end][1]->addItem(QString::fromUtf8(m));
        combos[end][1]->setCurrentIndex(month - 1);
        for (int h = 0; h < 24; ++h)
            combos[end][3]->addItem(QStringLiteral("%1H00").arg(h, 2, 10, QLatin1Char('0')));
        combos[end][3]->setCurrentIndex(0);
    }
    return grid;
}

} // namespace quarn
