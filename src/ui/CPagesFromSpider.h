// "Pages from spider": the pages a robot's sessions asked for, with the time of each request,
// sortable by either column and copied to the clipboard from its context menu.
#pragma once

#include <QDialog>

#include <string>
#include <vector>

#include "reports/SpiderPages.h"

class QLabel;
class QTableView;

namespace quarn {

class CDaoViewDoc;
class ReportListModel;

class CPagesFromSpider : public QDialog {
    Q_OBJECT
  public:
    // The records stay the caller's; set the spider name before showing the window.
    CPagesFromSpider(CDaoViewDoc* doc, const std::vector<SpiderPageRecord>& pages, QWidget* parent = nullptr);
    void SetSpiderName(const std::string& name);

    // Copies the selected rows, or every row (also when none is selected); false when there was
    // nothing to copy.
    bool CopyRows(bool allRows);
    // The text CopyRows puts on the clipboard.
    std::string CopyText(bool allRows) const;

    QTableView& List() const { return *list_; }
    ReportListModel& Model() const { return *model_; }

  protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

  private:
    std::vector<int> SelectedRows() const;

    CDaoViewDoc* doc_;
    QLabel* name_ = nullptr;
    QTableView* list_ = nullptr;
    ReportListModel* model_ = nullptr;
};

// The header line of the copied pages.
inline constexpr const char* kSpiderPagesCopyHeader = "Time In\tPage\r\n";

} // namespace quarn
