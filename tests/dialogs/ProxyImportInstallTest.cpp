#include "dialogs/ProxyImportInstall.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "HeadlessMainWindow.h"
#include "ScriptedMessages.h"
#include "TempDir.h"
#include "app/CDaoViewDoc.h"

namespace quarn::test {
namespace {

std::string Text(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The menu's "Anonymous Proxies": the chosen file merged into the list, Cancel writing nothing.
TEST(ProxyImportInstall, TheMenuImportsTheChosenFile) {
    TempDir home;
    {
        ScriptedMessages messages;
        HeadlessMainWindow window(home.path());
        QuarnStartup& app = window.app();
        ASSERT_TRUE(app.ok());
        const std::filesystem::path import = home / "proxies.txt";
        std::ofstream(import) << "10.0.0.1 10.0.0.3\n10.0.0.9:8080\n";
        std::filesystem::path chosen;
        InstallProxyImportCommand(app, [&chosen](QWidget*) { return chosen; });
        const ViewCommandHandler handler =
            app.document()->Ui().CommandHandler(ViewCommand::ImportAnonymousProxies);
        ASSERT_TRUE(handler);
        const std::filesystem::path list = app.document()->GetDataFolder() / "default" / "proxies.lst";
        const std::string before = Text(list);

        handler(0); // Cancel in the file dialog
        EXPECT_EQ(Text(list), before);
        EXPECT_TRUE(messages.shown().empty());

        chosen = import;
        handler(0);
        const std::string after = Text(list);
        for (const char* line : {"10.0.0.1\n", "10.0.0.2\n", "10.0.0.3\n", "10.0.0.9\n"})
            EXPECT_NE(after.find(line), std::string::npos) << line;
        EXPECT_TRUE(messages.Saw("The new Anonymous Proxies definitions were imported succesfully"));
    }
}

} // namespace
} // namespace quarn::test
