#include "scan/input/LogFileEntry.h"

#include "platform/Ansi.h"

namespace quarn {

namespace {
constexpr std::size_t kMaxCodeDigits = 9; // keeps every code inside an int
} // namespace

std::u16string EncodeLogFileEntry(int code, const std::filesystem::path& path) {
    return Utf8ToUtf16(std::to_string(code) + "-" + path.string());
}

std::optional<LogFileEntry> DecodeLogFileEntry(std::u16string_view entry) {
    std::size_t i = 0;
    const bool negative = !entry.empty() && entry[0] == u'-';
    if (negative) ++i;
    int code = 0;
    const std::size_t first = i;
    while (i < entry.size() && entry[i] >= u'0' && entry[i] <= u'9') {
        if (i - first == kMaxCodeDigits) return std::nullopt;
        code = code * 10 + (entry[i] - u'0');
        ++i;
    }
    if (i == first || i + 1 >= entry.size() || entry[i] != u'-') return std::nullopt;
    LogFileEntry out;
    out.code = negative ? -code : code;
    out.path = std::filesystem::path(Utf16ToUtf8(entry.substr(i + 1)));
    return out;
}

} // namespace quarn
