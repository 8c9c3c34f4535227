// The import of known user names and cookie values into the identity files.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "TempDir.h"
#include "app/IdentityImport.h"
#include "visitors/AuthUsersManager.h"
#include "visitors/CookieManager.h"

namespace fs = std::filesystem;

namespace quarn {
namespace {

using test::TempDir;

TEST(IdentityImport, LinesGiveOneValueEach) {
    struct Case {
        std::string text;
        std::vector<std::string> values;
        int errorLine; // 0: accepted
    } cases[] = {
        {"  alice  \r\nbob\n", {"alice", "bob"}, 0},
        {"alice\n\n   \njohn smith\nbob\n", {}, 4},                                // empty lines still count
        {"x\n" + std::string(9000, 'v') + "\n", {"x", std::string(9000, 'v')}, 0}, // whole lines
        {"last-without-end", {"last-without-end"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 30));
        std::istringstream in(c.text);
        std::vector<std::string> values;
        int errorLine = 0;
        EXPECT_EQ(ParseIdentityLines(in, values, errorLine), c.errorLine == 0);
        EXPECT_EQ(errorLine, c.errorLine);
        if (c.errorLine == 0) {
            EXPECT_EQ(values, c.values);
        }
    }
}

TEST(IdentityImport, AKnownUserGetsTheDateAddedInsteadOfASecondEntry) {
    TempDir data;
    {
        AuthUsersManager users("example.com", data.path());
        users.AddKnownUser("alice", 100);
        ASSERT_TRUE(users.SaveUserFile(0));
    }
    const fs::path file = data / "users.txt";
    std::ofstream(file) << "alice\n  carol \n";
    IdentityImportRequest r;
    r.file = file;
    r.websiteName = "example.com";
    r.time = 5000;
    r.dataFolder = data.path();
    std::string message;
    ASSERT_TRUE(ImportIdentities(r, message)) << message;
    EXPECT_EQ(message, "The registered users were imported succesfully");
    AuthUsersManager users("example.com", data.path());
    ASSERT_EQ(users.KnownUsers().size(), 2u);
    ASSERT_NE(users.FindKnownUser("alice"), nullptr);
    EXPECT_EQ(users.FindKnownUser("alice")->size(), 2u);
    EXPECT_NE(users.FindKnownUser("carol"), nullptr);
}

TEST(IdentityImport, CookieValuesLandInTheCookieFile) {
    TempDir data;
    const fs::path file = data / "cookies.txt";
    std::ofstream(file) << "abc123\n";
    IdentityImportRequest r;
    r.kind = IdentityKind::Cookies;
    r.file = file;
    r.websiteName = "example.com";
    r.cookieName = "uid";
    r.time = 5000;
    r.dataFolder = data.path();
    std::string message;
    ASSERT_TRUE(ImportIdentities(r, message)) << message;
    EXPECT_EQ(message, "The cookies were imported succesfully");
    CookieManager cookies("example.com", data.path(), "uid", 1, "");
    EXPECT_NE(cookies.FindKnownCookie("abc123"), nullptr);
}

TEST(IdentityImport, FailuresWriteNothingAndSaySo) {
    TempDir data;
    IdentityImportRequest r;
    r.websiteName = "example.com";
    r.dataFolder = data.path();
    std::string message;
    r.file = data / "missing.txt";
    EXPECT_FALSE(ImportIdentities(r, message));
    EXPECT_EQ(message, "Cannot read the file " + r.file.string());
    r.file = data.path(); // a folder is no file
    EXPECT_FALSE(ImportIdentities(r, message));
    std::ofstream(data / "bad.txt") << "ok\njohn smith\n";
    r.file = data / "bad.txt";
    EXPECT_FALSE(ImportIdentities(r, message));
    EXPECT_EQ(message, "Error on line 2, a registered user or a cookie cannot have a space inside the name");
    AuthUsersManager users("example.com", data.path());
    EXPECT_TRUE(users.KnownUsers().empty());
}

} // namespace
} // namespace quarn
