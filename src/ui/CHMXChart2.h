// The historical chart of a page: its inbound clicks per day (one curve per referrer) or its
// outbound clicks, chosen in the selector, with the values on the y axis in absolute numbers.
#pragma once

#include "ui/CHMXChart.h"

namespace quarn {

class CHMXChart2 : public CHMXChart {
  public:
    explicit CHMXChart2(QWidget* parent = nullptr);

    std::string inboundTitle, inboundSecondLine, outboundTitle, outboundSecondLine;

    // Copies both tables, each curve cut or padded to pointCount values; at most ten curves each.
    void SetHistoryData(const std::vector<std::vector<double>>& inbound, const std::vector<std::vector<double>>& outbound,
                        int pointCount);
    void SetCurveNames(std::vector<std::string> inbound, std::vector<std::string> outbound);
    // 0 "Inbound Clicks", 1 "Outbound clicks".
    void OnSelectDirection(int position);

    int InboundCount() const { return static_cast<int>(inbound_.size()); }
    int OutboundCount() const { return static_cast<int>(outbound_.size()); }

  protected:
    void DrawTitle(QPainter& painter, const ChartLayout& layout) const override;
    void DrawGrid(QPainter& painter, const ChartLayout& layout) const override;
    void DrawYLabels(QPainter& painter, const ChartLayout& layout) const override;

  private:
    void SetHistoryColours();

    std::vector<std::vector<double>> inbound_, outbound_;
    std::vector<std::string> inboundNames_, outboundNames_;
};

} // namespace quarn
