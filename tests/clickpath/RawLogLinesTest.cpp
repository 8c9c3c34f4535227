// The raw log lines of a 404 detail row, counted as the err_404 writer counts them.
#include <gtest/gtest.h>

#include "TempDir.h"
#include "clickpath/RawLogLines.h"
#include "reports/NotFoundReports.h"

namespace quarn {
namespace {

TEST(RawLogLines, RangesOfTheFile) {
    test::TempDir dir;
    const RawLinesPaths paths{0, dir.path() / "General.db", dir.path() / "proj", dir.path() / "cum" / "c.db"};
    const auto file = RawLinesFile(paths);
    EXPECT_EQ(file, dir.path() / "err_404");
    EXPECT_EQ(RawLinesFile({1, paths.projectStore, paths.projectFolder, paths.cumulativeStore}),
              dir.path() / "proj" / "err_404");
    EXPECT_EQ(RawLinesFile({2, paths.projectStore, paths.projectFolder, paths.cumulativeStore}),
              dir.path() / "cum" / "err_404");
    ASSERT_TRUE(AppendErr404Lines(file, {"l1", "l2", "l3", "l4", "l5", "l6"}));
    using Lines = std::vector<std::string>;
    struct Case {
        std::int32_t first, last;
        std::optional<Lines> lines;
    };
    const Case cases[] = {
        {3, 5, Lines{"l3", "l4", "l5"}}, {5, 3, std::nullopt},   {5, 99, Lines{"l5", "l6"}},
        {-1, 3, std::nullopt},           {40, 50, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReadRawLogLines(file, c.first, c.last), c.lines) << c.first << "-" << c.last;
    EXPECT_EQ(ReadRawLogLines(dir.path() / "missing", 1, 2), std::nullopt);
}

} // namespace
} // namespace quarn
