#include "dialogs/CFTPParamsDlg.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QVBoxLayout>
#include <thread>

#include "platform/Messages.h"

namespace quarn {
namespace {

constexpr int kFieldLimit = 1024;

QString ToQ(const std::u16string& s) {
    return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size()));
}

std::u16string FromQ(const QString& s) {
    const QString cut = s.left(kFieldLimit);
    return std::u16string(reinterpret_cast<const char16_t*>(cut.utf16()), static_cast<size_t>(cut.size()));
}

// Leading blanks, an optional sign and the digits that follow, as the wide-text integer
// conversion reads them; anything else gives 0.
int WideToInt(const QString& s) {
    qsizetype i = 0;
    while (i < s.size() && s[i].isSpace())
        ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) negative = s[i++] == u'-';
    long long value = 0;
    for (; i < s.size() && s[i] >= u'0' && s[i] <= u'9'; ++i) {
        value = value * 10 + (s[i].unicode() - u'0');
        if (value > 0x7fffffff) value = 0x7fffffff;
    }
    return static_cast<int>(negative ? -value : value);
}

// Forwards the worker's transfer notifications to the progress dialog on the GUI thread.
class ProgressForwarder final : public FtpProgressObserver {
  public:
    explicit ProgressForwarder(QProgressDialog* dialog) : dialog_(dialog) {}
    void OnTransferStart(const std::string& remotePath, std::int64_t size) override {
        const QString label = QString::fromUtf8(remotePath.c_str());
        Post([label, size](QProgressDialog* d) {
            d->setLabelText(label);
            d->setMaximum(size > 0 ? 1000 : 0);
            d->setValue(0);
            d->show();
        });
    }
    void OnTransferProgress(std::int64_t received, std::int64_t size) override {
        if (size <= 0) return;
        const int permille = static_cast<int>(received * 1000 / size);
        Post([permille](QProgressDialog* d) { d->setValue(permille); });
    }
    void OnTransferEnd(bool) override {}

  private:
    template <class F> void Post(F f) {
        QPointer<QProgressDialog> d = dialog_;
        QMetaObject::invokeMethod(
            dialog_,
            [d, f] {
                if (d) f(d.data());
            },
            Qt::QueuedConnection);
    }
    QProgressDialog* dialog_;
};

} // namespace

CFTPParamsDlg::CFTPParamsDlg(FtpDialogDocument& doc, QWidget* parent) : QDialog(parent), doc_(doc) {
    setWindowTitle(QStringLiteral("Setting to Fetch Remote Files with FTP"));
    setModal(true);
    site_ = new QLineEdit(this);
    user_ = new QLineEdit(this);
    password_ = new QLineEdit(this);
    password_->setEchoMode(QLineEdit::Password);
    port_ = new QLineEdit(this);
    remoteDir_ = new QLineEdit(this);
    remoteFile_ = new QLineEdit(this);
    passive_ = new QComboBox(this);
    passive_->addItem(QStringLiteral("Yes"));
    passive_->addItem(QStringLiteral("No"));
    localDir_ = new QLineEdit(this);
    for (QLineEdit* e : {site_, user_, password_, remoteDir_, remoteFile_, localDir_})
        e->setMaxLength(kFieldLimit);

    auto* form = new QFormLayout;
    auto withNote = [this](QWidget* field, const char* note) {
        auto* row = new QHBoxLayout;
        row->addWidget(field);
        row->addWidget(new QLabel(QString::fromUtf8(note), this));
        return row;
    };
    form->addRow(QStringLiteral("Website name: "), withNote(site_, "( NO http:// before )"));
    form->addRow(QStringLiteral("User ID:"), user_);
    form->addRow(QStringLiteral("Password:"), password_);
    form->addRow(QStringLiteral("Port Number:"), port_);
    form->addRow(QStringLiteral("Remote directory:"), remoteDir_);
    form->addRow(QStringLiteral("File Name or template:"),
                 withNote(remoteFile_, " (you can use wild chars like access_log*.*, ex*.gz, ...)"));
    form->addRow(QStringLiteral("Passive Connection (if firewall)"), passive_);
    form->addRow(QStringLiteral("Destination directory:"), localDir_);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* save = buttons->addButton(QStringLiteral("Save"), QDialogButtonBox::ActionRole);
    QPushButton* fetch = buttons->addButton(QStringLiteral("Fetch Now"), QDialogButtonBox::ActionRole);
    QPushButton* cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    save->setObjectName(QStringLiteral("save"));
    fetch->setObjectName(QStringLiteral("fetchNow"));
    connect(save, &QPushButton::clicked, this, &CFTPParamsDlg::OnSave);
    connect(fetch, &QPushButton::clicked, this, &CFTPParamsDlg::OnFetchNow);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);

    FtpSettings& s = doc_.FtpParams();
    if (s.port == 0) s.port = FtpSettings::kDefaultPort;
    site_->setText(ToQ(s.remoteSite));
    user_->setText(ToQ(s.userName));
    password_->setText(ToQ(s.password));
    port_->setText(QString::number(s.port));
    remoteDir_->setText(ToQ(s.remoteDir));
    remoteFile_->setText(ToQ(s.remoteFile));
    passive_->setCurrentIndex(s.firewall == 1 ? 0 : 1);
    localDir_->setText(ToQ(s.localDir));
}

void CFTPParamsDlg::ReadFields() {
    FtpSettings& s = doc_.FtpParams();
    s.remoteSite = FromQ(site_->text());
    s.userName = FromQ(user_->text());
    s.password = FromQ(password_->text());
    s.port = WideToInt(port_->text());
    s.remoteDir = FromQ(remoteDir_->text());
    s.remoteFile = FromQ(remoteFile_->text());
    s.firewall = passive_->currentIndex() == 0 ? 1 : 0;
    s.localDir = FromQ(localDir_->text());
}

void CFTPParamsDlg::OnSave() {
    ReadFields();
    if (doc_.SaveFtpParams()) ShowMessage("Parameters have been saved", MsgIcon::Information);
}

void CFTPParamsDlg::OnFetchNow() {
    fetchRequested_ = true;
    ReadFields();
    doc_.AskSiteDomainName();
    FetchRemoteLogs();
    FtpFetchResult& result = doc_.FetchResult();
    if (!result.messagePending) {
        accept();
        return;
    }
    ShowMessage(result.message);
}

FtpFetchOutcome CFTPParamsDlg::RunFetch(const FtpFetchRequest& request) {
    cancel_ = false;
    QProgressDialog progress(QStringLiteral("Connecting..."), QStringLiteral("Cancel"), 0, 0, this);
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(0);
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    connect(&progress, &QProgressDialog::canceled, this, [this] { cancel_ = true; });
    progress_ = &progress;
    ProgressForwarder forwarder(&progress);

    FtpFetchOutcome outcome;
    QEventLoop loop;
    std::thread worker([&] {
        outcome = quarn::FetchRemoteLogs(request, &forwarder, &cancel_);
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    worker.join();
    // Notifications posted after the last transfer must not reach a closed dialog.
    QCoreApplication::removePostedEvents(&progress);
    progress_ = nullptr;
    return outcome;
}

void CFTPParamsDlg::FetchRemoteLogs() {
    FtpFetchResult& result = doc_.FetchResult();
    result.messagePending = false;
    result.cumulUpdateFailed = false;
    result.message.clear();

    FtpFetchRequest request;
    request.settings = doc_.FtpParams();
    request.projectFolder = doc_.ProjectFolder();
    request.dataFolder = doc_.DataFolder();
    request.timeouts = timeouts_;
    const FtpFetchOutcome outcome = RunFetch(request);

    switch (outcome.status) {
    case FtpFetchStatus::kDownloaded:
        doc_.AnalyseFetchedLogs(outcome.downloaded);
        break;
    case FtpFetchStatus::kMessage:
        result.messagePending = true;
        result.message = outcome.message;
        break;
    case FtpFetchStatus::kSocketError:
        ShowMessage(outcome.message.empty() ? kFtpSocketErrorMessage : outcome.message);
        break;
    case FtpFetchStatus::kCancelled:
        break;
    }
}

} // namespace quarn
