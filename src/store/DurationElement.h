// Visit durations of one report row: totals and counts of all visits and of flagged ones.
#pragma once

#include <string>

namespace quarn {

class DurationElement {
  public:
    explicit DurationElement(bool flag = false) : constructorFlag(flag) {}
    virtual ~DurationElement() = default;

    void SetCount(long count, bool withFlagged);
    void AddDuration(long seconds, bool withFlagged);
    void IncrementCount(bool withFlagged);
    void SetDuration(long seconds, bool withFlagged);
    // Average in minutes as "%3.2f" of whole minutes plus the remaining seconds / 60; "-" for
    // no visits. The first is over the flagged visits, the second over all of them.
    const std::string& GetAvgMinutesText();
    const std::string& GetAvgMinutesText2();

    // Set and read by the users of the element.
    int marker = -1;
    long totalSeconds = 0;
    long flaggedSeconds = 0;
    int marker2 = -1;
    int marker3 = -1;
    long count = 0;
    long flaggedCount = 0;
    int value1 = 0;
    int value2 = 0;
    int flagInt = 1;
    bool flagByte = false;
    bool constructorFlag;

  private:
    std::string text_;
};

// The text of an average of totalSeconds over count visits, as DurationElement gives it.
std::string AvgMinutesText(double totalSeconds, long count);

} // namespace quarn
