#include "app/KeyHelp.h"

#include <algorithm>
#include <initializer_list>

namespace quarn {

namespace {

constexpr const char kGap[] = "   ";

bool OneOf(std::int32_t id, std::initializer_list<std::int32_t> ids) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

void Append(std::string& line, const char* item) {
    if (!line.empty()) line += kGap;
    line += item;
}

} // namespace

std::string KeyHelpLine(const ViewFlags& f) {
    std::string line;
    const std::int32_t id = f.reportId;
    if (OneOf(id, {6, 16, 24, 25, 27, 28, 31}))
        Append(line, f.aliasMode ? "F7 DISPLAY REAL PAGES NAMES" : "F7 DISPLAY PAGES ALIASES");
    if (id == 40) Append(line, "F5 Define Internal Search Engine");
    if (id == 42) Append(line, "F5 Define Custom Report");
    if (id == 36) Append(line, "Right click on a line = Fetch the DNS");
    if (id == 18 || id == 19) Append(line, "Right click on a line = Position on search engine");
    return line;
}

std::string ReferrerKeyHelpLine(const ViewFlags& f) {
    std::string line;
    const std::int32_t id = f.reportId;
    if (f.chart) Append(line, "F8 DISPLAY CHART");
    if (f.clickFraud) Append(line, "F6 SCAN FOR CLICK FRAUD");
    if (id == 21) {
        static const char* const kMailStates[] = {"F3 Email Referrers Only", "F3 Website Referrers Only",
                                                  "F3 Any Referrer (websites or emails)"};
        Append(line, kMailStates[f.mailFilter >= 0 && f.mailFilter <= 2 ? f.mailFilter : 0]);
    }
    if (f.goalValue) {
        Append(line, "F9 Toogle: ROI/Net Revenue/% users");
        if (id == 18 || id == 19) Append(line, "F5 CHANGE PRICE/KEYWORDS");
        if (id == 21 || id == 39) Append(line, "F5 CHANGE PRICE/REFERER");
    }
    // Reports whose rows open a menu of details (18, 19 and 36 announce theirs on the first line).
    if (OneOf(id, {3, 4, 6, 7, 8, 16, 21, 23, 24, 39, 40, 42, 43}))
        Append(line, "Right click on a line = Details");
    return line;
}

std::string KeyHelpText(const ViewFlags& flags) {
    std::string text = KeyHelpLine(flags);
    const std::string second = ReferrerKeyHelpLine(flags);
    if (!text.empty() && !second.empty()) text += kGap;
    return text + second;
}

} // namespace quarn
