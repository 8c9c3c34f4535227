// "Choosing the conversion field": which goal column of the report counts as the conversion
// of the click-abuse report, with the import of an advertising-account export for the display
// network.
#pragma once

#include <functional>
#include <vector>

#include "goals/ActionDef.h"
#include "ppc/ConversionField.h"
#include "store/FieldReportsDefinition.h"
#include "ui/CResizingDialog.h"

class QComboBox;
class QPushButton;

namespace quarn {

class CChooseConversionFieldDlg : public CResizingDialog {
    Q_OBJECT
public:
    // goals: the document's goal list; reportId: the report the engine is built for.
    CChooseConversionFieldDlg(const GoalState& goals, int reportId, QWidget* parent = nullptr);

    // Fills the column box ("none" first); then SetInitialIndex selects a choice.
    void SetColumnList(const std::vector<FieldReportsDefinition>& columns);
    void SetInitialIndex(int index);
    // What "Import" runs on the display-network report.
    void SetImport(std::function<void()> import) { import_ = std::move(import); }

    // After the dialog closed: Cancel, Escape and the close box all stop the report.
    bool Cancelled() const { return cancelled_; }
    const ConversionFieldChoice& Choice() const { return choice_; }

    QComboBox* fields() const { return fields_; }
    QPushButton* okButton() const { return ok_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* importButton() const { return import_button_; }

    void reject() override;

private:
    void OnSelectionChanged(int index);
    void OnImport();

    const GoalState& goals_;
    int reportId_;
    std::vector<FieldReportsDefinition> columns_;
    ConversionFieldChoice choice_;
    bool cancelled_ = false;
    std::function<void()> import_;
    QComboBox* fields_;
    QPushButton* ok_;
    QPushButton* cancel_;
    QPushButton* import_button_;
};

// The click-abuse engine's column chooser as this dialog, run modally: false when the user
// left it without OK. import runs behind "Import" on the display-network report.
std::function<bool(const std::vector<FieldReportsDefinition>&, int, ConversionFieldChoice&)>
ConversionFieldChooser(const GoalState& goals, int reportId, std::function<void()> import, QWidget* parent);

} // namespace quarn
