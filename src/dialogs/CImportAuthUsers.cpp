#include "dialogs/CImportAuthUsers.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "app/CDaoViewDoc.h"
#include "app/IdentityImport.h"
#include "dialogs/DialogText.h"
#include "goals/TypedRangeAndDateChecks.h"
#include "platform/Messages.h"
#include "util/SiteContext.h"

namespace quarn {

namespace {
constexpr std::size_t kTextLimit = 299;
}

CImportAuthUsers::CImportAuthUsers(CDaoViewDoc& doc, QWidget* parent) : CResizingDialog(parent), doc_(doc) {
    setWindowTitle(QStringLiteral("Importing Authenticated Users/Cookies"));
    kind_ = new QComboBox(this);
    kind_->addItems({QStringLiteral("Authenticate Users"), QStringLiteral("Cookies")});
    cookieLabel_ = new QLabel(this);
    cookieName_ = new QLineEdit(this);
    website_ = new QLineEdit(this);
    const SiteContext& site = CurrentSite();
    website_->setText(AnsiToQt(site.siteDomain.empty() ? site.savedSiteDomain : site.siteDomain));
    date_ = new QLineEdit(this);
    for (QLineEdit* edit : {cookieName_, website_, date_})
        edit->setMaxLength(599);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Import:"), kind_);
    form->addRow(cookieLabel_, cookieName_);
    form->addRow(QStringLiteral("Website Name:"), website_);
    form->addRow(QStringLiteral("Returning users after (YYYY/MM/DD):"), date_);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("Import"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &CImportAuthUsers::OnImport);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(kind_, qOverload<int>(&QComboBox::activated), this, &CImportAuthUsers::OnKindChanged);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(new QLabel(
        QStringLiteral("The flat file to import should have one auth user/cookie value per line"), this));
    layout->addWidget(new QLabel(QStringLiteral("F1 = HELP"), this));
    layout->addWidget(buttons);
    OnKindChanged(0);
    chooseFile = [this] {
        return QFileDialog::getOpenFileName(this, QStringLiteral("Open File"), QDir::homePath(),
                                            QStringLiteral("All files (*)"));
    };
}

void CImportAuthUsers::OnKindChanged(int kind) {
    const bool cookies = kind == 1;
    cookieLabel_->setText(cookies ? QStringLiteral("Cookie Name") : QString());
    cookieName_->setEnabled(cookies);
    cookieName_->setVisible(cookies);
    if (cookies && !doc_.project.general.cookieName.empty())
        cookieName_->setText(AnsiToQt(doc_.project.general.cookieName));
}

void CImportAuthUsers::OnImport() {
    const std::string dateText = QtToAnsi(date_->text(), kTextLimit);
    std::int32_t time = 0;
    if (!ParseDateYMD(dateText, time)) {
        ShowMessage(AnsiToUtf8(dateText) + " is not a valid date (YYYY/MM/DD)", MsgIcon::Exclamation);
        return;
    }
    const QString file = chooseFile ? chooseFile() : QString();
    if (file.isEmpty()) return;
    IdentityImportRequest request;
    request.kind = kind_->currentIndex() == 1 ? IdentityKind::Cookies : IdentityKind::AuthUsers;
    request.file = std::filesystem::path(file.toStdU16String());
    request.websiteName = QtToAnsi(website_->text(), kTextLimit);
    request.cookieName = QtToAnsi(cookieName_->text(), kTextLimit);
    request.time = time;
    request.dataFolder = doc_.GetDataFolder();
    std::string message;
    if (!ImportIdentities(request, message)) {
        ShowMessage(message, MsgIcon::Exclamation);
        return;
    }
    ShowMessage(message, MsgIcon::Information);
    accept();
}

} // namespace quarn
