// "Quick Filter - Dates and Times": a window of a first and a last date and hour over which the
// current report is recomputed from its per-visitor records, without a new scan.
#pragma once

#include <QDate>
#include <cstdint>
#include <string>

#include "ui/CResizingDialog.h"

class QComboBox;

namespace quarn {

class CDaoViewDoc;

class CQuickDateFilterDlg : public CResizingDialog {
    Q_OBJECT
  public:
    // today: the clock's date; the year list ends with its year and both dates start in its month.
    explicit CQuickDateFilterDlg(CDaoViewDoc* doc, QDate today = QDate::currentDate(),
                                 QWidget* parent = nullptr);

    // The two date texts ("2009/03/01"), empty until "Insert New Filter" succeeded.
    void GetFilterTexts(std::string& first, std::string& last) const {
        first = firstText_;
        last = lastText_;
    }
    // Calendar seconds of the first and last moment; 0 until "Insert New Filter" succeeded.
    std::int32_t FirstTime() const { return firstTime_; }
    std::int32_t LastTime() const { return lastTime_; }

    // The controls: year, month, day and time of the first (0) and last (1) date.
    QComboBox* year(int end) const { return combos_[end][0]; }
    QComboBox* month(int end) const { return combos_[end][1]; }
    QComboBox* day(int end) const { return combos_[end][2]; }
    QComboBox* time(int end) const { return combos_[end][3]; }

    void accept() override;

  private:
    void FillDays(int end);

    CDaoViewDoc* doc_;
    int currentYear_;
    int currentMonth_;
    QComboBox* combos_[2][4];
    std::int32_t firstTime_ = 0;
    std::int32_t lastTime_ = 0;
    std::string firstText_;
    std::string lastText_;
};

} // namespace quarn
