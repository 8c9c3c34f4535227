// How the click-abuse report window shows a view: every "BEGIN_TABLE_FORMAT" ...
// "END_TABLE_FORMAT" block of its text is laid out as columns padded with blanks to a common
// width, measured in the font the window shows them in.
#pragma once

#include <string>
#include <string_view>

namespace quarn {

// Widths of texts (UTF-8) in the shown font, in any unit.
class TextMeasurer {
  public:
    virtual ~TextMeasurer() = default;
    virtual int Width(std::string_view text) const = 0;
};

// One unit per character: the layout of a fixed-pitch font, for files written without a window.
class CharacterMeasurer : public TextMeasurer {
  public:
    int Width(std::string_view text) const override {
        int characters = 0;
        for (const char c : text)
            characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        return characters;
    }
};

// Layout modes: the "All" view, the two views of duplicated visitors, every other view.
inline constexpr int kLayoutAll = 10;
inline constexpr int kLayoutVisitors = 11;
inline constexpr int kLayoutPlain = -1;

inline constexpr int kMaxLayoutColumns = 20;
inline constexpr int kWideFirstColumn = 280;

// Lays out one table: rows end with a line feed (text after the last one is dropped), cells
// are tab-separated. The first column and, for the visitor layouts of the first two tables,
// columns 2, 3, 5 and 6 are left-aligned; others right-aligned. Cells past the 20th are left
// as they are.
std::string LayoutTable(std::string_view table, int mode, int tableCounter, const TextMeasurer& measure);

// Replaces every complete table block of text by its layout; a block without its end marker,
// and everything after it, stays as written. tableCounter counts the tables laid out (the
// window starts it at 1).
std::string LayoutReportText(std::string_view text, int mode, int& tableCounter, const TextMeasurer& measure);

// The layout mode the window shows a view in (its index in the view box).
int LayoutModeOfView(int view);

} // namespace quarn
