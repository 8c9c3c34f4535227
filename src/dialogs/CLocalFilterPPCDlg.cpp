#include "dialogs/CLocalFilterPPCDlg.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "app/ReportConfig.h"
#include "dialogs/DialogText.h"

namespace quarn {

namespace {
QComboBox* Choices(QWidget* parent, const char* first, const char* second, bool firstSelected) {
    auto* combo = new QComboBox(parent);
    combo->setEditable(false);
    combo->addItem(QString::fromLatin1(first));
    combo->addItem(QString::fromLatin1(second));
    combo->setCurrentIndex(firstSelected ? 0 : 1);
    return combo;
}
} // namespace

CLocalFilterPPCDlg::CLocalFilterPPCDlg(const NetworkContentFilter& filter, QWidget* parent)
    : CResizingDialog(parent), keepDefault(filter.keep_default), exclude(filter.excl_incl != 0),
      pageField(filter.page_ref == 0), substring(filter.token) {
    setWindowTitle(QStringLiteral("Local Filter - Network Content (PPC)"));
    auto* explanation = new QLabel(
        QStringLiteral(
            "By default, the system keeps visitors when the suffix gclid= appears after the page name as "
            "long that the referrer doesn't contain a predefined search engine"),
        this);
    explanation->setWordWrap(true);
    explanation->setTextFormat(Qt::PlainText);
    keep_ = Choices(this, "Yes", "No", keepDefault);
    include_ = Choices(this, "Include", "Exclude", !exclude);
    field_ = Choices(this, "Page Field", "Referrer Field", pageField);
    substringEdit_ = new QLineEdit(AnsiToQt(substring), this);
    // The substring is stored in a column of this width.
    substringEdit_->setMaxLength(static_cast<int>(kNetworkTokenWidth));
    substringEdit_->setMinimumWidth(220);

    auto* keepRow = new QHBoxLayout;
    keepRow->addWidget(new QLabel(QStringLiteral("Keep this condition?"), this));
    keepRow->addWidget(keep_);
    keepRow->addStretch();
    auto* group = new QGroupBox(QStringLiteral("New Condition"), this);
    auto* sentence = new QHBoxLayout(group);
    sentence->addWidget(include_);
    sentence->addWidget(new QLabel(QStringLiteral("visitors when the"), group));
    sentence->addWidget(field_);
    sentence->addWidget(new QLabel(QStringLiteral("contains the substring:"), group));
    sentence->addWidget(substringEdit_, 1);

    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("Save"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &CLocalFilterPPCDlg::OnSave);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(explanation);
    layout->addLayout(keepRow);
    layout->addWidget(group);
    layout->addWidget(buttons);
}

void CLocalFilterPPCDlg::OnSave() {
    saved = true;
    substring = QtToAnsi(substringEdit_->text(), kNetworkTokenWidth);
    pageField = field_->currentIndex() == 0;
    exclude = include_->currentIndex() == 1;
    keepDefault = keep_->currentIndex() == 0;
    accept();
}

} // namespace quarn
