#include "output/GifChart.h"

#include <cstdio>
#include <cstring>
#include <limits>
#include <mutex>

#include "platform/SharedLibrary.h"

#include <gd.h>
extern "C" {
#define GDC_LIB
#include <gdc.h>
#include <gdchart.h>
}

namespace quarn {

namespace {

// The library keeps every setting in process-wide variables: one chart at a time.
std::mutex& ChartLock() {
    static std::mutex lock;
    return lock;
}

// The chart library, loaded with the first chart (it brings the image library and its many
// formats with it). Its settings are this program's variables (GifChartOptions.c), which the
// program exports for it.
using OutGraph = decltype(GDC_out_graph);
OutGraph* ChartDrawer() {
    static SharedLibrary library("libgdc.so.0");
    static OutGraph* const draw = library.Entry<OutGraph>("GDC_out_graph");
    if (!draw) throw ChartError("the chart library could not be loaded: " + library.Error());
    return draw;
}

GDC_CHART_T LibraryChartType(int type) {
    switch (type) {
    case kChartLine:
        return GDC_LINE;
    case kChartArea:
        return GDC_AREA;
    case kChartBar:
        return GDC_BAR;
    case kChart3DBar:
        return GDC_3DBAR;
    case kChart3DArea:
        return GDC_3DAREA;
    case kChart3DLine:
        return GDC_3DLINE;
    default:
        throw ChartError("unknown chart type " + std::to_string(type));
    }
}

enum GDC_font_size LibraryFontSize(int size) {
    if (size < kFontTiny || size > kFontGiant) return GDC_SMALL;
    return static_cast<enum GDC_font_size>(size);
}

void CheckChart(const ChartGif& c) {
    LibraryChartType(c.chartType);
    if (c.stacking < kStackDepth || c.stacking > kStackLayer)
        throw ChartError("unknown stack type " + std::to_string(c.stacking));
    if (c.series.empty() || c.series.size() > kMaxChartSeries)
        throw ChartError("a chart draws 1 to 6 series, not " + std::to_string(c.series.size()));
    for (const auto& s : c.series)
        if (s.size() != c.labels.size()) throw ChartError("a chart series needs one value per label");
    constexpr int kMaxSide = std::numeric_limits<short>::max();
    if (c.width < 1 || c.height < 1 || c.width > kMaxSide || c.height > kMaxSide)
        throw ChartError("chart size out of range");
    if (c.labels.size() > static_cast<std::size_t>(std::numeric_limits<int>::max() / kMaxChartSeries))
        throw ChartError("too many chart points");
}

// Sets every setting a chart of ours uses, so nothing of an earlier chart stays.
void ApplySettings(const ChartGif& c, std::string& title, std::string& xTitle, std::string& yTitle,
                   unsigned long* colours, GDC_ANNOTATION_T* note) {
    GDC_image_type = GDC_GIF;
    GDC_generate_img = TRUE;
    GDC_hold_img = GDC_DESTROY_IMAGE;
    GDC_image = nullptr;
    for (int i = 0; i < kMaxChartSeries; ++i)
        colours[i] = kChartSeriesColours[i];
    GDC_SetColor = colours;
    GDC_title = title.data();
    GDC_xtitle = xTitle.empty() ? nullptr : xTitle.data();
    GDC_ytitle = yTitle.empty() ? nullptr : yTitle.data();
    GDC_stack_type = static_cast<GDC_STACK_T>(c.stacking);
    GDC_BGColor = 0xFFFFFFUL;
    GDC_LineColor = 0x000000UL;
    GDC_title_size = GDC_LARGE;
    GDC_xaxisfont_size = LibraryFontSize(c.axisFontSize);
    GDC_yaxisfont_size = LibraryFontSize(c.axisFontSize);
    GDC_annotation_font_size = LibraryFontSize(c.noteFontSize);
    GDC_annotation = nullptr;
    if (!c.notes.empty() && !c.notes.front().text.empty()) {
        const ChartNote& n = c.notes.front();
        std::memset(note, 0, sizeof *note);
        note->point = n.point;
        note->color = n.colour;
        std::strncpy(note->note, n.text.c_str(), kMaxChartNoteLength);
        GDC_annotation = note;
    }
}

// Nothing the library keeps may point at this call's texts once it returns.
void ClearPointers() {
    GDC_title = nullptr;
    GDC_xtitle = nullptr;
    GDC_ytitle = nullptr;
    GDC_SetColor = nullptr;
    GDC_annotation = nullptr;
}

} // namespace

void WriteChartGif(const ChartGif& chart, const std::filesystem::path& file) {
    CheckChart(chart);
    if (chart.labels.empty()) return;

    const std::size_t points = chart.labels.size();
    const std::size_t sets = chart.series.size();
    // The library reads all series from one array, set after set.
    std::vector<float> data;
    data.reserve(points * sets);
    for (const auto& s : chart.series)
        data.insert(data.end(), s.begin(), s.end());
    std::vector<std::string> labelTexts(chart.labels);
    std::vector<char*> labels;
    labels.reserve(points);
    for (auto& l : labelTexts)
        labels.push_back(l.data());
    std::string title = chart.title + chart.subtitle;
    std::string xTitle = chart.xTitle;
    std::string yTitle = chart.yTitle;
    unsigned long colours[kMaxChartSeries];
    GDC_ANNOTATION_T note;

    std::lock_guard<std::mutex> lock(ChartLock());
    OutGraph* const draw = ChartDrawer();
    std::FILE* out = std::fopen(file.c_str(), "wb+");
    if (!out) throw ChartError(kCannotOpenChartFile);
    ApplySettings(chart, title, xTitle, yTitle, colours, &note);
    const int failed = draw(static_cast<short>(chart.width), static_cast<short>(chart.height), out,
                            LibraryChartType(chart.chartType), static_cast<int>(points), labels.data(),
                            static_cast<int>(sets), data.data(), nullptr);
    ClearPointers();
    const bool closeFailed = std::fclose(out) != 0;
    if (failed || closeFailed) {
        std::error_code ignored;
        std::filesystem::remove(file, ignored);
        throw ChartError("the chart could not be drawn");
    }
}

} // namespace quarn
