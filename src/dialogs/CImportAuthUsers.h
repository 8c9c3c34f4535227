// "Importing Authenticated Users/Cookies": known user names or cookie values of a site, read
// from a file, count as returning visitors from a date on.
#pragma once

#include "ui/CResizingDialog.h"
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;

namespace quarn {

class CDaoViewDoc;

class CImportAuthUsers : public CResizingDialog {
    Q_OBJECT
  public:
    explicit CImportAuthUsers(CDaoViewDoc& doc, QWidget* parent = nullptr);

    void OnKindChanged(int kind);
    // "Import": the date, the file, then the identity file; a refusal keeps the dialog open.
    void OnImport();

    // Asks for the file to import; empty when cancelled (tests replace it).
    std::function<QString()> chooseFile;

    QComboBox* kind() const { return kind_; }
    QLineEdit* cookieName() const { return cookieName_; }
    QLineEdit* website() const { return website_; }
    QLineEdit* date() const { return date_; }

  private:
    CDaoViewDoc& doc_;
    QComboBox* kind_;
    QLabel* cookieLabel_;
    QLineEdit* cookieName_;
    QLineEdit* website_;
    QLineEdit* date_;
};

} // namespace quarn
