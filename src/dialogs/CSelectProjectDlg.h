// "Select Project": lists the default project and every named project with its size, type,
// site domain and description; opens the selected one or deletes a named one.
#pragma once

#include "ui/CResizingDialog.h"
#include <vector>

#include "app/ProjectSetup.h"

class QStandardItemModel;
class QTableView;

namespace quarn {

class CDaoViewDoc;

class CSelectProjectDlg : public CResizingDialog {
    Q_OBJECT
  public:
    explicit CSelectProjectDlg(CDaoViewDoc& doc, QWidget* parent = nullptr);

    void FillList();
    void OnOpen();
    void OnDelete();

    QTableView* list() const { return list_; }
    const std::vector<ProjectListRow>& rows() const { return rows_; }

  private:
    // The list's current row, -1 when none is selected.
    int SelectedRow() const;

    CDaoViewDoc& doc_;
    std::vector<ProjectListRow> rows_;
    QTableView* list_;
    QStandardItemModel* model_;
};

} // namespace quarn
