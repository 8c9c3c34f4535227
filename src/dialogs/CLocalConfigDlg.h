// "Defining Configuration": the configuration of the current report, on two pages: what the
// report list shows ("Screen Configuration") and what the HTML export writes ("HTML
// Configuration"). Save checks everything before it writes; Cancel changes nothing.
#pragma once

#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/ColumnManager.h"
#include "app/ReportConfig.h"
#include "ui/CResizingDialog.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTabWidget;

namespace quarn {

class CDaoViewDoc;
class ColumnPickerDlg;
class QuarnStartup;
class CLocalFilterPPCDlg;

// Page 1: columns, sub group, spider exclusion, sort column, maximum rows, report 39's filter.
class ClocalConfigChild1 : public QWidget {
    Q_OBJECT
  public:
    ClocalConfigChild1(CDaoViewDoc& doc, std::vector<ReportFilterDef> filterRows, QWidget* parent = nullptr);

    // The column picker and the network-content filter run through these (tests drive them);
    // by default they run modally.
    std::function<void(ColumnPickerDlg&)> runPicker;
    std::function<void(CLocalFilterPPCDlg&)> runFilter;

    // Fills edits with the page's fields.
    void Collect(ReportConfigEdits& edits);
    ColumnManager& Columns() { return *manager_; }

    void OnInsertColumn();
    void OnDeleteColumn();
    void OnDefineAction();
    void OnDefineFilter();
    void OnDeleteFilter();
    void OnKillFocusMaxRows();
    void OnSpiderChoiceChanged();
    void OnSortColumnChanged(int entry);
    void OnSubGroupChanged(int entry);
    void OnColumnListSelChange(int row);

    QListWidget* columnList() const { return columns_; }
    QListWidget* filterList() const { return filters_; }
    QComboBox* subGroupCombo() const { return subGroup_; }
    QComboBox* excludeSpiderCombo() const { return excludeSpider_; }
    QComboBox* excludeHumansCombo() const { return excludeHumans_; }
    QComboBox* sortCombo() const { return sort_; }
    QLineEdit* maxRowsEdit() const { return maxRows_; }
    QLineEdit* excludedTitleEdit() const { return exclTitle_; }
    QLineEdit* includedTitleEdit() const { return inclTitle_; }
    QPushButton* insertButton() const { return insert_; }
    QPushButton* deleteButton() const { return delete_; }
    QPushButton* defineActionButton() const { return defineAction_; }
    QPushButton* defineFilterButton() const { return defineFilter_; }
    QPushButton* deleteFilterButton() const { return deleteFilter_; }

  private:
    void FillColumnList();
    void FillSortCombo();
    void EnableByReportKind();
    bool SubGroup() const { return HasSubGroup(definition_); }

    CDaoViewDoc& doc_;
    GlobalReportsDefinition definition_;
    std::optional<ColumnManager> manager_;
    std::vector<ReportFilterDef> filterRows_;
    NetworkContentFilter filter_;
    std::int32_t sortKind_ = 0;
    bool maxRowsChanged_ = false;
    bool subGroupChanged_ = false;
    bool filterChanged_ = false;
    bool filling_ = false;

    QLabel* title_;
    QComboBox* firstColumn_;
    QComboBox* subGroup_;
    QComboBox* excludeSpider_;
    QComboBox* excludeHumans_;
    QLineEdit* exclTitle_;
    QLineEdit* inclTitle_;
    QLineEdit* maxRows_;
    QComboBox* sort_;
    QListWidget* columns_;
    QPushButton* insert_;
    QPushButton* delete_;
    QPushButton* defineAction_;
    QListWidget* filters_;
    QPushButton* defineFilter_;
    QPushButton* deleteFilter_;
};

// Page 2: the export file and its title, the report titles, the row limits, column numbers.
class CLocalConfigChild2 : public QWidget {
    Q_OBJECT
  public:
    CLocalConfigChild2(CDaoViewDoc& doc, QWidget* parent = nullptr);

    // False, after the western-character message, when a text cannot be stored; edits then
    // keep what they held.
    bool Collect(ReportConfigEdits& edits);

    QLineEdit* outputFileEdit() const { return outputFile_; }
    QLineEdit* fileTitleEdit() const { return fileTitle_; }
    QLineEdit* title1Edit() const { return title1_; }
    QLineEdit* title2Edit() const { return title2_; }
    QLineEdit* maxRecordsEdit() const { return top_; }
    QLineEdit* subGroupRecordsEdit() const { return subTop_; }
    QComboBox* columnNumberCombo() const { return colNumber_; }

  private:
    GlobalReportsDefinition definition_;
    QLineEdit* outputFile_;
    QLineEdit* fileTitle_;
    QLineEdit* title1_;
    QLineEdit* title2_;
    QLineEdit* top_;
    QLineEdit* subTop_;
    QComboBox* colNumber_;
};

class CLocalConfigDlg : public CResizingDialog {
    Q_OBJECT
  public:
    // The current report must be configurable (CanConfigureCurrentReport).
    CLocalConfigDlg(CDaoViewDoc& doc, std::vector<ReportFilterDef> filterRows, QWidget* parent = nullptr);

    void OnSave();

    QTabWidget* tabs() const { return tabs_; }
    ClocalConfigChild1* screenPage() const { return page1_; }
    CLocalConfigChild2* htmlPage() const { return page2_; }

  private:
    CDaoViewDoc& doc_;
    QTabWidget* tabs_;
    ClocalConfigChild1* page1_;
    CLocalConfigChild2* page2_;
};

// Configuration > Current Report: "No Report Selected" for a report that cannot be
// configured, else the dialog on the report's filter rows. run executes the dialog (tests);
// by default it runs modally. False when no dialog opened.
bool OnCurrentReportConfig(CDaoViewDoc& doc, QWidget* parent,
                           const std::function<void(CLocalConfigDlg&)>& run = {});

// Offers Configuration > Current Report to the main window.
void InstallReportConfigCommand(QuarnStartup& startup);

} // namespace quarn
