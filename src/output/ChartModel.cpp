#include "output/ChartModel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/Ansi.h"
#include "util/ArabicDecoding.h"

namespace quarn {

namespace {

bool ValidCurve(int curve) { return curve >= 0 && curve < kChartCurves; }

// Keeps a pixel computation from values far outside the plot inside what an int holds.
int ToPixel(double value) { return static_cast<int>(std::clamp(value, -1.0e7, 1.0e7)); }

} // namespace

std::int64_t RoundHalfDown(double value) {
    if (!std::isfinite(value)) return 0;
    const double whole = std::floor(value);
    return static_cast<std::int64_t>(value - whole > 0.5 ? whole + 1 : whole);
}

int ChartMonthDays(int year, int month) {
    switch (month) {
    case 1:
    case 3:
    case 5:
    case 7:
    case 8:
    case 10:
    case 12:
        return 31;
    case 2:
        return year % 4 == 0 ? 29 : 28;
    default:
        return 30;
    }
}

std::int64_t HistoryReferenceValue(double maximum) {
    std::int64_t reference = RoundHalfDown(maximum);
    const std::int64_t rest = reference % 10;
    if (rest > 0)
        reference += 10 - rest;
    else if (rest < 0)
        reference -= rest;
    return reference;
}

std::int64_t HistoryYLabelValue(int k, int n, double min, double max, std::int64_t roundedTotal) {
    if (n <= 0) return 0;
    const double value = k * (max - min) / n * static_cast<double>(roundedTotal) / 100.0 + min;
    return static_cast<std::int64_t>(std::floor(value + 0.5));
}

void ChartDataset::SetPenSize(int size) { penSize_ = size < 2 ? 1 : (size > 9 ? 10 : size); }

bool ChartDataset::SetValue(int index, double value) {
    if (index < 0 || static_cast<std::size_t>(index) >= values.size()) return false;
    values[static_cast<std::size_t>(index)] = value;
    return true;
}

bool ChartDataset::GetValue(int index, double& value) const {
    if (index < 0 || static_cast<std::size_t>(index) >= values.size()) return false;
    value = values[static_cast<std::size_t>(index)];
    return true;
}

bool ChartDataset::GetMinMax(double& min, double& max) const {
    bool any = false;
    for (double v : values) {
        if (v == kChartGap) continue;
        if (!any) min = max = v;
        min = std::min(min, v);
        max = std::max(max, v);
        any = true;
    }
    return any;
}

int ChartLayout::Spacing(int count) const {
    // One point stands at the left edge: the plot's width is its spacing.
    return count > 1 ? plot.Width() / (count - 1) : plot.Width();
}

int ChartLayout::PointX(int index, int count) const { return plot.left + index * Spacing(count); }

int ChartLayout::ValueY(double value) const {
    if (max - min < 1e-12) return plot.bottom;
    return plot.bottom - ToPixel(plot.Height() * (value - min) / (max - min));
}

bool ChartModel::SetDatasetStyle(int curve, int style) {
    if (!ValidCurve(curve)) return false;
    curves[curve].style = style;
    return true;
}

bool ChartModel::SetDatasetColor(int curve, std::uint32_t colour) {
    if (!ValidCurve(curve)) return false;
    curves[curve].colour = colour;
    return true;
}

bool ChartModel::SetDatasetPenSize(int curve, int size) {
    if (!ValidCurve(curve)) return false;
    curves[curve].SetPenSize(size);
    return true;
}

bool ChartModel::SetDatasetMarker(int curve, int marker) {
    if (!ValidCurve(curve)) return false;
    curves[curve].marker = marker;
    return true;
}

bool ChartModel::AddDatasetValue(int curve, double value) {
    if (!ValidCurve(curve)) return false;
    curves[curve].values.push_back(value);
    return true;
}

bool ChartModel::SetDatasetValue(int curve, int index, double value) {
    return ValidCurve(curve) && curves[curve].SetValue(index, value);
}

bool ChartModel::GetDatasetValue(int curve, int index, double& value) const {
    return ValidCurve(curve) && curves[curve].GetValue(index, value);
}

bool ChartModel::ClearDataset(int curve) {
    if (!ValidCurve(curve)) return false;
    curves[curve].values.clear();
    return true;
}

bool ChartModel::SetDatasetLabel(int curve, const std::string& text) {
    if (!ValidCurve(curve)) return false;
    curveNames[curve] = text;
    curveCount_ = std::max(curveCount_, curve + 1);
    return true;
}

bool ChartModel::SetDatasetCount(int count) {
    if (count < 0 || count > kChartCurves) return false;
    curveCount_ = count;
    return true;
}

void ChartModel::SetXLabel(int index, const std::string& text) {
    if (index < 0) return;
    if (static_cast<std::size_t>(index) >= xLabels_.size())
        xLabels_.resize(static_cast<std::size_t>(index) + 1);
    xLabels_[static_cast<std::size_t>(index)] = text;
}

bool ChartModel::GetXLabel(int index, std::string& text) const {
    if (index < 0 || static_cast<std::size_t>(index) >= xLabels_.size()) return false;
    text = xLabels_[static_cast<std::size_t>(index)];
    return true;
}

void ChartModel::SetXLabelStep(int step) { xLabelStep_ = step < 2 ? 1 : step; }

void ChartModel::SetYGridLineCount(int count) { yGridLines_ = std::clamp(count, 0, 100); }

bool ChartModel::SetFixedPercentScale(double scale) {
    if (!(scale > 0.0)) return false;
    fixedScale_ = scale;
    return true;
}

void ChartModel::SetRoundedTotal(double total) { roundedTotal_ = RoundHalfDown(total); }

void ChartModel::SetStartDate(int year, int month, int day) {
    startYear_ = year;
    startMonth_ = std::clamp(month, 1, 12);
    startDay_ = day;
}

int ChartModel::MaxPoints() const {
    std::size_t most = 0;
    for (const ChartDataset& curve : curves)
        most = std::max(most, curve.values.size());
    return static_cast<int>(std::min<std::size_t>(most, 1u << 24));
}

std::vector<int> ChartModel::DrawnCurves() const {
    std::vector<int> drawn;
    if (selected.empty()) {
        for (int i = 0; i < curveCount_; ++i)
            drawn.push_back(i);
    } else {
        for (int i : selected)
            if (ValidCurve(i)) drawn.push_back(i);
    }
    return drawn;
}

ChartLayout ChartModel::CalcLayout(const ChartRect& client) const {
    ChartLayout layout;
    layout.client = client;
    layout.maxPoints = MaxPoints();
    const int width = client.Width(), height = client.Height();
    layout.inner = {client.left + width / 100, client.top + height / 100, client.right - width / 100,
                    client.bottom - height / 100};
    const ChartRect& inner = layout.inner;
    if (title.empty()) {
        layout.chart = inner;
        layout.title = {inner.left, inner.top, inner.right, inner.top};
    } else {
        layout.title = {inner.left, inner.top, inner.right, inner.bottom / 4};
        // Without two points there is no step to leave room for (one point would take the
        // whole width away from the plot).
        layout.halfStep =
            layout.maxPoints > 1 ? static_cast<int>((inner.Width() / layout.maxPoints) * 0.5) : 0;
        layout.chart = {inner.left + leftMargin + layout.halfStep, inner.bottom / 4,
                        inner.right - layout.halfStep - leftMargin, inner.bottom};
    }
    if (!currentCurveName.empty()) layout.chart.top += 16;
    const ChartRect& chart = layout.chart;
    layout.xAxisBase = chart.top + chart.Height() * 90 / 100;
    layout.plot = {chart.left, chart.top + 10, chart.right, layout.xAxisBase - 20};
    layout.labelBand = chart.bottom - layout.xAxisBase;
    if (fixedScale_ > 0.0) {
        layout.min = 0.0;
        layout.max = 100.0;
    } else {
        bool any = false;
        for (const ChartDataset& curve : curves) {
            double lo = 0, hi = 0;
            if (!curve.GetMinMax(lo, hi)) continue;
            layout.min = any ? std::min(layout.min, lo) : lo;
            layout.max = any ? std::max(layout.max, hi) : hi;
            any = true;
        }
    }
    return layout;
}

std::vector<ChartLabel> ChartModel::XLabelTexts(const ChartLayout& layout) const {
    std::vector<ChartLabel> written;
    const int count = static_cast<int>(xLabels_.size());
    if (count == 0) return written;
    int every = count / xLabelStep_;
    int skip = 0;
    if (every > 12) {
        skip = 1;
        for (every /= 2; every > 12; every /= 2)
            skip *= 2;
    }
    int year = startYear_, month = startMonth_, day = startDay_;
    long previous = 0;
    int pass = 0;
    for (int i = 0; i < count; i += xLabelStep_) {
        const long number = std::strtol(xLabels_[static_cast<std::size_t>(i)].c_str(), nullptr, 10);
        day += static_cast<int>(std::clamp(number - previous, -100000L, 100000L));
        previous = number;
        const int days = ChartMonthDays(year, month);
        if (day > days) {
            day -= days;
            if (++month > 12) {
                month = 1;
                ++year;
            }
        }
        if (pass > 0) {
            --pass;
            continue;
        }
        pass = skip;
        char text[48];
        std::snprintf(text, sizeof text, "%d/%d/%d", year - 2000, month, day);
        written.push_back({i, layout.PointX(i, count), text});
    }
    return written;
}

std::vector<int> ChartModel::VerticalGridPoints(int maxPoints) const {
    std::vector<int> points;
    for (int i = 0; i < maxPoints; i += xLabelStep_) {
        if (maxPoints >= 51 && i % 2 != 0) continue;
        points.push_back(i);
    }
    return points;
}

ChartPolyline ChartModel::LinePoints(const ChartLayout& layout, int curve) const {
    ChartPolyline line;
    if (!ValidCurve(curve)) return line;
    const std::vector<double>& values = curves[curve].values;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (values[i] == kChartGap) continue;
        const int x = layout.PointX(static_cast<int>(i), layout.maxPoints);
        const int y = layout.ValueY(values[i]);
        line.points.push_back({x, y});
        line.hotSpots.push_back({{x - 2, y - 3, x + 2, y + 3}, static_cast<int>(i)});
    }
    return line;
}

std::string ChartTitleText(std::string_view text, bool decode) {
    if (!decode) return std::string(text);
    constexpr std::size_t kTitleBytes = 511;
    std::string title = Utf16ToAnsi(DecodePercentUtf8(text).units);
    if (title.size() > kTitleBytes) title.resize(kTitleBytes);
    return title;
}

} // namespace quarn
