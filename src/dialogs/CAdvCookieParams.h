// The advanced cookie parameters: how the visitor's unique id is isolated inside the identity
// cookie's value. OK writes the choice into the document at once (stored by the next save of
// the project's cookie settings).
#pragma once

#include "ui/CResizingDialog.h"

class QComboBox;
class QLabel;
class QLineEdit;

namespace quarn {

class CDaoViewDoc;

class CAdvCookieParams : public CResizingDialog {
  public:
    explicit CAdvCookieParams(CDaoViewDoc& doc, QWidget* parent = nullptr);

    bool ClosedWithOk() const { return closedWithOk_; }
    // "__utma" was chosen through the combo in this run (the page then names the cookie).
    bool UtmaChosenNow() const { return utmaChosenNow_; }

    void OnUtmaChange(int index);
    void OnOK();

    QComboBox* utmaCombo() const { return utma_; }
    QLineEdit* delimiterEdit() const { return delimiter_; }
    QLineEdit* occurrenceEdit() const { return occurrence_; }
    QLineEdit* segmentStartEdit() const { return segmentStart_; }
    QLineEdit* segmentLengthEdit() const { return segmentLength_; }

  private:
    CDaoViewDoc& doc_;
    bool utmaChosen_ = false;
    bool utmaChosenNow_ = false;
    bool closedWithOk_ = false;
    QComboBox* utma_;
    QLineEdit* delimiter_;
    QLineEdit* occurrence_;
    QLineEdit* segmentStart_;
    QLineEdit* segmentLength_;
    QLabel* visitNote_;
};

} // namespace quarn
