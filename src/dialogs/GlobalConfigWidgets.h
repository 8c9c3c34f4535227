// Small builders the global settings dialogs share: read-only report lists, fixed combos and
// wrapped notes.
#pragma once

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QList>
#include <QStringList>
#include <QTableWidget>
#include <vector>

namespace quarn {

// A list of whole-row selections whose cells are not edited in place.
inline QTableWidget* MakeReportList(QWidget* parent, const QStringList& headers, const QList<int>& widths,
                                    bool multiSelection = false) {
    auto* list = new QTableWidget(0, static_cast<int>(headers.size()), parent);
    list->setHorizontalHeaderLabels(headers);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setSelectionMode(multiSelection ? QAbstractItemView::ExtendedSelection
                                          : QAbstractItemView::SingleSelection);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->verticalHeader()->hide();
    for (int i = 0; i < widths.size(); ++i)
        list->setColumnWidth(i, widths[i]);
    list->horizontalHeader()->setStretchLastSection(true);
    return list;
}

inline void AppendListRow(QTableWidget* list, const QStringList& cells) {
    const int row = list->rowCount();
    list->insertRow(row);
    for (int c = 0; c < cells.size(); ++c)
        list->setItem(row, c, new QTableWidgetItem(cells[c]));
}

// The selected rows in ascending order.
inline std::vector<int> SelectedListRows(const QTableWidget* list) {
    std::vector<int> rows;
    for (const QModelIndex& i : list->selectionModel()->selectedRows())
        rows.push_back(i.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Entries in the order given; never editable, so that a typed text cannot leave no choice.
inline QComboBox* FixedCombo(QWidget* parent, const QStringList& items) {
    auto* combo = new QComboBox(parent);
    combo->setEditable(false);
    combo->addItems(items);
    return combo;
}

inline QLabel* WrappedNote(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace quarn
