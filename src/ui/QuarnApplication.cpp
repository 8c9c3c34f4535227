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
#include "scan/input/LogFileEntry.h"
#include "scan/input/LogQuestions.h"
#include "ui/CMainFrameSplitter.h"
#include "ui/HelpViewer.h"
#include "ui/HtmlExportUi.h"
#include "ui/ProgressScanRunner.h"
#include "ui/QtMessageSink.h"
#include "ui/RecentFiles.h"

namespace quarn {

// What the document asks of the windows: the views of the main frame, and the dialogs until
// the later windows bring their own.
class QtDocumentUi final : public MainFrameUi {
  public:
    explicit QtDocumentUi(QuarnStartup& app) : app_(app) {}
    void SetCaption(const std::u16string& caption) override {
        if (app_.mainWindow()) app_.mainWindow()->setWindowTitle(QString::fromStdU16String(caption));
    }
    bool AskSiteDomain(std::string& domain, std::string& mainPage) override {
        if (const auto& ask = app_.dialogs().askSiteDomain)
            return ask(*app_.document(), app_.mainWindow(), domain, mainPage);
        bool ok = false;
        const QString d = QInputDialog::getText(app_.mainWindow(), QStringLiteral("Domain Name"),
                                                QStringLiteral("Domain name of the site (example.com):"),
                                                QLineEdit::Normal, QString(), &ok);
        if (!ok || d.trimmed().isEmpty()) return false;
        domain = Utf16ToAnsi(d.trimmed().toStdU16String());
        mainPage.clear();
        return true;
    }
    bool AskDefaultCharset(bool& arabic) override {
        const auto& ask = app_.dialogs().askDefaultCharset;
        return ask ? ask(app_.mainWindow(), arabic) : false;
    }
    void ShowReadme() override {
        if (const auto& show = app_.dialogs().showReadme) show(app_.mainWindow());
    }
    void ShowTipOfDay() override {
        if (const auto& show = app_.dialogs().showTipOfDay) show(*app_.document(), app_.mainWindow());
    }
    bool ChooseDiscardedReports(ReportDefinitionMap& reports) override {
        const auto& choose = app_.dialogs().chooseDiscardedReports;
        return choose ? choose(app_.mainWindow(), reports) : false;
    }
    LogQuestions* Questions() override { return app_.dialogs().askCumulDateConflict ? &questions_ : nullptr; }
    bool ChooseExportFolder(std::u16string& folder) override {
        return ChooseExportFolderDialog(app_.mainWindow(), folder);
    }
    void RunJob(const JobRequest& request, const std::function<void(JobHost&)>& job) override {
        RunJobInProgressDialog(app_.mainWindow(), request, job);
    }

  private:
    // The date order through the message boxes, the cumulative conflict through its dialog.
    class DialogQuestions final : public LogQuestions {
      public:
        explicit DialogQuestions(QuarnStartup& app) : app_(app) {}
        int AskDateOrder(std::string_view line, int mode, int preselected) override {
            return MessageLogQuestions().AskDateOrder(line, mode, preselected);
        }
        int AskCumulDateConflict(const std::string& lastProcessed) override {
            return app_.dialogs().askCumulDateConflict(app_.mainWindow(), lastProcessed);
        }

      private:
        QuarnStartup& app_;
    };

    QuarnStartup& app_;
    DialogQuestions questions_{app_};
};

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

QuarnStartup::QuarnStartup(StartupOptions opts) : dialogs_(std::move(opts.dialogs)) {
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
    commands_ = std::make_unique<DocumentCommandAdapter>(*doc_);
    ui_ = std::make_unique<QtDocumentUi>(*this);
    doc_->run.ui = ui_.get();
    if (commandLine.uninstall) {
        doc_->OnNewDocument(true); // the clean-up; the program ends
        exitCode_ = 0;
        return;
    }
    BuildMainWindow();                  // the document fills its views while it opens the project
    if (!doc_->OnNewDocument()) return; // the boxes have said why; the program ends
    const std::filesystem::path source = opts.helpSource.empty() ? ShippedHelpFile() : opts.helpSource;
    if (!EnsureHelpFile(dataFolder_, source)) {
        ShowMessage("Help file not found:\r\n" + helpFile().string(), MsgIcon::Stop);
        return;
    }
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
    if (ui_) ui_->SetFrame(nullptr);
    window_.reset();
    doc_.reset();
    if (sink_) SetMessageSink(nullptr);
}

QMainWindow* QuarnStartup::mainWindow() const { return window_.get(); }

void QuarnStartup::OfferCommand(ViewCommand command, ViewCommandHandler handler) {
    if (ui_) ui_->Offer(command, std::move(handler));
}

std::filesystem::path QuarnStartup::helpFile() const { return dataFolder_ / kHelpFileName; }

int QuarnStartup::OpenLogFiles(const QStringList& paths) {
    if (!doc_) return 0;
    std::vector<std::filesystem::path> files;
    for (const QString& p : paths)
        files.emplace_back(p.toStdString());
    const int accepted = doc_->OpenLogFiles(files);
    for (const auto& [time, entry] : doc_->run.openedLogs) {
        if (const auto decoded = DecodeLogFileEntry(entry))
            recent_->Add(QString::fromStdString(decoded->path.string()));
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
    FrameServices services;
    services.openLogs = [this] {
        const QStringList paths = QFileDialog::getOpenFileNames(
            window_.get(), QStringLiteral("Open Log Files"), QString(),
            QStringLiteral("Log files (*.log *.txt *.gz *.zip);;All files (*)"));
        if (!paths.isEmpty()) OpenLogFiles(paths);
    };
    services.fetchLogs = [this] { FetchFromServer(); };
    services.recentFiles = [this] { return recent_->Files(); };
    services.openRecent = [this](const QString& f) { OpenLogFiles({f}); };
    services.dropFiles = [this](const QMimeData& data) { return OpenDroppedFiles(data); };
    services.helpFile = helpFile();
    window_ = std::make_unique<CMainFrameSplitter>(*doc_, *commands_, &options, std::move(services));
    ui_->SetFrame(window_.get());
}

int RunQuarn(int argc, char** argv) { return RunQuarn(argc, argv, {}); }

int RunQuarn(int argc, char** argv, const std::function<void(QuarnStartup&)>& addCommands) {
    return RunQuarn(argc, argv, DocumentDialogs{}, addCommands);
}

int RunQuarn(int argc, char** argv, DocumentDialogs dialogs,
             const std::function<void(QuarnStartup&)>& addCommands) {
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("ZELM"));
    QApplication::setApplicationName(QStringLiteral("Quarn"));
    StartupOptions options;
    options.arguments = QApplication::arguments().mid(1);
    options.dialogs = std::move(dialogs);
    QuarnStartup startup(std::move(options));
    if (!startup.ok()) return startup.exitCode();
    if (addCommands) addCommands(startup);
    startup.mainWindow()->show();
    return QApplication::exec();
}

} // namespace quarn
