// The entries of the document's log-file list: "<date-order code>-<path>", the code a decimal
// DateOrderCode that may be negative ("-1-/logs/a.log"), the path in UTF-16. The one encoder and
// decoder of that text.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace quarn {

struct LogFileEntry {
    int code = -1;
    std::filesystem::path path;
};

std::u16string EncodeLogFileEntry(int code, const std::filesystem::path& path);
// nullopt when the text does not begin with a code of at most nine digits and a dash, or has no
// path after them; never throws.
std::optional<LogFileEntry> DecodeLogFileEntry(std::u16string_view entry);

} // namespace quarn
