#include "output/GifChart.h"

#include <gtest/gtest.h>

#include <thread>

#include "TempDir.h"

namespace quarn {
namespace {

using test::ReadFileBytes;
using test::TempDir;

struct GifSize {
    bool isGif = false;
    int width = 0;
    int height = 0;
};

// The logical screen size of a GIF file's header.
GifSize ReadGifSize(const std::filesystem::path& p) {
    const std::string b = ReadFileBytes(p);
    GifSize s;
    if (b.size() < 10) return s;
    s.isGif = b.compare(0, 4, "GIF8") == 0;
    auto u = [&](int i) { return static_cast<unsigned char>(b[static_cast<std::size_t>(i)]); };
    s.width = u(6) | (u(7) << 8);
    s.height = u(8) | (u(9) << 8);
    return s;
}

ChartGif Chart(int type, int seriesCount, int width, int height) {
    ChartGif c;
    c.title = "Traffic\n";
    c.subtitle = "from 2009/3/1 to 2009/3/4";
    c.labels = {"0", "1", "2", "3"};
    c.width = width;
    c.height = height;
    c.chartType = type;
    for (int s = 0; s < seriesCount; ++s)
        c.series.push_back({1.0f + s, 4.0f, 2.5f, 0.0f});
    c.xTitle = "Time (hour)";
    c.notes = {{1.0f, kChartSeriesColours[0], "Nb Hits"}};
    return c;
}

TEST(GifChart, WritesGifsOfTheAskedSize) {
    struct Case {
        int type;
        int series;
        int width;
        int height;
    } cases[] = {
        {kChartBar, 1, 512, 240},   {kChartBar, 3, 512, 240},  {kChartLine, 3, 800, 440},
        {kChart3DBar, 1, 500, 400}, {kChartArea, 2, 300, 200}, {kChart3DLine, 6, 320, 240},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " series " << c.series);
        const auto file = dir / "c.gif";
        WriteChartGif(Chart(c.type, c.series, c.width, c.height), file);
        const GifSize s = ReadGifSize(file);
        EXPECT_TRUE(s.isGif);
        EXPECT_EQ(s.width, c.width);
        EXPECT_EQ(s.height, c.height);
    }
}

TEST(GifChart, UnusableDescriptionsAreRefusedBeforeAnyFileExists) {
    TempDir dir;
    struct Case {
        const char* what;
        ChartGif chart;
    } cases[] = {
        {"unknown type 16", Chart(16, 1, 100, 100)},     {"no series", Chart(kChartBar, 0, 100, 100)},
        {"seven series", Chart(kChartBar, 7, 100, 100)}, {"zero width", Chart(kChartBar, 1, 0, 100)},
        {"too high", Chart(kChartBar, 1, 100, 40000)},
    };
    ChartGif shortSeries = Chart(kChartBar, 2, 100, 100);
    shortSeries.series[1].pop_back(); // the library would read past it and hang
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_THROW(WriteChartGif(c.chart, dir / "bad.gif"), ChartError);
        EXPECT_FALSE(std::filesystem::exists(dir / "bad.gif"));
    }
    EXPECT_THROW(WriteChartGif(shortSeries, dir / "bad.gif"), ChartError);
    EXPECT_FALSE(std::filesystem::exists(dir / "bad.gif"));
}

TEST(GifChart, NoPointWritesNoFile) {
    TempDir dir;
    ChartGif c = Chart(kChartBar, 1, 100, 100);
    c.labels.clear();
    c.series[0].clear();
    WriteChartGif(c, dir / "none.gif");
    EXPECT_FALSE(std::filesystem::exists(dir / "none.gif"));
}

TEST(GifChart, AnUncreatableFileRaisesItsErrorAndTheNextChartIsFine) {
    TempDir dir;
    try {
        WriteChartGif(Chart(kChartBar, 1, 512, 240), dir / "missing" / "c.gif");
        FAIL() << "no error";
    } catch (const ChartError& e) {
        EXPECT_STREQ(e.what(), kCannotOpenChartFile);
    }
    WriteChartGif(Chart(kChartLine, 2, 800, 440), dir / "next.gif");
    const GifSize s = ReadGifSize(dir / "next.gif");
    EXPECT_TRUE(s.isGif);
    EXPECT_EQ(s.width, 800);
}

TEST(GifChart, TwoThreadsDrawingGiveTwoValidGifs) {
    TempDir dir;
    auto draw = [&](const char* name, int type, int w, int h) {
        for (int i = 0; i < 6; ++i)
            WriteChartGif(Chart(type, 3, w, h), dir / name);
    };
    std::thread a(draw, "a.gif", kChartBar, 512, 240);
    std::thread b(draw, "b.gif", kChartLine, 800, 440);
    a.join();
    b.join();
    const GifSize sa = ReadGifSize(dir / "a.gif");
    const GifSize sb = ReadGifSize(dir / "b.gif");
    EXPECT_TRUE(sa.isGif);
    EXPECT_TRUE(sb.isGif);
    EXPECT_EQ(sa.width, 512);
    EXPECT_EQ(sb.height, 440);
}

TEST(GifChart, SameChartGivesTheSameBytesWhateverCameBefore) {
    // Settings of one chart (a note, axis titles) must not reach the next one.
    TempDir dir;
    ChartGif plain = Chart(kChartBar, 1, 200, 150);
    plain.notes.clear();
    plain.xTitle.clear();
    WriteChartGif(plain, dir / "first.gif");
    WriteChartGif(Chart(kChart3DBar, 3, 400, 300), dir / "other.gif");
    WriteChartGif(plain, dir / "second.gif");
    EXPECT_EQ(ReadFileBytes(dir / "first.gif"), ReadFileBytes(dir / "second.gif"));
}

} // namespace
} // namespace quarn
