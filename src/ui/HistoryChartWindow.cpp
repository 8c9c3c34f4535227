#include "ui/HistoryChartWindow.h"

#include <algorithm>

namespace quarn {

std::unique_ptr<CHMXChart> MakeHistoryChartWindow(const DailyHistoryChart& chart, std::uint32_t* background,
                                                  QWidget* parent) {
    auto window = std::make_unique<CHMXChart>(background, parent);
    ChartModel& model = window->Model();
    const std::size_t curves = std::min<std::size_t>(chart.datasets.size(), kChartCurves);
    std::size_t points = chart.xLabels.size();
    for (std::size_t i = 0; i < curves; ++i) {
        const HistoryDataset& data = chart.datasets[i];
        const int curve = static_cast<int>(i);
        for (double v : data.values) model.AddDatasetValue(curve, v);
        model.SetDatasetLabel(curve, data.label);
        model.SetDatasetStyle(curve, data.style);
        model.SetDatasetMarker(curve, data.marker);
        model.SetDatasetPenSize(curve, data.penSize);
        window->curveValues.push_back(data.values);
        points = std::max(points, data.values.size());
    }
    for (std::size_t j = 0; j < chart.xLabels.size(); ++j) model.SetXLabel(static_cast<int>(j), chart.xLabels[j]);
    window->pointCount = static_cast<int>(points);
    window->pointVisitors = chart.dayClickPathIds;
    model.SetStartDate(chart.startYear, chart.startMonth, chart.startDay);
    model.SetYGridLineCount(chart.yGridLines);
    model.SetFixedPercentScale(chart.fixedPercentScale);
    model.SetXLabelStep(chart.xLabelStep);
    model.yCaption = chart.yAxisLabel;
    window->SetTitle(chart.title);
    window->InitSelector();
    return window;
}

} // namespace quarn
