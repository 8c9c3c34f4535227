// The application object: Qt start-up in the order the program needs (data folder, document,
// help file, main window), the command line, the recently-used files and dropped files.
#pragma once

#include <QStringList>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "app/ViewCommand.h"
#include "ui/DocumentDialogs.h"

class QMainWindow;
class QMimeData;

namespace quarn {

class QtMessageSink;
class CDaoViewDoc;
class RecentFiles;
class QtDocumentUi;
class ScanPassRunner;
class CMainFrameSplitter;
class DocumentCommandAdapter;
class CumulativeMerger;

// Starts the application; returns the process exit code.
int RunQuarn(int argc, char** argv);

// The command line: exactly "/Desinstaller" runs the uninstall clean-up; anything else names
// log files to open.
struct CommandLine {
    bool uninstall = false;
    std::vector<std::filesystem::path> files;
};
CommandLine ParseCommandLine(const QStringList& arguments); // without the program's name

struct StartupOptions {
    QStringList arguments;              // without the program's name
    bool installMessageSink = true;     // false: the caller installed its own
    std::filesystem::path helpSource;   // empty: the help file the program ships
    RecentFiles* recentFiles = nullptr; // not owned; null: the application profile
    DocumentDialogs dialogs;            // the document's own questions (empty: stand-ins)
};

// Options of the application, not saved.
struct AppOptions {
    int m_showSystemObjects = 0;
    int m_showWarnings = 1;
    int m_openOdbc = 0;
    int m_maxRecords = 100;
};

// The start-up steps that do not need the event loop, so that tests can run them.
class QuarnStartup {
  public:
    QuarnStartup();
    explicit QuarnStartup(StartupOptions options);
    ~QuarnStartup();
    // False when the program must end (see exitCode()).
    bool ok() const { return ok_; }
    int exitCode() const { return exitCode_; }
    const std::filesystem::path& dataFolder() const { return dataFolder_; }
    QMainWindow* mainWindow() const;
    CMainFrameSplitter* frame() const { return window_.get(); }
    CDaoViewDoc* document() const { return doc_.get(); }
    RecentFiles& recentFiles() const { return *recent_; }
    std::filesystem::path helpFile() const;
    AppOptions options;

    // File Open of log files (menu, command line, dropped files): lists the accepted logs in
    // the document and remembers them as recently used. Returns how many were accepted.
    int OpenLogFiles(const QStringList& paths);
    // Files dropped on the main window: the local files among them go through File Open.
    int OpenDroppedFiles(const QMimeData& data);
    // The menu command "Fetch File(s) from Server" (the dialogs layer installs it).
    void SetFetchHandler(std::function<void()> handler) { fetch_ = std::move(handler); }
    void FetchFromServer() {
        if (fetch_) fetch_();
    }
    void ParseLog();
    // A later layer offers a view command (its dialog): the command's menu item and button
    // are enabled from then on.
    void OfferCommand(ViewCommand command, ViewCommandHandler handler);

  private:
    void BuildMainWindow();

    bool ok_ = false;
    int exitCode_ = 1;
    std::filesystem::path dataFolder_;
    std::unique_ptr<QtMessageSink> sink_;
    std::unique_ptr<RecentFiles> ownRecent_;
    RecentFiles* recent_ = nullptr;
    std::unique_ptr<CDaoViewDoc> doc_;
    std::unique_ptr<QtDocumentUi> ui_;
    std::unique_ptr<DocumentCommandAdapter> commands_;
    std::unique_ptr<CMainFrameSplitter> window_;
    std::unique_ptr<ScanPassRunner> scan_;    // the full scan in the progress dialog
    std::unique_ptr<CumulativeMerger> merge_; // the cumulative merge in the progress dialog
    std::function<void()> fetch_;

  public:
    const DocumentDialogs& dialogs() const { return dialogs_; }

  private:
    DocumentDialogs dialogs_;
};

// The main program with the dialogs layer's additions (the FTP command); main.cpp passes it.
int RunQuarn(int argc, char** argv, const std::function<void(QuarnStartup&)>& addCommands);
// The same with the dialogs that answer the document's own questions from the start on.
int RunQuarn(int argc, char** argv, DocumentDialogs dialogs,
             const std::function<void(QuarnStartup&)>& addCommands);

} // namespace quarn
