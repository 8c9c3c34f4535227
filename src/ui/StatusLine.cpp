#include "ui/StatusLine.h"

#include <iterator>

namespace quarn {

namespace {

struct HelpTopic {
    std::string_view key;
    int context;
};

constexpr HelpTopic kHelpTopics[] = {
    {"T_F25", 131501}, {"T_F24", 131502}, {"T_F22", 131503}, {"T_F15", 131504}, {"T_F18", 131505},
    {"T_F19", 131506}, {"T_F7", 131507},  {"T_F3", 131508},  {"T_F16", 131509}, {"T_F50", 131280},
    {"T_F8", 131510},  {"T_F2", 131511},  {"T_F27", 131512}, {"T_F6", 131513},  {"T_F13", 131514},
    {"T_F28", 131515}, {"T_F26", 131516}, {"T_F4", 131517},  {"T_F29", 131518}, {"T_F30", 131519},
};

} // namespace

QString StatusLineText(std::u16string_view text, bool globalFilterOn) {
    QString shown = QString::fromStdU16String(std::u16string(text.substr(0, kStatusTextLimit)));
    if (globalFilterOn) shown += QString::fromStdU16String(kGlobalFilterMark);
    return shown;
}

int HelpContextOfKey(std::string_view key) {
    for (const HelpTopic& t : kHelpTopics)
        if (t.key == key) return t.context;
    return 0;
}

QString HelpPageOfContext(int context) {
    for (const HelpTopic& t : kHelpTopics)
        if (t.context == context)
            return QStringLiteral("reports.html#") +
                   QString::fromLatin1(t.key.data(), int(t.key.size())).toLower().replace('_', '-');
    return QStringLiteral("index.html");
}

} // namespace quarn
