#include "store/FolderListing.h"

#include <gtest/gtest.h>

#include "TempDir.h"
#include "platform/Ansi.h"

namespace quarn::test {
namespace {

std::u16string Wide(const std::filesystem::path& p) { return Utf8ToUtf16(p.string()); }

TEST(FolderListing, NamesTheSubfoldersOnly) {
    TempDir dir;
    std::filesystem::create_directories(dir / "Beta" / "inner");
    std::filesystem::create_directories(dir / "Alpha");
    std::filesystem::create_directories(dir / "Caf\xc3\xa9"); // UTF-8 on disk, Windows-1252 in the list
    dir.Write("file.txt", "x");
    std::vector<std::string> names{"kept"};
    ListSubfolders(Wide(dir.path()), names);
    EXPECT_EQ(names, (std::vector<std::string>{"kept", "Alpha", "Beta", "Caf\xe9"}));
}

TEST(FolderListing, FileOrMissingFolderGivesNothing) {
    TempDir dir;
    const auto file = dir.Write("file.txt", "x");
    for (const auto& p : {file, dir / "missing", std::filesystem::path()}) {
        std::vector<std::string> names;
        ListSubfolders(Wide(p), names);
        EXPECT_TRUE(names.empty()) << p;
    }
}

} // namespace
} // namespace quarn::test
