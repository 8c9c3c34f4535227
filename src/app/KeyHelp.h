// The key-help line of the status bar: which function keys the current report offers, as one
// text built from the document's view flags.
#pragma once

#include <cstdint>
#include <string>

namespace quarn {

// The document's flags that the report tree and the report list set for the current report.
struct ViewFlags {
    std::int32_t reportId = -1;
    bool chart = false;         // "F8 DISPLAY CHART" (first column an hour or a day)
    bool clickFraud = false;    // "F6 SCAN FOR CLICK FRAUD"
    bool country = false;       // first column a country
    std::uint8_t goalValue = 0; // the report has a goal column with a money value
    bool pageColumns = false;   // the report shows page columns (F7 switches aliases)
    bool aliasMode = false;     // page aliases are shown instead of page names
    int mailFilter = 0;         // report 21: 0 all referrers, 1 e-mail only, 2 websites only
};

// The first line: the keys of reports with a key of their own (F7, F5, the row hints).
std::string KeyHelpLine(const ViewFlags& flags);
// The second line: the chart, click-fraud, F3, F9 and price keys and the row-detail hint.
std::string ReferrerKeyHelpLine(const ViewFlags& flags);
// Both lines as the status bar shows them, joined by three blanks (an empty one leaves no gap).
std::string KeyHelpText(const ViewFlags& flags);

} // namespace quarn
