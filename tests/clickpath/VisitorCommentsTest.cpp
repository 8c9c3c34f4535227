// The visitor comments file: records read back, the first of a key kept, whole-file rewrites.
#include <gtest/gtest.h>

#include <fstream>

#include "TempDir.h"
#include "clickpath/VisitorComments.h"

namespace quarn {
namespace {

std::string Units(std::u16string_view text) {
    std::string bytes;
    for (char16_t u : text) {
        bytes.push_back(static_cast<char>(u & 0xff));
        bytes.push_back(static_cast<char>(u >> 8));
    }
    return bytes;
}

TEST(VisitorComments, ReadWriteRoundTrip) {
    test::TempDir dir;
    const auto file = VisitorCommentsFile(dir.path());
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary)
        << Units(u"alice\tfirst\r\nalice\tsecond\nbob\tx\ty\nnokey\n\ncarol\t\u00e9t\u00e9");
    VisitorCommentMap comments;
    ReadVisitorComments(file, comments);
    EXPECT_EQ(comments["alice"], u"first\r"); // a carriage return stays; the first record wins
    EXPECT_EQ(comments["bob"], u"xy");
    EXPECT_EQ(comments["nokey"], u"");
    EXPECT_EQ(comments["carol"], u"\u00e9t\u00e9");

    comments["bob"].clear();                                // an emptied comment leaves the file
    comments["dave"] = std::u16string(599, u'z') + u"\t\n"; // the edit's length, tab and LF as blanks
    ASSERT_TRUE(WriteVisitorComments(file, comments));
    VisitorCommentMap again;
    ReadVisitorComments(file, again);
    EXPECT_EQ(again.count("bob"), 0u);
    EXPECT_EQ(again.count("nokey"), 0u);
    EXPECT_EQ(again["alice"], u"first\r");
    EXPECT_EQ(again["dave"], std::u16string(599, u'z'));

    VisitorCommentMap none;
    ReadVisitorComments(dir.path() / "missing", none);
    EXPECT_TRUE(none.empty());
}

TEST(VisitorComments, Keys) {
    EXPECT_EQ(VisitorCommentKey("alice", "ck"), "alice");
    EXPECT_EQ(VisitorCommentKey("none", "ck"), "ck");
    EXPECT_EQ(VisitorCommentKey("", "none"), "");
}

} // namespace
} // namespace quarn
