#include "dialogs/CChoseMonth.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QVBoxLayout>

#include "app/CDaoViewDoc.h"
#include "app/ProjectFiles.h"

namespace quarn {

CChoseMonth::CChoseMonth(CDaoViewDoc& doc, QWidget* parent) : CResizingDialog(parent), doc_(doc) {
    setWindowTitle(QStringLiteral("Month Viewer"));
    months_ = new QComboBox(this);
    const std::filesystem::path folder = doc.monthStoresFolder.empty()
                                             ? doc.GetProjectFolder() / kMonthStoresFolderName
                                             : doc.monthStoresFolder;
    stores_ = ListMonthStores(folder);
    for (const MonthStore& m : stores_)
        months_->addItem(QString::fromStdString(m.text));
    months_->setCurrentIndex(-1);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Select the Month"), months_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &CChoseMonth::OpenChosenMonth);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

void CChoseMonth::OpenChosenMonth() {
    const int at = months_->currentIndex();
    if (at < 0 || at >= static_cast<int>(stores_.size())) {
        reject();
        return;
    }
    doc_.monthStoreName = stores_[static_cast<std::size_t>(at)].storeName;
    accept();
    doc_.ReloadProject(1);
}

} // namespace quarn
