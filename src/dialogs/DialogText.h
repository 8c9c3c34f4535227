// Texts between the dialogs' widgets and the core: the core keeps 8-bit texts in the ANSI code
// page (Windows-1252), the widgets Unicode.
#pragma once

#include <QString>
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/Ansi.h"

namespace quarn {

// The widget's text in the ANSI code page, cut to limit bytes (0: no cut).
inline std::string QtToAnsi(const QString& text, std::size_t limit = 0) {
    std::string ansi = Utf16ToAnsi(text.toStdU16String());
    if (limit && ansi.size() > limit) ansi.resize(limit);
    return ansi;
}

inline QString AnsiToQt(std::string_view ansi) { return QString::fromStdU16String(AnsiToUtf16(ansi)); }

inline QString Utf8ToQt(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

} // namespace quarn
