#include "dialogs/ColumnPickerDlg.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <iterator>

#include "app/ReportConfig.h"
#include "dialogs/DialogText.h"

namespace quarn {

ColumnPickerDlg::ColumnPickerDlg(const std::list<FieldReportsDefinition>& candidates, QWidget* parent)
    : CResizingDialog(parent), candidates_(candidates) {
    setWindowTitle(QStringLiteral("Columns"));
    fields_ = new QComboBox(this);
    fields_->setEditable(false);
    int index = 0;
    for (const auto& c : candidates_) {
        if (c.fieldCode != kTrailingHiddenKind) fields_->addItem(AnsiToQt(ShownCaption(c)), index);
        ++index;
    }
    if (fields_->count() > 0) fields_->setCurrentIndex(0);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &ColumnPickerDlg::OnOk);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QFormLayout(this);
    layout->addRow(QStringLiteral("Choose your field:"), fields_);
    layout->addRow(buttons);
    SetResizable(true, false);
}

void ColumnPickerDlg::OnOk() {
    chosen_.reset();
    const QVariant data = fields_->currentData();
    if (data.isValid()) {
        const int index = data.toInt();
        if (index >= 0 && index < static_cast<int>(candidates_.size()))
            chosen_ = *std::next(candidates_.begin(), index);
    }
    accept();
}

} // namespace quarn
