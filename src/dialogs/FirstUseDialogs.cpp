#include "dialogs/FirstUseDialogs.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>

#include "dialogs/DialogText.h"

namespace quarn {

CDefaultCharSetDlg::CDefaultCharSetDlg(QWidget* parent) : CResizingDialog(parent) {
    setWindowTitle(QStringLiteral("Character set"));
    western_ = new QRadioButton(QStringLiteral("Western Characters (Latin alphabet,Scandinavian)"), this);
    unicodeButton_ =
        new QRadioButton(QStringLiteral("Unicode characters (Russian/East Eur.,Arabic, Asian)"), this);
    western_->setChecked(true);
    auto* group = new QButtonGroup(this);
    group->addButton(western_, 0);
    group->addButton(unicodeButton_, 1);
    connect(group, &QButtonGroup::idClicked, this, [this](int id) { unicode_ = id == 1; });
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(
        new QLabel(QStringLiteral("Which caracter set are you using with your website?"), this));
    layout->addWidget(western_);
    layout->addWidget(unicodeButton_);
    layout->addWidget(buttons);
}

CReadmeDlg::CReadmeDlg(const QString& folder, QWidget* parent) : CResizingDialog(parent) {
    setWindowTitle(QStringLiteral("readme.txt"));
    text_ = new QPlainTextEdit(this);
    text_->setReadOnly(true);
    QFile file(QDir(folder).filePath(QStringLiteral("readme.txt")));
    if (file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        const QByteArray bytes = file.readAll();
        text_->setPlainText(
            AnsiToQt(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()))));
    } else {
        text_->setPlainText(QStringLiteral("cannot find the readme file"));
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text_);
    layout->addWidget(buttons);
    resize(600, 420);
}

CTipOfDayDlg::CTipOfDayDlg(const QString& tip, QWidget* parent) : CResizingDialog(parent) {
    setWindowTitle(QStringLiteral("Tip of the day"));
    auto* icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
    tip_ = new QLabel(tip, this);
    tip_->setTextFormat(Qt::PlainText);
    tip_->setWordWrap(true);
    tip_->setMinimumWidth(320);
    auto* row = new QHBoxLayout;
    row->addWidget(icon, 0, Qt::AlignTop);
    row->addWidget(tip_, 1);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("Close"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(buttons);
}

} // namespace quarn
