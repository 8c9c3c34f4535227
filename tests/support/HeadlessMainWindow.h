// The main window started as the program starts it, on a home folder of the test's own (its data
// folder and its recent-files profile), for the tests of the commands that dialogs install.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "ui/QuarnApplication.h"
#include "ui/RecentFiles.h"

namespace quarn::test {

class HeadlessMainWindow {
  public:
    explicit HeadlessMainWindow(const std::filesystem::path& home)
        : recent_(QString::fromStdString((home / "profile.ini").string())) {
        ::setenv("XDG_DATA_HOME", home.c_str(), 1);
        StartupOptions options;
        options.installMessageSink = false;
        options.recentFiles = &recent_;
        app_ = std::make_unique<QuarnStartup>(std::move(options));
        ::unsetenv("XDG_DATA_HOME");
    }
    QuarnStartup& app() { return *app_; }

  private:
    RecentFiles recent_;
    std::unique_ptr<QuarnStartup> app_;
};

} // namespace quarn::test
