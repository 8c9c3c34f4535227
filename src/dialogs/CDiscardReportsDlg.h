// "Discarding Reports": the standard reports a cumulative project no longer generates or shows.
#pragma once

#include "ui/CResizingDialog.h"
#include <vector>

#include "config/GlobalReportsDefinition.h"

class QCheckBox;

namespace quarn {

class CDiscardReportsDlg : public CResizingDialog {
    Q_OBJECT
  public:
    // reports: the definitions whose discard flags OK sets (ids the project lacks are skipped).
    explicit CDiscardReportsDlg(ReportDefinitionMap& reports, QWidget* parent = nullptr);

    void OnOK();

    // The box of a report id, null when the dialog has none.
    QCheckBox* box(int reportId) const;

    struct Entry {
        int reportId;
        const char* caption;
        const char* group;
        bool discardedAtStart;
    };
    // The boxes in their order.
    static const std::vector<Entry>& Entries();

  private:
    ReportDefinitionMap& reports_;
    std::vector<QCheckBox*> boxes_;
};

} // namespace quarn
