#include "config/GlobalReportsDefinition.h"

#include "platform/Ansi.h"
#include "platform/AsciiText.h"

namespace quarn {

namespace {

bool SwitchFromText(std::string_view text) { return text != "FALSE"; }

std::string CutText(std::string_view text) {
    return std::string(text.substr(0, GlobalReportsDefinition::kMaxText));
}

} // namespace

bool GlobalReportsDefinition::IsSwitchColumn(int n) {
    return (n >= 12 && n <= 15) || n == 21 || n == 23 || n == 29 || n == 30;
}

bool GlobalReportsDefinition::IsNumberColumn(int n) {
    return (n >= 0 && n <= 3 && n != 1) || (n >= 7 && n <= 11) || n == 28;
}

bool GlobalReportsDefinition::IsTextColumn(int n) {
    return n >= 0 && n < kColumnCount && !IsSwitchColumn(n) && !IsNumberColumn(n);
}

void GlobalReportsDefinition::SetColumn(int n, std::u16string_view text) {
    if (n < 0 || n >= kColumnCount) return;
    SetColumnAnsi(n, Utf16ToAnsi(text));
}

void GlobalReportsDefinition::SetColumnAnsi(int n, std::string_view text) {
    switch (n) {
    case 0:
        ID = CAtoi(text);
        break;
    case 1:
        name = CutText(text);
        break;
    case 2:
        int_col2 = CAtoi(text);
        break;
    case 3:
        owner = CAtoi(text);
        break;
    case 4:
        title = CutText(text);
        break;
    case 5:
        subtitle1_html = CutText(text);
        break;
    case 6:
        subtitle2_html = CutText(text);
        break;
    case 7:
        top_display = CAtoi(text);
        break;
    case 8:
        subTop_display = CAtoi(text);
        break;
    case 9:
        defSortCol = CAtoi(text);
        break;
    case 10:
        int_col10 = CAtoi(text);
        break;
    case 11:
        long_col11 = CAtoi(text);
        break;
    case 12:
        useColNumber = SwitchFromText(text);
        break;
    case 13:
        excludeSpider = SwitchFromText(text);
        break;
    case 14:
        excludeHumans = SwitchFromText(text);
        break;
    case 15:
        excludeAbnormalVisits = SwitchFromText(text);
        break;
    case 16:
        text_col16 = CutText(text);
        break;
    case 17:
        text_col17 = CutText(text);
        break;
    case 18:
        text_col18 = CutText(text);
        break;
    case 19:
        text_col19 = CutText(text);
        break;
    case 20:
        text_col20 = CutText(text);
        break;
    case 21:
        RefererSection = SwitchFromText(text);
        break;
    case 22:
        HTMLFile = CutText(text);
        break;
    case 23:
        flag_col23 = SwitchFromText(text);
        break;
    case 24:
        title_short_screen = CutText(text);
        break;
    case 25:
        extra_title_screen = CutText(text);
        break;
    case 26:
        excl_spid_screen = CutText(text);
        break;
    case 27:
        incl_spid_screen = CutText(text);
        break;
    case 28:
        max_number_displayed = CAtoi(text);
        break;
    case 29:
        flag_col29 = SwitchFromText(text);
        break;
    case 30:
        discard = SwitchFromText(text);
        break;
    default:
        break;
    }
}

std::string GlobalReportsDefinition::ColumnText(int n) const {
    auto sw = [](bool b) { return std::string(b ? "TRUE" : "FALSE"); };
    auto num = [](std::int32_t v) { return std::to_string(v); };
    switch (n) {
    case 0:
        return num(ID);
    case 1:
        return name;
    case 2:
        return num(int_col2);
    case 3:
        return num(owner);
    case 4:
        return title;
    case 5:
        return subtitle1_html;
    case 6:
        return subtitle2_html;
    case 7:
        return num(top_display);
    case 8:
        return num(subTop_display);
    case 9:
        return num(defSortCol);
    case 10:
        return num(int_col10);
    case 11:
        return num(long_col11);
    case 12:
        return sw(useColNumber);
    case 13:
        return sw(excludeSpider);
    case 14:
        return sw(excludeHumans);
    case 15:
        return sw(excludeAbnormalVisits);
    case 16:
        return text_col16;
    case 17:
        return text_col17;
    case 18:
        return text_col18;
    case 19:
        return text_col19;
    case 20:
        return text_col20;
    case 21:
        return sw(RefererSection);
    case 22:
        return HTMLFile;
    case 23:
        return sw(flag_col23);
    case 24:
        return title_short_screen;
    case 25:
        return extra_title_screen;
    case 26:
        return excl_spid_screen;
    case 27:
        return incl_spid_screen;
    case 28:
        return num(max_number_displayed);
    case 29:
        return sw(flag_col29);
    case 30:
        return sw(discard);
    default:
        return {};
    }
}

} // namespace quarn
