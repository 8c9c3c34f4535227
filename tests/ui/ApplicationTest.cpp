#include <cstdlib>
#include <fstream>

#include <QCoreApplication>
#include <QMainWindow>
#include <QMimeData>
#include <QUrl>
#include <gtest/gtest.h>

#include "ScriptedMessages.h"
#include "TempDir.h"
#include "app/CDaoViewDoc.h"
#include "ui/HelpViewer.h"
#include "ui/QuarnApplication.h"
#include "ui/RecentFiles.h"

namespace quarn {
namespace {

namespace fs = std::filesystem;
using test::ScriptedMessages;
using test::TempDir;

const fs::path kLog = fs::path(QUARN_TEST_DATA_DIR) / "logs" / "combined.log";

// A start in a fresh home folder with its own profile file and scripted messages.
struct Home {
    TempDir dir;
    ScriptedMessages messages;
    RecentFiles recent{QString::fromStdString((dir / "profile.ini").string())};
    Home() { ::setenv("XDG_DATA_HOME", dir.path().c_str(), 1); }
    ~Home() { ::unsetenv("XDG_DATA_HOME"); }
    fs::path data() const { return dir / "Quarn Data"; }
    StartupOptions Options(QStringList args = {}) {
        StartupOptions o;
        o.arguments = std::move(args);
        o.installMessageSink = false;
        o.recentFiles = &recent;
        return o;
    }
};

TEST(Application, CommandLine) {
    struct Case {
        QStringList args;
        bool uninstall;
        size_t files;
    } cases[] = {
        {{}, false, 0},
        {{"/Desinstaller"}, true, 0},
        {{"/desinstaller"}, false, 1},
        {{"/Desinstaller", "a.log"}, false, 2},
        {{"a.log", "b.log.gz"}, false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const CommandLine line = ParseCommandLine(c.args);
        EXPECT_EQ(line.uninstall, c.uninstall);
        EXPECT_EQ(line.files.size(), c.files);
    }
}

TEST(Application, RecentFilesKeepTheSixNewestFirstAcrossStarts) {
    TempDir dir;
    const QString ini = QString::fromStdString((dir / "profile.ini").string());
    {
        RecentFiles recent(ini);
        for (int i = 1; i <= 8; ++i)
            recent.Add(QStringLiteral("/logs/%1.log").arg(i));
        recent.Add(QStringLiteral("/logs/5.log"));
    }
    RecentFiles again(ini);
    EXPECT_EQ(again.Files(), (QStringList{"/logs/5.log", "/logs/8.log", "/logs/7.log", "/logs/6.log",
                                          "/logs/4.log", "/logs/3.log"}));
}

TEST(Application, ALogOnTheCommandLineIsListedAndRemembered) {
    Home home;
    QuarnStartup startup(home.Options({QString::fromStdString(kLog.string())}));
    ASSERT_TRUE(startup.ok());
    ASSERT_EQ(startup.document()->logFiles.size(), 1u);
    EXPECT_NE(startup.document()->logFiles.front().find(kLog.u16string()), std::u16string::npos);
    EXPECT_EQ(home.recent.Files(), QStringList{QString::fromStdString(kLog.string())});
}

TEST(Application, ParseLogRunsTheScanInTheProgressDialogAndWritesTheStores) {
    Home home;
    QuarnStartup startup(home.Options({QString::fromStdString(kLog.string())}));
    ASSERT_TRUE(startup.ok());
    // The site's domain is known, so no dialog asks for it.
    std::ofstream(home.data() / "default" / "RepInfo.inf") << "0\nwww.example.com\n\n\n";
    startup.ParseLog();
    EXPECT_TRUE(startup.document()->logFiles.empty());
    EXPECT_FALSE(startup.document()->scanAborted);
    EXPECT_TRUE(fs::is_regular_file(home.data() / "default" / "General.db"));
}

TEST(Application, DroppedFilesAreOpenedLikeFileOpen) {
    Home home;
    QuarnStartup startup(home.Options());
    ASSERT_TRUE(startup.ok());
    QMimeData mime;
    mime.setUrls(
        {QUrl::fromLocalFile(QString::fromStdString(kLog.string())), QUrl("http://example.com/x.log")});
    EXPECT_EQ(startup.OpenDroppedFiles(mime), 1);
    EXPECT_TRUE(startup.mainWindow()->acceptDrops());
    EXPECT_EQ(startup.document()->logFiles.size(), 1u);
}

TEST(Application, UninstallSwitchCleansTheDataFolderAndEnds) {
    Home home;
    {
        QuarnStartup first(home.Options());
        ASSERT_TRUE(first.ok());
    }
    fs::create_directories(home.data() / "Projects" / "shop");
    QuarnStartup startup(home.Options({"/Desinstaller"}));
    EXPECT_FALSE(startup.ok());
    EXPECT_EQ(startup.exitCode(), 0);
    EXPECT_EQ(startup.mainWindow(), nullptr);
    EXPECT_FALSE(fs::exists(home.data() / "Projects"));
    EXPECT_TRUE(fs::exists(home.data() / "conf.mdb"));
}

TEST(Application, TheHelpFileIsPlacedInTheDataFolderAndItsPagesRead) {
    Home home;
    QuarnStartup startup(home.Options());
    ASSERT_TRUE(startup.ok());
    ASSERT_TRUE(fs::is_regular_file(home.data() / "quarn.qch"));
    for (const char* page :
         {"index.html", "starting.html", "opening-logs.html", "running.html", "reports.html"})
        EXPECT_TRUE(ReadHelpPage(startup.helpFile(), page).contains("<h1>")) << page;
    EXPECT_TRUE(ReadHelpPage(startup.helpFile(), "missing.html").isEmpty());
}

TEST(Application, WithoutAHelpFileTheProgramDoesNotStart) {
    Home home;
    StartupOptions o = home.Options();
    o.helpSource = home.dir / "nowhere.qch";
    QuarnStartup startup(std::move(o));
    EXPECT_FALSE(startup.ok());
    EXPECT_TRUE(home.messages.Saw("Help file not found:\r\n" + (home.data() / "quarn.qch").string()));
}

} // namespace
} // namespace quarn
