#include "dialogs/CChooseConversionFieldDlg.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "dialogs/DialogText.h"
#include "platform/Messages.h"
#include "ppc/PaidVisitors.h"

namespace quarn {

CChooseConversionFieldDlg::CChooseConversionFieldDlg(const GoalState& goals, int reportId, QWidget* parent)
    : CResizingDialog(parent), goals_(goals), reportId_(reportId)
{
    setWindowTitle(QStringLiteral("Choosing the conversion field"));
    auto* intro = new QLabel(QStringLiteral(
        "You may have already define an action and insert your new column to get the conversion rate in this "
        "report. Please select the field associated with your conversion or choose none otherwise."), this);
    intro->setWordWrap(true);
    auto* warning = new QLabel(QStringLiteral("**the report generation may take a few minutes for big sites**"), this);
    auto* help = new QLabel(QStringLiteral("(F1 for Help)"), this);
    fields_ = new QComboBox(this);
    fields_->setObjectName(QStringLiteral("conversionField"));
    import_button_ = new QPushButton(QStringLiteral("Import"), this);
    ok_ = new QPushButton(QStringLiteral("OK"), this);
    ok_->setDefault(true);
    cancel_ = new QPushButton(QStringLiteral("Cancel"), this);

    auto* field = new QHBoxLayout;
    field->addWidget(new QLabel(QStringLiteral("conversion field:"), this));
    field->addWidget(fields_, 1);
    auto* importRow = new QHBoxLayout;
    importRow->addWidget(new QLabel(QStringLiteral("Optional: Import from your Google or Bing accoiunt:"), this));
    importRow->addWidget(import_button_);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(help);
    buttons->addStretch(1);
    buttons->addWidget(ok_);
    buttons->addWidget(cancel_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addWidget(warning);
    layout->addLayout(field);
    layout->addLayout(importRow);
    layout->addLayout(buttons);

    connect(fields_, &QComboBox::currentIndexChanged, this, &CChooseConversionFieldDlg::OnSelectionChanged);
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel_, &QPushButton::clicked, this, &CChooseConversionFieldDlg::reject);
    connect(import_button_, &QPushButton::clicked, this, &CChooseConversionFieldDlg::OnImport);
}

void CChooseConversionFieldDlg::SetColumnList(const std::vector<FieldReportsDefinition>& columns)
{
    columns_ = columns;
    const QSignalBlocker block(fields_);
    fields_->clear();
    for (const std::string& caption : ConversionFieldChoices(columns_))
        fields_->addItem(AnsiToQt(caption));
    fields_->setCurrentIndex(0);
}

void CChooseConversionFieldDlg::SetInitialIndex(int index)
{
    if (index < 0 || index >= fields_->count()) index = 0;
    {
        const QSignalBlocker block(fields_);
        fields_->setCurrentIndex(index);
    }
    OnSelectionChanged(index);
}

void CChooseConversionFieldDlg::OnSelectionChanged(int index)
{
    const std::string message = SelectConversionField(columns_, goals_, index, choice_);
    if (choice_.selectedIndex != fields_->currentIndex()) {
        const QSignalBlocker block(fields_);
        fields_->setCurrentIndex(choice_.selectedIndex);
    }
    if (!message.empty()) ShowMessage(message);
}

void CChooseConversionFieldDlg::OnImport()
{
    if (reportId_ != kDisplayNetworkReportId) {
        ShowMessage("This option is available only in the Display Network report");
        return;
    }
    if (import_) import_();
}

void CChooseConversionFieldDlg::reject()
{
    // Escape and the close box stop the report as Cancel does: leaving the dialog is never
    // taken for a choice.
    cancelled_ = true;
    QDialog::reject();
}

std::function<bool(const std::vector<FieldReportsDefinition>&, int, ConversionFieldChoice&)>
ConversionFieldChooser(const GoalState& goals, int reportId, std::function<void()> import, QWidget* parent)
{
    return [&goals, reportId, import = std::move(import), parent](const std::vector<FieldReportsDefinition>& columns,
                                                                   int initial, ConversionFieldChoice& choice) {
        CChooseConversionFieldDlg dialog(goals, reportId, parent);
        dialog.SetColumnList(columns);
        dialog.SetImport(import);
        dialog.SetInitialIndex(initial);
        const bool ok = dialog.exec() == QDialog::Accepted && !dialog.Cancelled();
        choice = dialog.Choice();
        return ok;
    };
}

} // namespace quarn
