// The conversion goals ("actions") of the project: their list and an editor of one goal with its
// type, target, descriptions, target report and scope. It edits the document's goal list in
// place; the goals command saves or reloads it afterwards.
#pragma once

#include <QDialog>
#include <functional>
#include <set>

#include "goals/GoalEditor.h"
#include "goals/GoalPersistence.h"
#include "goals/GoalScope.h"
#include "ui/CResizingDialog.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTableWidget;

namespace quarn {

class CDaoViewDoc;
class ScopeActionDlg;

class CGlobalActionsDlg : public CResizingDialog, public GoalsDialog {
    Q_OBJECT
public:
    explicit CGlobalActionsDlg(CDaoViewDoc& doc, QWidget* parent = nullptr);

    // The preset the command hands over: a goal id, else a target report (see PresetGoalRows).
    void SetSelectedActionId(std::int32_t id) { preset_ = id; }
    // GoalsDialog: edits goals in place; true when the user ended with Exit.
    bool Run(std::vector<ActionDef>& goals, std::int32_t preselectId) override;

    // Tests script the dialog and the scope dialog it opens; by default both are shown modally.
    std::function<void(CGlobalActionsDlg&)> runDialog;
    std::function<void(ScopeActionDlg&)> runScope;

    void OnTypeChanged(int position);
    void OnRowSelected();
    // Scope combo: position 1 opens the scope dialog.
    void OnScopeChanged(int position);
    void OnAdd();
    void OnDelete();
    void OnSave();
    void OnExit();

    // The scope and money values the editor holds for the goal being edited.
    const ScopeValues& scopeValues() const { return scope_; }

    QTableWidget* list() const { return list_; }
    QComboBox* typeList() const { return type_; }
    QLineEdit* targetEdit() const { return targetEdit_; }
    QComboBox* targetList() const { return targetList_; }
    QComboBox* operatorList() const { return operator_; }
    QListWidget* members() const { return members_; }
    QLineEdit* shortDescription() const { return short_; }
    QLineEdit* longDescription() const { return long_; }
    QComboBox* targetReport() const { return report_; }
    QCheckBox* percent() const { return percent_; }
    QComboBox* scopeList() const { return scopeList_; }
    QPushButton* scopeButton() const { return scopeButton_; }

private:
    void FillList();
    void FillMembers(std::int32_t editedId, const std::vector<std::int32_t>& chosen);
    void LoadEditor(const ActionDef& goal);
    // The editor's inputs; false after the message when a text is not western.
    bool ReadInputs(GoalInputs& in);
    // Writes inputs into goal with a new prototype; false when the type has none.
    bool BuildGoal(const GoalInputs& in, ActionDef& goal);
    void OpenScope();
    std::int32_t SelectedGoal() const;  // index in goals_, -1 when none
    std::int32_t CurrentType() const;
    std::int16_t CurrentReport() const;

    CDaoViewDoc& doc_;
    std::vector<ActionDef>* goals_ = nullptr;
    std::vector<std::size_t> rowGoal_;  // list row -> goal index
    std::int32_t preset_ = 0;
    bool cancelled_ = true;
    ScopeValues scope_;
    QTableWidget* list_;
    QComboBox* type_;
    QLabel* targetLabel_;
    QLineEdit* targetEdit_;
    QComboBox* targetList_;
    QComboBox* operator_;
    QListWidget* members_;
    QLineEdit* short_;
    QLineEdit* long_;
    QComboBox* report_;
    QCheckBox* percent_;
    QComboBox* scopeList_;
    QPushButton* scopeButton_;
};

} // namespace quarn
