// The dialogs the document shows by itself: the character set of the site on the first use,
// the read-me, and the tip of the day after a run.
#pragma once

#include "ui/CResizingDialog.h"
#include <QString>

class QLabel;
class QPlainTextEdit;
class QRadioButton;

namespace quarn {

class CDefaultCharSetDlg : public CResizingDialog {
    Q_OBJECT
  public:
    explicit CDefaultCharSetDlg(QWidget* parent = nullptr);
    // The last choice; closing the window keeps it.
    bool UnicodeChosen() const { return unicode_; }
    QRadioButton* western() const { return western_; }
    QRadioButton* unicode() const { return unicodeButton_; }

  private:
    bool unicode_ = false;
    QRadioButton* western_;
    QRadioButton* unicodeButton_;
};

class CReadmeDlg : public CResizingDialog {
    Q_OBJECT
  public:
    // Shows "readme.txt" of folder (the program's folder), or "cannot find the readme file".
    explicit CReadmeDlg(const QString& folder, QWidget* parent = nullptr);
    QPlainTextEdit* text() const { return text_; }

  private:
    QPlainTextEdit* text_;
};

class CTipOfDayDlg : public CResizingDialog {
    Q_OBJECT
  public:
    // Shows tip as plain text.
    explicit CTipOfDayDlg(const QString& tip, QWidget* parent = nullptr);
    QLabel* tip() const { return tip_; }

  private:
    QLabel* tip_;
};

} // namespace quarn
