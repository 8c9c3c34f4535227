#include <gtest/gtest.h>

#include "TempDir.h"
#include "platform/Bytes.h"
#include "reports/ClickPathRefs.h"

namespace quarn {
namespace {

using test::TempDir;

std::vector<std::int32_t> Words(const std::filesystem::path& file) {
    const std::string bytes = test::ReadFileBytes(file);
    std::vector<std::int32_t> w;
    for (std::size_t i = 0; i + 4 <= bytes.size(); i += 4)
        w.push_back(le::GetI32(bytes.data() + i));
    return w;
}

TEST(ClickPathRefs, BlockHoldsRowsWithTheirReferenceCounts) {
    TempDir dir;
    const auto file = ClickPathRefsFile(dir / "General.db");
    EXPECT_EQ(file.filename(), "clPathRefs");
    {
        ClickPathRefBlock block(file, 8);
        block.AddRow(1, {10, 11});
        block.AddRow(2, {});
        block.AddRow(3, {20, 21, 22, 23, 24});
    }
    EXPECT_EQ(Words(file), (std::vector<std::int32_t>{8, 13, 1, 2, 10, 11, 2, 0, 3, 5, 20, 21, 22, 23, 24}));
    ClickPathRefBlock(file, 9).Close(); // a report without rows
    EXPECT_EQ(Words(file).size(), 17u);
    EXPECT_EQ(ReadRowRefs(file, 8, 3), (std::vector<std::int32_t>{20, 21, 22, 23, 24}));
    EXPECT_TRUE(ReadRowRefs(file, 8, 4).empty());
    EXPECT_TRUE(ReadRowRefs(file, 7, 1).empty());
    EXPECT_TRUE(ReadRefBlock(file, 9).has_value());
}

TEST(ClickPathRefs, CopiedRowsAndLaidOutEntriesKeepTheOrderTheyWereAddedIn) {
    TempDir dir;
    const auto file = dir / kClickPathRefsName;
    const std::vector<std::int32_t> laidOut = {2, 1, 30, 3, 2, 40, 41};
    const std::vector<std::int32_t> more = {6, 0};
    {
        ClickPathRefBlock block(file, 16);
        block.AddRow(1, {10});
        block.AddEntries(laidOut);
        block.AddRow(4, {50, 51});
        block.AddRow(5, {});
        block.AddEntries({});
        block.AddEntries(more);
    }
    EXPECT_EQ(Words(file), (std::vector<std::int32_t>{16, 18, 1, 1, 10, 2,  1, 30, 3, 2,
                                                      40, 41, 4, 2, 50, 51, 5, 0,  6, 0}));
    EXPECT_EQ(ReadRowRefs(file, 16, 3), (std::vector<std::int32_t>{40, 41}));
    EXPECT_EQ(ReadRowRefs(file, 16, 4), (std::vector<std::int32_t>{50, 51}));
}

TEST(ClickPathRefs, TheNewestBlockOfAReportWinsOverTwoRuns) {
    TempDir dir;
    const auto file = dir / kClickPathRefsName;
    for (std::int32_t run = 0; run < 2; ++run) {
        ClickPathRefBlock a(file, 2);
        a.AddRow(1, {run * 100});
        a.Close();
        ClickPathRefBlock b(file, 38);
        b.AddRow(1, {run * 100 + 1});
    }
    EXPECT_EQ(ReadRowRefs(file, 2, 1), (std::vector<std::int32_t>{100}));
    EXPECT_EQ(ReadRowRefs(file, 38, 1), (std::vector<std::int32_t>{101}));
    EXPECT_EQ(ReadRefBlockWords(file, 2), (std::vector<std::int32_t>{1, 1, 100}));
    EXPECT_FALSE(ReadRefBlockWords(file, 3));

    ASSERT_TRUE(ReplaceRefBlock(file, 38, {{1, {7}}, {2, {8, 9}}}));
    EXPECT_EQ(ReadRowRefs(file, 38, 2), (std::vector<std::int32_t>{8, 9}));
    EXPECT_EQ(ReadRowRefs(file, 2, 1), (std::vector<std::int32_t>{100}));
}

TEST(ClickPathRefs, ADamagedTailEndsTheWalkWithoutReadingPastTheFile) {
    TempDir dir;
    const auto file = dir / kClickPathRefsName;
    ClickPathRefBlock(file, 5).AddRow(1, {3});
    std::string bytes = test::ReadFileBytes(file);
    std::string tail(8, '\0');
    le::PutI32(tail.data(), 5);
    le::PutI32(tail.data() + 4, 1000000); // a length far past the end
    dir.Write(kClickPathRefsName, bytes + tail);
    EXPECT_EQ(ReadRowRefs(file, 5, 1), (std::vector<std::int32_t>{3}));
    EXPECT_EQ(ReadRefBlockWords(file, 5), (std::vector<std::int32_t>{1, 1, 3}));
    EXPECT_FALSE(ReadRefBlock(dir / "missing", 5));
}

} // namespace
} // namespace quarn
