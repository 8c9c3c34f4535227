// A main frame over a document of a temporary data folder, with recorded view commands and
// scripted messages, shown offscreen.
#pragma once

#include <QApplication>
#include <QTest>
#include <cctype>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "Screenshots.h"
#include "ScriptedMessages.h"
#include "TempDir.h"
#include "app/CDaoViewDoc.h"
#include "ui/CMainFrameSplitter.h"
#include "ui/QuarnApplication.h"

// Readable QString values in failure messages.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace quarn::test {

// Records each document operation a view command calls.
struct RecordingCommands final : DocumentCommands {
    std::vector<std::string> calls;
    std::set<ViewCommand> withheld; // commands not offered
    void RunLogAnalysis() override { calls.push_back("RunLogAnalysis"); }
    void ReloadProject(std::int32_t mode) override {
        calls.push_back("ReloadProject " + std::to_string(mode));
    }
    void RunOperation(ViewCommand command, std::int32_t argument) override {
        calls.push_back(std::string(ViewCommandOperation(command)) + " " + std::to_string(argument));
    }
    bool Offers(ViewCommand command) const override {
        return command != ViewCommand::Cut && withheld.count(command) == 0;
    }
};

// "prefix-" and the running test's name in lower case with hyphens
// ("ShowsTheCaption" -> "prefix-shows-the-caption").
inline std::string ScreenshotName(const std::string& prefix) {
    std::string name = prefix;
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    for (const char c : std::string(info ? info->name() : "test")) {
        if (std::isupper(static_cast<unsigned char>(c))) name += '-';
        name += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return name;
}

struct FrameFixture {
    TempDir dir;
    ScriptedMessages messages;
    CDaoViewDoc doc{dir.path()};
    RecordingCommands commands;
    AppOptions options;
    MainFrameUi ui;
    std::vector<QString> helpPages; // pages the frame asked to show
    std::unique_ptr<CMainFrameSplitter> frame;

    FrameFixture() {
        FrameServices services;
        services.showHelp = [this](const QString& page) { helpPages.push_back(page); };
        frame = std::make_unique<CMainFrameSplitter>(doc, commands, &options, std::move(services));
        ui.SetFrame(frame.get());
        doc.run.ui = &ui;
    }
    ~FrameFixture() {
        if (frame->isVisible()) SaveScreenshot(*frame, ScreenshotName("frame"));
        doc.run.ui = nullptr;
    }

    // Shown and active, so that the window's shortcuts reach its actions.
    void Show() {
        frame->show();
        QApplication::setActiveWindow(frame.get());
    }
};

} // namespace quarn::test
