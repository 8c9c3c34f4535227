// "Custom Report": the visit period, one condition with its value and the report's columns
// among the imported users' details; Save keeps them, Build Report builds report 42 behind the
// progress dialog.
#pragma once

#include <QDialog>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/CustomReportRun.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace quarn {

class CDaoViewDoc;
class QuarnStartup;

class CustomReports : public QDialog {
    Q_OBJECT
  public:
    explicit CustomReports(CDaoViewDoc& doc, QWidget* parent = nullptr);

    // Fills the controls from the settings, report 42's columns and the details' header; false
    // when no details were imported (the message was shown): the dialog is not to be run.
    bool OnInitDialog();
    void OnConditionChange(int index);
    void OnDeleteColumn();
    void OnResetColumns();
    void OnSave();
    // False when nothing was built (no condition, a date that does not read); the dialog then
    // stays open.
    bool OnBuildReport();

    // Shows a report again in the report list after Save and a build.
    std::function<void(std::int32_t)> showReport;

    QLineEdit* fromDate() const { return from_; }
    QLineEdit* toDate() const { return to_; }
    QComboBox* condition() const { return condition_; }
    QLineEdit* value() const { return value_; }
    QLabel* valueLabel() const { return valueLabel_; }
    QListWidget* columns() const { return columns_; }
    QPushButton* saveButton() const { return save_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* deleteButton() const { return delete_; }
    QPushButton* resetButton() const { return reset_; }
    QPushButton* buildButton() const { return build_; }
    const std::vector<std::string>& ShownColumns() const { return shown_; }
    const CustomReportOutcome& LastBuild() const { return outcome_; }

  private:
    void FillColumns();
    void DeleteBuiltReport();
    void StoreColumns();

    CDaoViewDoc& doc_;
    bool rowExisted_ = false;
    std::vector<std::string> offered_;
    std::vector<std::string> shown_;
    CustomReportOutcome outcome_;
    QLineEdit* from_;
    QLineEdit* to_;
    QComboBox* condition_;
    QLineEdit* value_;
    QLabel* valueLabel_;
    QListWidget* columns_;
    QPushButton* save_;
    QPushButton* cancel_;
    QPushButton* delete_;
    QPushButton* reset_;
    QPushButton* build_;
};

// F5 on report 42, and after the users' details import: the dialog on the document, run
// modally unless no details were imported.
void ShowCustomReportsDlg(CDaoViewDoc& doc, QWidget* parent, std::function<void(std::int32_t)> showReport);
void InstallCustomReportCommand(QuarnStartup& app);

} // namespace quarn
