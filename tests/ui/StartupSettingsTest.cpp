#include <cstdlib>

#include <gtest/gtest.h>

#include "TempDir.h"
#include "app/CDaoViewDoc.h"
#include "ui/QuarnApplication.h"

namespace quarn {
namespace {

TEST(Startup, AFreshDataFolderGetsAWorkingConfDatabase) {
    test::TempDir home;
    ::setenv("XDG_DATA_HOME", home.path().c_str(), 1);
    {
        QuarnStartup startup;
        ASSERT_TRUE(startup.ok());
        EXPECT_TRUE(std::filesystem::is_regular_file(home.path() / "Quarn Data" / "conf.mdb"));
        ASSERT_NE(startup.document(), nullptr);
        EXPECT_EQ(startup.document()->GetSearchEngines().size(), 38u);
        EXPECT_EQ(startup.document()->Settings().configVersionFound, 164);
        EXPECT_EQ(startup.document()->Settings().useCounter, 1);
    }
    {
        QuarnStartup again; // the second start reads the file the first one made
        ASSERT_TRUE(again.ok());
        EXPECT_EQ(again.document()->Settings().useCounter, 2);
    }
    ::unsetenv("XDG_DATA_HOME");
}

} // namespace
} // namespace quarn
