// The chart window filled with a day-by-day history: one curve per measure, a point per day,
// the sessions of each day behind its points.
#pragma once

#include <memory>

#include "output/TrafficCharts.h"
#include "ui/CHMXChart.h"

namespace quarn {

// A window ready to run (curves shown, selector filled); chart must be drawable.
std::unique_ptr<CHMXChart> MakeHistoryChartWindow(const DailyHistoryChart& chart, std::uint32_t* background,
                                                  QWidget* parent = nullptr);

} // namespace quarn
