// The report list as a Qt model: one model row per top row of the shown report, its cells'
// shown texts, and a sort that reorders a permutation of the rows by their sort keys.
#pragma once

#include <QAbstractTableModel>

#include <memory>
#include <vector>

#include "reports/ReportListContent.h"
#include "ui/CListCtrlEx.h"

namespace quarn {

class ReportListModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    enum Role {
        LinkRole = ListRole::kLink,        // bool: the cell acts as a link
        PaidRowRole = ListRole::kPaid,     // bool: a referrer marked as paid
        DetailRowRole = ListRole::kDetail, // bool: the row opens a detail
        TotalRowRole = Qt::UserRole + 20,  // bool: the row's first cell is "Total"
        SortKeyRole,                       // QByteArray: the cell's sort key
    };

    explicit ReportListModel(QObject* parent = nullptr);

    // Shows the content and applies its first sort (none for report 43).
    void SetContent(ReportListContent content);
    void Clear();
    const ReportListContent* Content() const { return content_.get(); }
    bool HasContent() const { return content_ != nullptr; }
    // The record behind a model row; null outside the rows.
    const ListViewRow* RowAt(int row) const;
    ListViewRow* MutableRowAt(int row);

    // A header click: sorts by the column in its current direction, then flips it (the first
    // click on a column sorts descending).
    void SortByHeader(int column);
    // Sorts by the bytes of the column's sort keys; equal keys keep their order.
    void SortColumn(int column, bool ascending);
    // The direction the next header click on the column sorts in.
    bool NextSortAscending(int column) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  private:
    std::unique_ptr<ReportListContent> content_;
    std::vector<std::uint32_t> order_; // model row -> index into topRows
    std::vector<char> ascending_;      // per column: the next header sort is ascending
};

} // namespace quarn
