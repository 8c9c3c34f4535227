#include "ui/CHMXChart2.h"

#include <QComboBox>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "platform/Ansi.h"

namespace quarn {

namespace {

constexpr std::uint32_t kHistoryColours[kChartCurves - 1] = {
    ChartRgb(128, 128, 255), ChartRgb(255, 128, 128), ChartRgb(0, 80, 8),
    ChartRgb(0, 255, 0),     ChartRgb(255, 128, 255), ChartRgb(255, 127, 0),
    ChartRgb(205, 205, 180), ChartRgb(205, 190, 112), ChartRgb(100, 149, 237)};

QFont Arial14(bool bold) {
    QFont font("Arial");
    font.setPixelSize(14);
    font.setBold(bold);
    return font;
}

std::vector<std::vector<double>> CopyTable(const std::vector<std::vector<double>>& table, int pointCount) {
    std::vector<std::vector<double>> copy;
    for (std::size_t i = 0; i < table.size() && i < static_cast<std::size_t>(kChartCurves); ++i) {
        std::vector<double> values(
            table[i].begin(), table[i].begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(
                                                     table[i].size(), static_cast<std::size_t>(pointCount))));
        values.resize(static_cast<std::size_t>(pointCount), 0.0);
        copy.push_back(std::move(values));
    }
    return copy;
}

} // namespace

CHMXChart2::CHMXChart2(QWidget* parent) : CHMXChart(kHistoryChartTemplate, parent) {
    model_.background = ChartRgb(255, 255, 255);
    QObject::disconnect(selector_, nullptr, this, nullptr);
    selector_->addItem("Inbound Clicks");
    selector_->addItem("Outbound clicks");
    selector_->setCurrentIndex(0);
    connect(selector_, &QComboBox::activated, this, [this](int position) { OnSelectDirection(position); });
    SetHistoryColours();
}

void CHMXChart2::SetHistoryColours() {
    for (int i = 0; i < kChartCurves - 1; ++i)
        model_.SetDatasetColor(i, kHistoryColours[i]);
}

void CHMXChart2::SetHistoryData(const std::vector<std::vector<double>>& inbound,
                                const std::vector<std::vector<double>>& outbound, int points) {
    points = std::max(points, 0);
    inbound_ = CopyTable(inbound, points);
    outbound_ = CopyTable(outbound, points);
    pointCount = points;
    // The working copy holds a curve for the larger of the two tables.
    curveValues.assign(std::max(inbound_.size(), outbound_.size()),
                       std::vector<double>(static_cast<std::size_t>(points)));
}

void CHMXChart2::SetCurveNames(std::vector<std::string> inbound, std::vector<std::string> outbound) {
    inboundNames_ = std::move(inbound);
    outboundNames_ = std::move(outbound);
}

void CHMXChart2::OnSelectDirection(int position) {
    ResetCurves("Nb hits");
    const bool outbound = position == 1;
    const std::vector<std::vector<double>>& table = outbound ? outbound_ : inbound_;
    const std::vector<std::string>& names = outbound ? outboundNames_ : inboundNames_;
    double maximum = -100000.0;
    for (std::size_t i = 0; i < table.size() && (outbound || i == 0); ++i)
        for (double v : table[i])
            maximum = std::max(maximum, v);
    const std::int64_t reference = table.empty() ? 0 : HistoryReferenceValue(maximum);
    model_.SetDatasetCount(static_cast<int>(table.size()));
    curveValues.resize(std::max(curveValues.size(), table.size()));
    for (std::size_t i = 0; i < table.size(); ++i) {
        std::vector<double>& values = curveValues[i];
        values = table[i];
        if (std::fabs(static_cast<double>(reference)) > 0.001)
            for (double& v : values)
                v = v * 100.0 / static_cast<double>(reference);
        model_.SetDatasetLabel(static_cast<int>(i), i < names.size() ? names[i] : std::string());
    }
    model_.SetRoundedTotal(static_cast<double>(reference));
    model_.SetYGridLineCount(10);
    model_.selected.clear();
    model_.currentCurve = 0;
    for (int j = 0; j < pointCount; ++j) {
        for (std::size_t i = 0; i < table.size(); ++i)
            model_.AddDatasetValue(static_cast<int>(i), curveValues[i][static_cast<std::size_t>(j)]);
        model_.SetXLabel(j, std::to_string(j));
    }
    model_.currentCurveName = outbound ? outboundSecondLine : inboundSecondLine;
    SetTitle(outbound ? outboundTitle : inboundTitle);
    SetHistoryColours();
    ChartArea()->update();
}

void CHMXChart2::DrawTitle(QPainter& painter, const ChartLayout& layout) const {
    if (model_.title.empty()) return;
    painter.setFont(Arial14(false));
    const int ascent = painter.fontMetrics().ascent();
    painter.setPen(Qt::black);
    painter.drawText(QPoint(layout.client.left + 2, layout.plot.bottom + 20 + ascent), "F1 HELP ");
    const std::uint32_t c = model_.curves[0].colour;
    painter.setPen(QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF));
    const auto centred = [&](const std::string& text) {
        return layout.chart.left + layout.chart.Width() / 2 - 3 * static_cast<int>(text.size());
    };
    painter.drawText(QPoint(centred(model_.title), layout.title.top + ascent),
                     QString::fromStdU16String(AnsiToUtf16(model_.title)));
    painter.drawText(QPoint(centred(model_.currentCurveName), layout.title.top + 16 + ascent),
                     QString::fromStdU16String(AnsiToUtf16(model_.currentCurveName)));
}

void CHMXChart2::DrawGrid(QPainter& painter, const ChartLayout& layout) const {
    const int n = model_.YGridLines();
    if (n <= 0) return;
    painter.setPen(QPen(Qt::black, 1));
    const int top = layout.ValueY(layout.max);
    painter.drawLine(layout.plot.left, top, layout.plot.right, top);
    painter.drawLine(layout.plot.right, layout.plot.top, layout.plot.right, layout.plot.bottom);
}

void CHMXChart2::DrawYLabels(QPainter& painter, const ChartLayout& layout) const {
    const int n = model_.YGridLines();
    const ChartRect& plot = layout.plot;
    if (model_.showYLabels && n > 0) {
        painter.setPen(Qt::black);
        painter.setFont(Arial14(false));
        for (int k = 0; k <= n; ++k) {
            const std::int64_t value =
                HistoryYLabelValue(k, n, layout.min, layout.max, model_.RoundedTotal());
            const QRect box(QPoint(layout.chart.left - 50, plot.bottom + 7 - (k + 1) * plot.Height() / n),
                            QPoint(plot.left - 10, plot.bottom + 7 - k * plot.Height() / n));
            painter.drawText(box, Qt::AlignRight | Qt::AlignBottom | Qt::TextSingleLine,
                             QString::number(value));
        }
    }
    if (!model_.yCaption.empty()) {
        painter.setFont(Arial14(true));
        // Above the value labels, starting at the window's edge: a caption wider than the labels'
        // column runs to the right instead of out of the window.
        const int left = std::max(2, layout.chart.left - 42);
        painter.drawText(QRect(QPoint(left, plot.top - 35), QPoint(plot.right, plot.top - 5)),
                         Qt::AlignLeft | Qt::AlignBottom | Qt::TextSingleLine,
                         QString::fromStdU16String(AnsiToUtf16(model_.yCaption)));
    }
}

} // namespace quarn
