// "Month Viewer": which month store of a monthly project the report views show.
#pragma once

#include "ui/CResizingDialog.h"
#include <vector>

#include "app/ProjectSetup.h"

class QComboBox;

namespace quarn {

class CDaoViewDoc;

class CChoseMonth : public CResizingDialog {
    Q_OBJECT
  public:
    explicit CChoseMonth(CDaoViewDoc& doc, QWidget* parent = nullptr);

    // OK: with a month chosen, the document shows that month's store from its next reopening,
    // which runs at once.
    void OpenChosenMonth();

    QComboBox* months() const { return months_; }

  private:
    CDaoViewDoc& doc_;
    std::vector<MonthStore> stores_;
    QComboBox* months_;
};

} // namespace quarn
