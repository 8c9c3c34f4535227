// The one writer of chart pictures: a GIF file drawn by the chart library from a chart
// description (labels, up to six float series, sizes, type, titles and one note).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/Error.h"

namespace quarn {

// A chart that cannot be written: the file cannot be created, the description is unusable or the
// library failed. Nothing was drawn into the file when it is thrown.
class ChartError : public QuarnError {
  public:
    using QuarnError::QuarnError;
};

inline constexpr const char* kCannotOpenChartFile = "cannot open destination file";

// Chart types as callers number them.
enum ChartType : int {
    kChartLine = 0,
    kChartArea = 1,
    kChartBar = 2,
    kChart3DBar = 13,
    kChart3DArea = 14,
    kChart3DLine = 15,
};
// Stack types of several series.
enum ChartStacking : int { kStackDepth = 0, kStackSum = 1, kStackBeside = 2, kStackLayer = 3 };

inline constexpr int kMaxChartSeries = 6;
// The colour of each series, in series order (0xRRGGBB).
inline constexpr std::uint32_t kChartSeriesColours[kMaxChartSeries] = {0x8080FF, 0xFF8080, 0x005008,
                                                                       0x00FF00, 0xFF80FF, 0xFF0000};
// The library draws at most this many characters of its one note.
inline constexpr std::size_t kMaxChartNoteLength = 19;

// A text drawn at a point of the x axis (0 <= point < number of points), in a colour.
struct ChartNote {
    float point = 0.0f;
    std::uint32_t colour = 0;
    std::string text;
};

// Font sizes of the library, from tiny (1) to giant (5).
enum ChartFontSize : int { kFontTiny = 1, kFontSmall = 2, kFontMedBold = 3, kFontLarge = 4, kFontGiant = 5 };

// Everything one chart needs; the writer sets every library setting from it on each call, so no
// setting of one chart reaches the next.
struct ChartGif {
    std::string title;               // first title line; callers end it with "\n"
    std::string subtitle;            // appended to the title
    std::vector<std::string> labels; // one x-axis label per point
    int width = 0;
    int height = 0;
    int stacking = kStackBeside;
    int chartType = kChartBar;
    std::vector<std::vector<float>> series; // 1 to 6 series of one value per label
    std::string xTitle;
    std::string yTitle = "Nb of Users";
    // One note per series (label and colour); the library draws the first one only.
    std::vector<ChartNote> notes;
    int axisFontSize = kFontSmall; // x and y axis labels
    int noteFontSize = kFontSmall;
};

// Draws the chart into file (created or truncated). Without a point nothing is written. Throws
// ChartError: kCannotOpenChartFile when the file cannot be created; another text for an unknown
// chart type, a series count outside 1..6, a series whose length differs from the labels' or a
// size outside 1..32767. Charts are drawn one at a time, whatever thread asks.
void WriteChartGif(const ChartGif& chart, const std::filesystem::path& file);

} // namespace quarn
