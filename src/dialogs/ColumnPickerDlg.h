// "Columns": the choice of the kind of column that Insert Column adds.
#pragma once

#include <list>
#include <optional>

#include "store/FieldReportsDefinition.h"
#include "ui/CResizingDialog.h"

class QComboBox;

namespace quarn {

class ColumnPickerDlg : public CResizingDialog {
    Q_OBJECT
  public:
    // The candidates are not owned; the kind-74 column among them is not offered.
    explicit ColumnPickerDlg(const std::list<FieldReportsDefinition>& candidates, QWidget* parent = nullptr);

    // After OK: the chosen candidate itself (each entry carries its place in the candidate
    // list), so the candidates left out cannot shift the choice. Empty after Cancel.
    const std::optional<FieldReportsDefinition>& Chosen() const { return chosen_; }
    void OnOk();

    QComboBox* fields() const { return fields_; }

  private:
    const std::list<FieldReportsDefinition>& candidates_;
    std::optional<FieldReportsDefinition> chosen_;
    QComboBox* fields_;
};

} // namespace quarn
