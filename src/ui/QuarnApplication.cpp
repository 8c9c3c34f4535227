#include "ui/QuarnApplication.h"

#include <QAction>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QInputDialog>
#include <QMainWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <system_error>

#include "app/CDaoViewDoc.h"
#include "platform/Ansi.h"
#include "platform/Messages.h"
#include "platform/Paths.h"
#include "ui/HelpViewer.h"
#include "ui/ProgressScanRunner.h"
#include "ui/QtMessageSink.h"
#include "ui/RecentFiles.h"

namespace quarn {

// What the document asks of the windows, until the dialogs that the later windows bring.
class QtDocumentUi final : public DocumentUi {
public:
    explicit QtDocumentUi(QuarnStartup& app) : app_(app) {}
    void SetCaption(const std::u16string& caption) override {
        if (app_.mainWindow()) app_.mainWindow()->setWindowTitle(QString::fromStdU16String(caption));
    }
    bool AskSiteDomain(std::string& domain, std::string& mainPage) override {
        bool ok = false;
        const QString d = QInputDialog::getText(app_.mainWindow(), QStringLiteral("Domain Name"),
                                                QStringLiteral("Domain name of the site (example.com):"),
                                                QLineEdit::Normal, QString(), &ok);
        if (!ok || d.trimmed().isEmpty()) return false;
        domain = Utf16ToAnsi(d.trimmed().toStdU16String());
        mainPage.clear();
        return true;
    }

private:
    QuarnStartup& app_;
};

namespace {

// The main window until the report views arrive: the menus of the first analysis and dropped
// log files.
class MainWindow final : public QMainWindow {
public:
    explicit MainWindow(QuarnStartup& app) : app_(app) { setAcceptDrops(true); }

protected:
    void dragEnterEvent(QDragEnterEvent* event) override {
        if (event->mimeData()->hasUrls()) event->acceptProposedAction();
    }
    void dropEvent(QDropEvent* event) override {
        if (app_.OpenDroppedFiles(*event->mimeData()) > 0) event->acceptProposedAction();
    }

private:
    QuarnStartup& app_;
};

} // namespace

CommandLine ParseCommandLine(const QStringList& arguments) {
    CommandLine c;
    if (arguments.size() == 1 && arguments.front() == QLatin1String("/Desinstaller")) {
        c.uninstall = true;
        return c;
    }
    for (const QString& a : arguments)
        if (!a.isEmpty()) c.files.emplace_back(a.toStdString());
    return c;
}

QuarnStartup::QuarnStartup() : QuarnStartup(StartupOptions{}) {}

QuarnStartup::QuarnStartup(StartupOptions opts) {
    if (opts.installMessageSink) {
        sink_ = std::make_unique<QtMessageSink>();
        SetMessageSink(sink_.get());
    }
    if (opts.recentFiles) {
        recent_ = opts.recentFiles;
    } else {
        ownRecent_ = std::make_unique<RecentFiles>();
        recent_ = ownRecent_.get();
    }
    const CommandLine commandLine = ParseCommandLine(opts.arguments);
    dataFolder_ = DataFolder();
    std::error_code ec;
    std::filesystem::create_directories(dataFolder_, ec);
    if (ec || !std::filesystem::is_directory(dataFolder_)) {
        ShowMessage("Cannot create the data folder:\r\n" + dataFolder_.string(), MsgIcon::Stop);
        return;
    }
    doc_ = std::make_unique<CDaoViewDoc>(dataFolder_);
    ui_ = std::make_unique<QtDocumentUi>(*this);
    doc_->run.ui = ui_.get();
    if (commandLine.uninstall) {
        doc_->OnNewDocument(true); // the clean-up; the program ends
        exitCode_ = 0;
        return;
    }
    if (!doc_->OnNewDocument()) return; // the boxes have said why; the program ends
    const std::filesystem::path source = opts.helpSource.empty() ? ShippedHelpFile() : opts.helpSource;
    if (!EnsureHelpFile(dataFolder_, source)) {
        ShowMessage("Help file not found:\r\n" + helpFile().string(), MsgIcon::Stop);
        return;
    }
    BuildMainWindow();
    scan_ = MakeProgressScanRunner(window_.get());
    doc_->run.scanner = scan_.get();
    merge_ = MakeProgressMerger(window_.get());
    doc_->run.merger = merge_.get();
    doc_->UpdateCaption(doc_->GetProjectName(), CDaoViewDoc::ProjectTypeText(doc_->GetCumulativeMode()));
    ok_ = true;
    exitCode_ = 0;
    if (!commandLine.files.empty()) {
        QStringList paths;
        for (const auto& f : commandLine.files)
            paths << QString::fromStdString(f.string());
        OpenLogFiles(paths);
    }
}

QuarnStartup::~QuarnStartup() {
    if (doc_) doc_->run.scanner = nullptr;
    if (doc_) doc_->run.merger = nullptr;
    scan_.reset();
    merge_.reset();
    window_.reset();
    doc_.reset();
    if (sink_) SetMessageSink(nullptr);
}

std::filesystem::path QuarnStartup::helpFile() const { return dataFolder_ / kHelpFileName; }

int QuarnStartup::OpenLogFiles(const QStringList& paths) {
    if (!doc_) return 0;
    std::vector<std::filesystem::path> files;
    for (const QString& p : paths)
        files.emplace_back(p.toStdString());
    const int accepted = doc_->OpenLogFiles(files);
    for (const auto& [time, entry] : doc_->run.openedLogs) {
        const std::u16string::size_type dash = entry.find(u'-', entry.size() && entry[0] == u'-' ? 1 : 0);
        if (dash != std::u16string::npos) recent_->Add(QString::fromStdU16String(entry.substr(dash + 1)));
    }
    return accepted;
}

int QuarnStartup::OpenDroppedFiles(const QMimeData& data) {
    QStringList paths;
    for (const QUrl& url : data.urls())
        if (url.isLocalFile()) paths << url.toLocalFile();
    return paths.isEmpty() ? 0 : OpenLogFiles(paths);
}

void QuarnStartup::ParseLog() {
    if (doc_) doc_->ParseLog();
}

void QuarnStartup::BuildMainWindow() {
    window_ = std::make_unique<MainWindow>(*this);
    window_->resize(1024, 720);
    QMenu* file = window_->menuBar()->addMenu(QStringLiteral("&File"));
    QAction* open = file->addAction(QStringLiteral("&Open..."));
    open->setShortcut(QKeySequence::Open);
    QObject::connect(open, &QAction::triggered, window_.get(), [this] {
        const QStringList paths = QFileDialog::getOpenFileNames(
            window_.get(), QStringLiteral("Open Log Files"), QString(),
            QStringLiteral("Log files (*.log *.txt *.gz *.zip);;All files (*)"));
        if (!paths.isEmpty()) OpenLogFiles(paths);
    });
    QMenu* recentMenu = file->addMenu(QStringLiteral("Recent Files"));
    QObject::connect(recentMenu, &QMenu::aboutToShow, window_.get(), [this, recentMenu] {
        recentMenu->clear();
        for (const QString& f : recent_->Files())
            QObject::connect(recentMenu->addAction(f), &QAction::triggered, window_.get(),
                             [this, f] { OpenLogFiles({f}); });
    });
    QAction* fetch = file->addAction(QStringLiteral("Fetch File(s) from Server"));
    QObject::connect(fetch, &QAction::triggered, window_.get(), [this] { FetchFromServer(); });
    file->addSeparator();
    QAction* exit = file->addAction(QStringLiteral("E&xit"));
    QObject::connect(exit, &QAction::triggered, window_.get(), [this] { window_->close(); });
    QMenu* runMenu = window_->menuBar()->addMenu(QStringLiteral("&Run"));
    QObject::connect(runMenu->addAction(QStringLiteral("Parse Log")), &QAction::triggered, window_.get(),
                     [this] { ParseLog(); });
    QMenu* help = window_->menuBar()->addMenu(QStringLiteral("&Help"));
    QAction* helpAction = help->addAction(QStringLiteral("&Help"));
    helpAction->setShortcut(QKeySequence::HelpContents);
    QObject::connect(helpAction, &QAction::triggered, window_.get(), [this] { ShowHelp(helpFile()); });
    QObject::connect(help->addAction(QStringLiteral("About Quarn")), &QAction::triggered, window_.get(),
                     [this] { QMessageBox::about(window_.get(), QStringLiteral("About Quarn"), QStringLiteral("Quarn V 1.64")); });
}

int RunQuarn(int argc, char** argv) { return RunQuarn(argc, argv, {}); }

int RunQuarn(int argc, char** argv, const std::function<void(QuarnStartup&)>& addCommands) {
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("ZELM"));
    QApplication::setApplicationName(QStringLiteral("Quarn"));
    StartupOptions options;
    options.arguments = QApplication::arguments().mid(1);
    QuarnStartup startup(std::move(options));
    if (!startup.ok()) return startup.exitCode();
    if (addCommands) addCommands(startup);
    startup.mainWindow()->show();
    return QApplication::exec();
}

} // namespace quarn
