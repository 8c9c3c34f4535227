// "Global Filters": the project's global filters, how include filters are linked and their
// scope; and "Filter", the editor of one new filter.
#pragma once

#include <QDialog>
#include <functional>

#include "goals/FilterPersistence.h"
#include "goals/GlobalFilterEditor.h"
#include "ui/CResizingDialog.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;

namespace quarn {

class CDaoViewDoc;

class GlobalFilterStringRangeDlg : public QDialog {
    Q_OBJECT
public:
    GlobalFilterStringRangeDlg(FilterEditorContext context, QWidget* parent = nullptr);
    // The document's zone names, city database, paid-click sources and site domain.
    static FilterEditorContext ContextOf(CDaoViewDoc& doc);

    void OnTypeChanged(int row);
    void OnCountryChanged(int position);
    // Validates and builds the filter; closes with OK only when it is valid.
    void OnOK();

    // Read by the list dialog after the editor has closed.
    bool accepted() const { return accepted_; }
    const FilterEditorResult& result() const { return result_; }
    bool regionMode() const { return regionMode_; }

    QComboBox* typeList() const { return type_; }
    QRadioButton* includeOnly() const { return include_; }
    QRadioButton* exclude() const { return exclude_; }
    QLineEdit* edit1() const { return edit1_; }
    QLineEdit* edit2() const { return edit2_; }
    QComboBox* list1() const { return list1_; }
    QComboBox* list2() const { return list2_; }
    QLabel* label1() const { return label1_; }
    QLabel* label2() const { return label2_; }

private:
    void ShowOnly(bool edit1, bool edit2, bool list1, bool list2);

    FilterEditorContext context_;
    bool accepted_ = false;
    bool regionMode_ = false;  // the type is the countries' and its country list is shown
    FilterEditorResult result_;
    QComboBox* type_;
    QRadioButton* include_;
    QRadioButton* exclude_;
    QLineEdit* edit1_;
    QLineEdit* edit2_;
    QComboBox* list1_;
    QComboBox* list2_;
    QLabel* label1_;
    QLabel* label2_;
};

class GlobalFiltersDlg : public CResizingDialog, public GlobalFiltersDialog {
    Q_OBJECT
public:
    explicit GlobalFiltersDlg(CDaoViewDoc& doc, QWidget* parent = nullptr);

    // GlobalFiltersDialog: runs the dialog (tests script it; by default modally).
    void Run() override;
    std::function<void(GlobalFiltersDlg&)> runDialog;

    void OnAdd();
    void OnDelete();
    void OnSave();
    void reject() override;  // Cancel

    // Runs the editor that Add opens (tests script it; by default it is shown modally).
    std::function<void(GlobalFilterStringRangeDlg&)> runEditor;

    const GlobalFilterList& filters() const { return filters_; }
    int shownCount() const { return shownCount_; }
    int scope() const { return scope_; }
    bool changed() const { return changed_; }
    bool added() const { return added_; }
    QTableWidget* list() const { return list_; }
    QComboBox* andOr() const { return andOr_; }
    QComboBox* scopeList() const { return scopeList_; }

private:
    void AddRow(const std::string& mode, const std::string& type, const std::string& target);

    CDaoViewDoc& doc_;
    GlobalFilterList filters_;
    int shownCount_ = 0;
    int scope_ = 0;
    bool changed_ = false;
    bool added_ = false;
    int initialCount_ = 0;
    QTableWidget* list_;
    QComboBox* andOr_;
    QComboBox* scopeList_;
};

} // namespace quarn
