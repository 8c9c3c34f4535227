// "Local Filter - Network Content (PPC)": the one condition that includes or excludes
// display-network visitors by a substring of the page or of the referrer.
#pragma once

#include <string>

#include "goals/FilterPersistence.h"
#include "ui/CResizingDialog.h"

class QComboBox;
class QLineEdit;

namespace quarn {

class CLocalFilterPPCDlg : public CResizingDialog {
    Q_OBJECT
  public:
    explicit CLocalFilterPPCDlg(const NetworkContentFilter& filter, QWidget* parent = nullptr);

    void OnSave();

    // After the dialog: what Save took; saved stays false after Cancel.
    bool saved = false;
    bool keepDefault = true;
    bool exclude = false;
    bool pageField = true;
    std::string substring;

    QComboBox* keepCombo() const { return keep_; }
    QComboBox* includeCombo() const { return include_; }
    QComboBox* fieldCombo() const { return field_; }
    QLineEdit* substringEdit() const { return substringEdit_; }

  private:
    QComboBox* keep_;
    QComboBox* include_;
    QComboBox* field_;
    QLineEdit* substringEdit_;
};

} // namespace quarn
