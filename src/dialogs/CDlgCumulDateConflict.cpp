#include "dialogs/CDlgCumulDateConflict.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

namespace quarn {

CDlgCumulDateConflict::CDlgCumulDateConflict(const std::string& lastProcessed, QWidget* parent)
    : CResizingDialog(parent) {
    setWindowTitle(QStringLiteral("Cumulative Project - Conflict"));
    auto* text =
        new QLabel(QStringLiteral("The system has detected that you have already processed some data that is "
                                  "younger than the first lines in your actual log. Do you wish to:"),
                   this);
    text->setWordWrap(true);
    discard_ = new QRadioButton(
        QStringLiteral("Discard lines for dates older than %1:").arg(QString::fromStdString(lastProcessed)),
        this);
    insert_ = new QRadioButton(QStringLiteral("Insert all records from your log"), this);
    auto* group = new QButtonGroup(this);
    group->addButton(discard_, 0);
    group->addButton(insert_, 1);
    connect(group, &QButtonGroup::idClicked, this, [this](int id) { choice_ = id; });
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CDlgCumulDateConflict::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addWidget(discard_);
    layout->addWidget(insert_);
    layout->addWidget(buttons);
}

void CDlgCumulDateConflict::reject() {
    choice_ = -1;
    QDialog::reject();
}

} // namespace quarn
