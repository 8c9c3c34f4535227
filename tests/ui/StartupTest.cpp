#include <cstdlib>

#include <QMainWindow>
#include <gtest/gtest.h>

#include "TempDir.h"
#include "ui/QuarnApplication.h"

namespace quarn {
namespace {

TEST(Startup, CreatesTheDataFolderAndTheMainWindowHeadless) {
    test::TempDir home;
    ::setenv("XDG_DATA_HOME", home.path().c_str(), 1);
    {
        QuarnStartup startup;
        ASSERT_TRUE(startup.ok());
        EXPECT_EQ(startup.dataFolder(), home.path() / "Quarn Data");
        EXPECT_TRUE(std::filesystem::is_directory(home.path() / "Quarn Data"));
        ASSERT_NE(startup.mainWindow(), nullptr);
        startup.mainWindow()->show();
        EXPECT_TRUE(startup.mainWindow()->isVisible());
    }
    ::unsetenv("XDG_DATA_HOME");
}

} // namespace
} // namespace quarn
