// The texts of the main window's status line: the status text as shown and the help topics of
// the reports' help keys.
#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace quarn {

inline constexpr int kStatusTextLimit = 255;
inline constexpr char16_t kGlobalFilterMark[] = u"   *** Global Filter Mode is On ***";

// At most 255 characters of text, then the global-filter mark while the filter mode is on.
QString StatusLineText(std::u16string_view text, bool globalFilterOn);

// The general help topic, opened by "General Help" and for reports without a topic.
inline constexpr int kGeneralHelpContext = 131200;
// The help topic of a report's help key ("T_F25" -> 131501); 0 for "NULL", an empty or an
// unknown key.
int HelpContextOfKey(std::string_view key);
// The help page of a topic: the general topic (and 0) the start page, a report's topic its
// paragraph of the report page ("reports.html#t-f25").
QString HelpPageOfContext(int context);

} // namespace quarn
