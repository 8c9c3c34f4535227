// " Filter - Dates and Times": an including filter of dates and hours for the next scan, and the
// project's global filters of every type.
#pragma once

#include "ui/CResizingDialog.h"
#include <QDate>

#include "goals/GlobalFilter.h"

class QComboBox;
class QStandardItemModel;
class QTableView;

namespace quarn {

class CDaoViewDoc;

class CDateFilterDlg : public CResizingDialog {
    Q_OBJECT
  public:
    // today: the date the year list ends with and the months start at.
    explicit CDateFilterDlg(CDaoViewDoc& doc, QDate today = QDate::currentDate(), QWidget* parent = nullptr);

    // "Insert New Filter": saves the range and closes; a refused range or a failed save keeps
    // the dialog open.
    void OnInsert();
    // "Delete": removes every date and hour filter of the project, without a question.
    void OnDelete();

    // The controls: year, month, day and hour of the first (0) and last (1) date.
    QComboBox* year(int end) const { return combos_[end][0]; }
    QComboBox* month(int end) const { return combos_[end][1]; }
    QComboBox* day(int end) const { return combos_[end][2]; }
    QComboBox* hour(int end) const { return combos_[end][3]; }
    QTableView* list() const { return list_; }

  private:
    void FillDays(int end);
    void FillList();

    CDaoViewDoc& doc_;
    QDate today_;
    GlobalFilterList filters_;
    QComboBox* combos_[2][4];
    QTableView* list_;
    QStandardItemModel* model_;
};

} // namespace quarn
