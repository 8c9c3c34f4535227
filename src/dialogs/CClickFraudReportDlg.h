// The "Click Abuse Pattern" window: one view of the click-abuse report at a time, its tables
// aligned in a fixed-pitch font, and Save To File writing the view as CSV or as an HTML page.
#pragma once

#include <QString>
#include <functional>

#include "ppc/ClickAbuseReport.h"
#include "ui/CResizingDialog.h"

class QComboBox;
class QPlainTextEdit;
class QPushButton;

namespace quarn {

class CClickFraudReportDlg : public CResizingDialog {
    Q_OBJECT
  public:
    explicit CClickFraudReportDlg(QWidget* parent = nullptr);

    void SetReport(ClickAbuseReport report);
    // Asks for the file to save to (html: the HTML format is chosen); empty: not saved. The
    // default is the file dialog.
    using SaveFileChooser = std::function<QString(bool html)>;
    void SetSaveFileChooser(SaveFileChooser chooser) { chooser_ = std::move(chooser); }

    QComboBox* ViewBox() const { return viewBox_; }
    QComboBox* FormatBox() const { return formatBox_; }
    QPlainTextEdit* TextView() const { return text_; }
    QPushButton* SaveButton() const { return save_; }
    QPushButton* ExitButton() const { return exit_; }

  private:
    void ShowView(int index);
    void Save();

    ClickAbuseReport report_;
    SaveFileChooser chooser_;
    QComboBox* viewBox_ = nullptr;
    QComboBox* formatBox_ = nullptr;
    QPlainTextEdit* text_ = nullptr;
    QPushButton* save_ = nullptr;
    QPushButton* exit_ = nullptr;
    int tableCounter_ = 1;
};

} // namespace quarn
