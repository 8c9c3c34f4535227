// The interactive chart's data and geometry without a window: up to ten curves over dated
// points, the setters with their limits, and the whole-pixel layout the window paints from
// (chart area, plot, dated x labels, grid lines, point positions and the hot spots of points).
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace quarn {

inline constexpr int kChartCurves = 10;
// A value that marks a gap in a curve: stepped over, never drawn.
inline constexpr double kChartGap = std::numeric_limits<double>::max();
// #B2FFFF with red in the low byte.
inline constexpr std::uint32_t kDefaultChartBackground = 0xFFFFB2;
inline constexpr int kBaseChartTemplate = 133;
inline constexpr int kHistoryChartTemplate = 205;

enum ChartStyle : int { kCurveLines = 1, kCurveBars = 2, kCurveArea = 4 };

// 0x00BBGGRR.
constexpr std::uint32_t ChartRgb(int r, int g, int b) {
    return static_cast<std::uint32_t>(r) | (static_cast<std::uint32_t>(g) << 8) |
           (static_cast<std::uint32_t>(b) << 16);
}

struct ChartRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool Contains(int x, int y) const { return x >= left && x <= right && y >= top && y <= bottom; }
    bool operator==(const ChartRect&) const = default;
};

// One curve.
class ChartDataset {
  public:
    std::vector<double> values;
    std::uint32_t colour = 0;
    int marker = 0;
    int style = kCurveLines;

    int PenSize() const { return penSize_; }
    // Below 2 becomes 1, above 9 becomes 10.
    void SetPenSize(int size);
    bool SetValue(int index, double value);
    bool GetValue(int index, double& value) const;
    // Over the values that are not gaps; false when there is none.
    bool GetMinMax(double& min, double& max) const;

  private:
    int penSize_ = 2;
};

// Where everything of one drawing goes, in client pixels.
struct ChartLayout {
    ChartRect client, inner, title, chart, plot;
    int xAxisBase = 0; // top of the label band
    int labelBand = 0; // its height
    int halfStep = 0;
    int maxPoints = 0;
    double min = 0.0, max = 100.0;
    int Spacing(int count) const; // horizontal distance between count points
    int PointX(int index, int count) const;
    int ValueY(double value) const;
};

struct ChartLabel {
    int index = 0; // the point
    int x = 0;
    std::string text; // "%d/%d/%d" of (year - 2000, month, day)
};

struct ChartHotSpot {
    ChartRect rect;
    int point = 0;
};

// The screen points of a line curve and their hot spots (gaps have neither).
struct ChartPolyline {
    std::vector<std::array<int, 2>> points;
    std::vector<ChartHotSpot> hotSpots;
};

class ChartModel {
  public:
    int leftMargin = 0;
    int templateId = kBaseChartTemplate;
    int currentCurve = 0;         // 0: all curves shown, else 1 + the curve chosen last
    std::string currentCurveName; // second title line
    std::array<std::string, kChartCurves> curveTopTexts, curveBottomTexts;
    std::array<ChartDataset, kChartCurves> curves;
    std::array<std::string, kChartCurves> curveNames;
    std::set<int> selected;
    std::string title, xCaption, yCaption;
    std::uint32_t background = kDefaultChartBackground;
    bool showYLabels = true;

    // Each refuses an index outside 0..9 (false, nothing changed).
    bool SetDatasetStyle(int curve, int style);
    bool SetDatasetColor(int curve, std::uint32_t colour);
    bool SetDatasetPenSize(int curve, int size);
    bool SetDatasetMarker(int curve, int marker);
    bool AddDatasetValue(int curve, double value);
    bool SetDatasetValue(int curve, int index, double value);
    bool GetDatasetValue(int curve, int index, double& value) const;
    bool ClearDataset(int curve);
    // The legend text; raises the curve count to curve + 1.
    bool SetDatasetLabel(int curve, const std::string& text);
    bool SetDatasetCount(int count);
    int CurveCount() const { return curveCount_; }

    void SetXLabel(int index, const std::string& text); // grows as needed; negative refused
    bool GetXLabel(int index, std::string& text) const;
    const std::vector<std::string>& XLabels() const { return xLabels_; }
    void ClearXLabels() { xLabels_.clear(); }
    void SetXLabelStep(int step); // below 2 becomes 1
    int XLabelStep() const { return xLabelStep_; }
    void SetYGridLineCount(int count); // clamped to 0..100
    int YGridLines() const { return yGridLines_; }
    bool SetFixedPercentScale(double scale); // only above 0
    double FixedScale() const { return fixedScale_; }
    // A fraction above one half rounds up, one half or less down.
    void SetRoundedTotal(double total);
    std::int64_t RoundedTotal() const { return roundedTotal_; }
    void SetStartDate(int year, int month, int day);
    int StartYear() const { return startYear_; }
    int StartMonth() const { return startMonth_; }
    int StartDay() const { return startDay_; }

    int MaxPoints() const;
    // The curves drawn, in order (the selected ones, or 0..count-1 when none is).
    std::vector<int> DrawnCurves() const;

    ChartLayout CalcLayout(const ChartRect& client) const;
    // The labels written, with the date each stands for.
    std::vector<ChartLabel> XLabelTexts(const ChartLayout& layout) const;
    // The point indexes that get a vertical grid line (the right edge line comes on top).
    std::vector<int> VerticalGridPoints(int maxPoints) const;
    ChartPolyline LinePoints(const ChartLayout& layout, int curve) const;

  private:
    int curveCount_ = 0;
    std::vector<std::string> xLabels_;
    int xLabelStep_ = 1;
    int yGridLines_ = 0;
    double fixedScale_ = 10.0;
    std::int64_t roundedTotal_ = 0;
    int startYear_ = 2000, startMonth_ = 1, startDay_ = 1;
};

// A reference value of the history chart: rounded (above one half up), then raised to the next
// multiple of 10 (243.7 gives 250).
std::int64_t HistoryReferenceValue(double maximum);
// The value written at grid line k of n for a range and a rounded total, rounded half up.
std::int64_t HistoryYLabelValue(int k, int n, double min, double max, std::int64_t roundedTotal);
// Days of a month (1..12) of a year.
int ChartMonthDays(int year, int month);
// A whole number from a double: a fraction above one half rounds up, one half or less down.
std::int64_t RoundHalfDown(double value);

// A chart title as the window draws it: with decode (the site's Unicode switch) its
// percent-escaped UTF-8 is decoded and brought back to the 8-bit code page, at most 512 bytes
// with the terminator; otherwise the text as given.
std::string ChartTitleText(std::string_view text, bool decode);

} // namespace quarn
