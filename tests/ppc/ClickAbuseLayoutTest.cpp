#include "ppc/ClickAbuseLayout.h"

#include <gtest/gtest.h>

namespace quarn {
namespace {

// One unit per character; counts its calls.
struct CharMeasurer : TextMeasurer {
    mutable int calls = 0;
    int Width(std::string_view text) const override {
        ++calls;
        return static_cast<int>(text.size());
    }
};

TEST(ClickAbuseLayout, TablesPerMode) {
    const std::string table = "a\tbb\tc\td\te\tf\tg\nccc\td\teee\tf\tg\th\ti\n";
    struct Case {
        int mode;
        int counter;
        std::string expected;
    } cases[] = {
        // Plain: everything but the first column right-aligned.
        {kLayoutPlain, 1, "a  \tbb\t  c\td\te\tf\tg\nccc\t d\teee\tf\tg\th\ti\n"},
        // Visitors: columns 2, 3, 5, 6 left-aligned; 5 and 6 get 43 and 20 more.
        {kLayoutVisitors, 5,
         "a  \tbb\tc  \td\te\tf" + std::string(43, ' ') + "\tg" + std::string(20, ' ') + "\n" +
             "ccc\t d\teee\tf\tg\th" + std::string(43, ' ') + "\ti" + std::string(20, ' ') + "\n"},
    };
    for (const Case& c : cases) {
        CharMeasurer m;
        EXPECT_EQ(LayoutTable(table, c.mode, c.counter, m), c.expected) << c.mode;
    }
    // The "All" view lays out its first two tables like the visitor views, later ones plainly.
    CharMeasurer m;
    EXPECT_EQ(LayoutTable(table, kLayoutAll, 2, m), LayoutTable(table, kLayoutVisitors, 9, m));
    EXPECT_EQ(LayoutTable(table, kLayoutAll, 3, m), LayoutTable(table, kLayoutPlain, 1, m));
}

TEST(ClickAbuseLayout, EdgesOfATable) {
    CharMeasurer m;
    // The last row without a line feed is dropped.
    EXPECT_EQ(LayoutTable("ab\tc\nlost\tx", kLayoutPlain, 1, m), "ab\tc\n");
    // A header names the phrase column: the first column is at least 280 wide.
    const std::string wide = LayoutTable("keywords\tn\nx\t1\n", kLayoutPlain, 1, m);
    EXPECT_EQ(wide.find('\t'), static_cast<std::size_t>(kWideFirstColumn));
    // Cells past the twentieth are left unpadded; the first twenty are aligned.
    std::string row1, row2;
    for (int i = 0; i < 22; ++i) {
        row1 += std::string(i < 20 ? "x" : "yyyy") + (i == 21 ? "\n" : "\t");
        row2 += std::string(i < 20 ? "zz" : "w") + (i == 21 ? "\n" : "\t");
    }
    const std::string laid = LayoutTable(row1 + row2, kLayoutPlain, 1, m);
    EXPECT_NE(laid.find(" x\tyyyy\tyyyy\n"), std::string::npos) << laid;
    EXPECT_NE(laid.find("zz\tw\tw\n"), std::string::npos) << laid;
    // Blanks are not measured one by one.
    CharMeasurer counting;
    LayoutTable("a\t" + std::string(500, 'b') + "\nc\td\n", kLayoutPlain, 1, counting);
    EXPECT_LE(counting.calls, 5);
}

TEST(ClickAbuseLayout, Blocks) {
    CharMeasurer m;
    struct Case {
        const char* text;
        const char* expected;
        int tables;
    } cases[] = {
        {"no table here\n", "no table here\n", 0},
        {"head\nBEGIN_TABLE_FORMATa\tbb\nccc\td\nEND_TABLE_FORMATtail", "head\na  \tbb\nccc\t d\ntail", 1},
        // A block without its end keeps its marker; the earlier complete one is laid out.
        {"BEGIN_TABLE_FORMATa\tb\ncc\td\nEND_TABLE_FORMAT\nBEGIN_TABLE_FORMATx\ny\n",
         "a \tb\ncc\td\n\nBEGIN_TABLE_FORMATx\ny\n", 1},
        // Log text inside a cell that looks like a marker is not taken for one.
        {"BEGIN_TABLE_FORMATBEGIN_TABLE_FORMAT\nEND_TABLE_FORMAT!", "BEGIN_TABLE_FORMAT\n!", 1},
    };
    for (const Case& c : cases) {
        int counter = 1;
        EXPECT_EQ(LayoutReportText(c.text, kLayoutPlain, counter, m), c.expected) << c.text;
        EXPECT_EQ(counter, 1 + c.tables) << c.text;
    }
}

} // namespace
} // namespace quarn
