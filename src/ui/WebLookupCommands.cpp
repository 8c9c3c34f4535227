#include "ui/WebLookupCommands.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

#include <thread>

#include "platform/Messages.h"

namespace quarn {

WebLookupProgress::WebLookupProgress(const QString& text, QWidget* parent) : QDialog(parent) {
    setWindowTitle("Processing Request");
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    label_ = new QLabel(text, this);
    label_->setTextFormat(Qt::PlainText);
    layout->addWidget(label_);
    auto* bar = new QProgressBar(this);
    bar->setRange(0, 0); // busy: the exchanges do not know their length
    layout->addWidget(bar);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    cancel_ = new QPushButton("Cancel", this);
    buttons->addWidget(cancel_);
    layout->addLayout(buttons);
    connect(cancel_, &QPushButton::clicked, this, &WebLookupProgress::reject);
}

WebLookupProgress::~WebLookupProgress() = default;

void WebLookupProgress::reject() {
    // The dialog stays until the work has returned; the flag ends it within its poll.
    cancelFlag_ = true;
    cancel_->setEnabled(false);
    if (finished_) QDialog::reject();
}

bool WebLookupProgress::Run(std::function<void(const std::atomic<bool>& cancel)> work) {
    cancelFlag_ = false;
    finished_ = false;
    cancel_->setEnabled(true);
    std::thread worker([this, work = std::move(work)] {
        work(cancelFlag_);
        QMetaObject::invokeMethod(
            this,
            [this] {
                finished_ = true;
                done(QDialog::Accepted);
            },
            Qt::QueuedConnection);
    });
    exec();
    worker.join(); // it has already returned: finished_ is set only after work()
    return !cancelFlag_.load();
}

int FetchSearchPosition(QWidget* parent, const std::u16string& phraseCell, int command,
                        const SearchPositionQuery& site) {
    const EngineSite* engine = FindEngineSite(command);
    if (!engine) return 0;
    SearchPositionQuery query = site;
    if (!SearchPhraseText(phraseCell, query.phrase)) return 0;
    std::int16_t result = kSearchFailed;
    WebLookupProgress progress(QString("Looking for the position on %1").arg(engine->site), parent);
    const bool completed = progress.Run(
        [&](const std::atomic<bool>& cancel) { result = LookUpSearchPosition(query, *engine, &cancel); });
    if (!completed) return kSearchFailed;
    ShowMessage(SearchPositionMessage(result, query.phrase, engine->site),
                result == kSearchFailed ? MsgIcon::Exclamation : MsgIcon::Information);
    return result;
}

RowDnsController::RowDnsController(QObject* parent, std::chrono::milliseconds timeout, NameResolver resolver)
    : QObject(parent), command_(pool_, timeout, std::move(resolver)) {
    pool_.Fill();
}

RowDnsController::~RowDnsController() = default;

int RowDnsController::FetchRowsDns(int reportId, std::vector<DnsListRow> selected, DnsStoreTarget store) {
    const int started = command_.FetchRowsDns(reportId, std::move(selected), std::move(store), [this] {
        // On the batch's thread: the list is changed on the GUI thread.
        QMetaObject::invokeMethod(
            this,
            [this] {
                std::vector<DnsCellChange> names = command_.TakeChanges();
                emit NamesReady(reportId_, command_.PreparedCells(), names);
            },
            Qt::QueuedConnection);
    });
    if (started == 1) reportId_ = reportId;
    return started;
}

bool QtLogFilePicker::PickLogFiles(std::vector<std::filesystem::path>& files) {
    auto pick = [this, &files] {
        const QStringList names =
            QFileDialog::getOpenFileNames(parent_, "Open Log Files", QDir::homePath(), "All files (*)");
        for (const QString& n : names)
            files.emplace_back(n.toStdString());
        return !names.isEmpty();
    };
    if (QThread::currentThread() == qApp->thread()) return pick();
    bool picked = false;
    QMetaObject::invokeMethod(
        qApp, [&] { picked = pick(); }, Qt::BlockingQueuedConnection);
    return picked;
}

bool FindVisitorLogLineInBackground(QWidget* parent, LogSearchContext context, const std::string& address,
                                    std::int32_t time, std::string& line, bool pickFiles, bool useOpenedFiles,
                                    std::string* userAgent) {
    bool found = false;
    WebLookupProgress progress("Searching the log files", parent);
    const bool completed = progress.Run([&](const std::atomic<bool>& cancel) {
        context.cancel = &cancel;
        found = FindVisitorLogLine(context, address, time, line, pickFiles, useOpenedFiles, userAgent);
    });
    return completed && found;
}

std::string FindUserAgentSegmentInBackground(QWidget* parent, UserAgentSearch& search,
                                             const std::string& address) {
    std::string agent;
    WebLookupProgress progress("Searching the log files", parent);
    const bool completed = progress.Run([&](const std::atomic<bool>& cancel) {
        search.SetCancelFlag(&cancel);
        agent = search.FindUserAgentSegment(address);
        search.SetCancelFlag(nullptr);
    });
    return completed ? agent : std::string();
}

} // namespace quarn
