#include "store/DurationElement.h"

#include <cstdio>

namespace quarn {

void DurationElement::SetCount(long c, bool withFlagged) {
    count = c;
    if (withFlagged) flaggedCount = c;
}

void DurationElement::AddDuration(long seconds, bool withFlagged) {
    totalSeconds += seconds;
    if (withFlagged) flaggedSeconds += seconds;
}

void DurationElement::IncrementCount(bool withFlagged) {
    ++count;
    if (withFlagged) ++flaggedCount;
}

void DurationElement::SetDuration(long seconds, bool withFlagged) {
    totalSeconds = seconds;
    if (withFlagged) flaggedSeconds = seconds;
}

std::string AvgMinutesText(double totalSeconds, long count) {
    if (count == 0) return "-";
    // Whole minutes plus the remaining seconds over 60 is simply the average over 60.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%3.2f", totalSeconds / static_cast<double>(count) / 60.0);
    return buf;
}

const std::string& DurationElement::GetAvgMinutesText() {
    text_ = AvgMinutesText(static_cast<double>(flaggedSeconds), flaggedCount);
    return text_;
}

const std::string& DurationElement::GetAvgMinutesText2() {
    text_ = AvgMinutesText(static_cast<double>(totalSeconds), count);
    return text_;
}

} // namespace quarn
