#include "ppc/KeywordHtml.h"

#include <cstdio>

#include "output/HtmlText.h"
#include "store/ArabicDecoding.h"

namespace quarn {

namespace {

void AppendReference(std::string& out, unsigned value) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "&#%5.5u;", value);
    out += buf;
}

} // namespace

std::string PercentEscaped(std::string_view text, bool (*keep)(unsigned char)) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (keep(c)) {
            out += ch;
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

std::string PercentEncodedPath(std::string_view text) {
    return PercentEscaped(text, [](unsigned char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
               c == '_' || c == '~' || c == '/';
    });
}

std::string EncodeArabicHtml(std::string_view text) {
    InitArabicCodePageTables();
    const DecodedText decoded = DecodePercentUtf8(text);
    std::string out;
    for (std::size_t i = 0; i < decoded.units.size(); ++i) {
        const char16_t u = decoded.units[i];
        if (u == 0) break;
        const auto b = i < decoded.bytes.size() ? static_cast<unsigned char>(decoded.bytes[i]) : 0;
        if (u == 0xFDF2) {
            if (b == 255) AppendReference(out, 65010);
        } else if (u >= 0x061F && u <= 0x06FE) {
            if (b != 0)
                out += static_cast<char>(b);
            else
                AppendReference(out, u);
        } else if (u <= 0x0100 || u >= 0xFE00) {
            // A plain byte of the log text: escaped like any other log text; a character
            // without a byte of its own gets a reference rather than a NUL in the page.
            const char byte = static_cast<char>(b);
            if (b != 0)
                out += HtmlEscape(std::string_view(&byte, 1));
            else
                AppendReference(out, u);
        } else {
            AppendReference(out, u);
        }
    }
    if (decoded.hasArabic) out = "<SPAN lang=ar-sa>" + out + "</SPAN>";
    return out;
}

} // namespace quarn
