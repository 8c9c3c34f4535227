// "Scope (Actions)": which users a conversion goal counts (first visit between two dates,
// conversion within some days, a number of matches) and its cost and revenue, with a cost per
// referrer. It edits a copy of the goal's costs per referrer, handed back only on OK.
#pragma once

#include <QDialog>
#include <set>
#include <string>

#include "goals/GoalScope.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace quarn {

class ScopeActionDlg : public QDialog {
    Q_OBJECT
public:
    ScopeActionDlg(const ScopeValues& values, const std::set<std::string>& referrers, QWidget* parent = nullptr);

    // After the dialog: the values as constructed (Cancel) or as the user left them (OK).
    const ScopeValues& values() const { return values_; }
    bool changed() const { return changed_; }
    // The costs per referrer while the dialog runs.
    const std::map<std::string, std::int32_t>& workingCosts() const { return costs_; }

    void OnCostBasisChanged(int basis);
    void OnValueTypeChanged(int type);
    void OnCostTextEdited();
    void OnRevenueTextEdited();
    void OnAdd();
    void OnDelete();
    void OnOK();

    QLineEdit* firstDate() const { return firstDate_; }
    QLineEdit* lastDate() const { return lastDate_; }
    QLineEdit* matchCount() const { return matchCount_; }
    QLineEdit* delay() const { return delay_; }
    QComboBox* costBasis() const { return costBasis_; }
    QComboBox* costType() const { return costType_; }
    QLineEdit* costValue() const { return costValue_; }
    QComboBox* revenueType() const { return revenueType_; }
    QLineEdit* revenueValue() const { return revenueValue_; }
    QTableWidget* referrerList() const { return referrerList_; }
    QComboBox* referrerCombo() const { return referrerCombo_; }
    QLineEdit* referrerCost() const { return referrerCost_; }
    QPushButton* addButton() const { return add_; }
    QPushButton* deleteButton() const { return delete_; }

private:
    void EnableReferrerControls(bool on);

    ScopeValues values_;
    std::map<std::string, std::int32_t> costs_;
    bool changed_ = false;
    QLineEdit* firstDate_;
    QLineEdit* lastDate_;
    QLineEdit* matchCount_;
    QLineEdit* delay_;
    QComboBox* costBasis_;
    QComboBox* costType_;
    QLineEdit* costValue_;
    QComboBox* revenueType_;
    QLineEdit* revenueValue_;
    QTableWidget* referrerList_;
    QComboBox* referrerCombo_;
    QLineEdit* referrerCost_;
    QPushButton* add_;
    QPushButton* delete_;
};

} // namespace quarn
