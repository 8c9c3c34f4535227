#include "ui/CProgressDlg.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "platform/Ansi.h"

namespace quarn {

namespace {
constexpr int kMaxStatusCharacters = 300;
}

CProgressDlg::CProgressDlg(JobRequest request, JobProcedure procedure, QWidget* parent)
    : QDialog(parent), request_(std::move(request)), procedure_(std::move(procedure)),
      kind_(SelectJob(request_)) {
    setWindowTitle(QStringLiteral("Processing Request"));
    setModal(true);
    status_ = new QLabel(QStringLiteral("Static"), this);
    bar_ = new QProgressBar(this);
    bar_->setRange(0, 100);
    bar_->setValue(0);
    cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancel_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(status_);
    layout->addWidget(bar_);
    layout->addLayout(buttons);
    connect(cancel_, &QPushButton::clicked, this, &CProgressDlg::reject);
    timer_ = new QTimer(this);
    timer_->setInterval(1000);
    connect(timer_, &QTimer::timeout, this, &CProgressDlg::OnTimer);
}

CProgressDlg::~CProgressDlg() {
    thread_.Join();
    if (TheScanProgress().cancelFlag) TheScanProgress().cancelEvent = false;
}

int CProgressDlg::Run() {
    TheScanProgress().Reset();
    ShowStatus(QString::fromStdString(InitialStatusText(request_)));
    cancel_->setEnabled(CancelEnabledAtStart(kind_));
    timer_->start();
    thread_.Start(*this, [this](JobHost& host) {
        if (procedure_) procedure_(kind_, host);
    });
    return exec();
}

void CProgressDlg::ShowStatus(const QString& text) { status_->setText(text.left(kMaxStatusCharacters)); }

void CProgressDlg::SetProgressText(const std::string& text) {
    const QString q = QString::fromStdString(AnsiToUtf8(text));
    QMetaObject::invokeMethod(
        this, [this, q] { ShowStatus(q); }, Qt::QueuedConnection);
}

void CProgressDlg::SetProgressTextWide(const std::u16string& text) {
    const QString q = QString::fromStdU16String(text);
    QMetaObject::invokeMethod(
        this, [this, q] { ShowStatus(q); }, Qt::QueuedConnection);
}

void CProgressDlg::SetReaderFile(const std::string& utf8Path) {
    request_.filePath = utf8Path;
    const QString q = QString::fromStdString(kReadingLogFileText + utf8Path);
    QMetaObject::invokeMethod(
        this, [this, q] { ShowStatus(q); }, Qt::QueuedConnection);
}

void CProgressDlg::DisableCancelButton() {
    QMetaObject::invokeMethod(
        this, [this] { cancel_->setEnabled(false); }, Qt::QueuedConnection);
}

void CProgressDlg::Finished() {
    QMetaObject::invokeMethod(
        this, [this] { OnJobFinished(); }, Qt::QueuedConnection);
}

void CProgressDlg::OnTimer() {
    ScanProgressState& state = TheScanProgress();
    std::scoped_lock lock(state.mergeExportLock, state.logScanLock);
    bar_->setValue(state.percentage);
}

void CProgressDlg::OnJobFinished() {
    {
        ScanProgressState& state = TheScanProgress();
        std::scoped_lock lock(state.mergeExportLock, state.logScanLock);
        timer_->stop();
    }
    finished_ = true;
    QDialog::accept();
}

void CProgressDlg::reject() {
    if (finished_) return;
    TheScanProgress().RequestCancel();
}

void CProgressDlg::closeEvent(QCloseEvent* event) {
    if (!finished_) {
        reject();
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

} // namespace quarn
