// The application object: Qt start-up, the data folder and the main window.
#pragma once

#include <filesystem>
#include <memory>

class QMainWindow;

namespace quarn {

class QtMessageSink;
class CDaoViewDoc;

// Starts the application; returns the process exit code.
int RunQuarn(int argc, char** argv);

// The start-up steps that do not need the event loop, so that tests can run them: installs
// the message sink, creates the data folder, loads the program-wide settings into the document
// (a fresh data folder gets its "conf.mdb") and builds the main window (not shown).
class QuarnStartup {
public:
    QuarnStartup();
    ~QuarnStartup();
    bool ok() const { return ok_; }
    const std::filesystem::path& dataFolder() const { return dataFolder_; }
    QMainWindow* mainWindow() const { return window_.get(); }
    CDaoViewDoc* document() const { return doc_.get(); }

private:
    bool ok_ = false;
    std::filesystem::path dataFolder_;
    std::unique_ptr<QtMessageSink> sink_;
    std::unique_ptr<CDaoViewDoc> doc_;
    std::unique_ptr<QMainWindow> window_;
};

} // namespace quarn
