#include "output/HtmlText.h"

#include <cstdio>

#include "util/ArabicDecoding.h"

namespace quarn {

namespace {

constexpr char16_t kLigature = 0xFDF2;

void AppendEscaped(std::string& out, char c) {
    switch (c) {
    case '&':
        out += "&amp;";
        break;
    case '<':
        out += "&lt;";
        break;
    case '>':
        out += "&gt;";
        break;
    case '"':
        out += "&quot;";
        break;
    case '\'':
        out += "&#39;";
        break;
    default:
        out += c;
    }
}

void AppendReference(std::string& out, unsigned unit) {
    char ref[16];
    std::snprintf(ref, sizeof ref, "&#%5.5u;", unit);
    out += ref;
}

bool IsHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// One decoded character in the windows-1256 form; a byte of 0 never reaches the page (a
// reference stands for the character). Returns whether a reference or an Arabic byte was written.
bool AppendArabicChar(std::string& out, char16_t c, unsigned char b, bool linkForm) {
    if (c == kLigature) {
        if (b != 0xFF) return false;
        AppendReference(out, c);
        return true;
    }
    const bool arabicRange = linkForm ? (c >= 0x0620 && c <= 0x06D0) : (c >= 0x061F && c <= 0x06FE);
    if (arabicRange && b != 0) {
        out += static_cast<char>(b);
        return true;
    }
    if (arabicRange || (c > 0x0100 && (linkForm || c < 0xFE00)) || b == 0) {
        AppendReference(out, c);
        return true;
    }
    AppendEscaped(out, static_cast<char>(b));
    return false;
}

std::string ArabicForm(std::string_view raw, bool linkForm, bool& special, bool& hasArabic) {
    const DecodedText d = DecodePercentUtf8(raw);
    std::string out;
    special = false;
    for (std::size_t i = 0; i < d.units.size() && d.units[i] != 0; ++i)
        special |= AppendArabicChar(out, d.units[i], static_cast<unsigned char>(d.bytes[i]), linkForm);
    hasArabic = d.hasArabic;
    if (hasArabic) out = "<SPAN lang=ar-sa>" + out + "</SPAN>";
    return out;
}

} // namespace

std::string HtmlEscape(std::string_view raw) {
    std::string out;
    out.reserve(raw.size());
    for (char c : raw)
        AppendEscaped(out, c);
    return out;
}

std::string WrapHtmlText(std::string_view raw) {
    if (raw.size() <= kHtmlWrapWidth) return HtmlEscape(raw);
    std::string out;
    for (std::size_t p = 0; p < raw.size(); p += kHtmlWrapWidth) {
        if (p) out += "<br>";
        out += HtmlEscape(raw.substr(p, kHtmlWrapWidth));
    }
    return out;
}

std::string HtmlLinkTarget(std::string_view target) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    for (std::size_t i = 0; i < target.size(); ++i) {
        const auto u = static_cast<unsigned char>(target[i]);
        const bool keptPercent =
            u == '%' && i + 2 < target.size() && IsHex(target[i + 1]) && IsHex(target[i + 2]);
        const bool unsafe = u <= 0x20 || u >= 0x7F || u == '"' || u == '\'' || u == '<' || u == '>' ||
                            u == '\\' || u == '`' || u == '{' || u == '}' || u == '|' || u == '^' ||
                            (u == '%' && !keptPercent);
        if (unsafe) {
            encoded += '%';
            encoded += kHex[u >> 4];
            encoded += kHex[u & 15];
        } else {
            encoded += static_cast<char>(u);
        }
    }
    return HtmlEscape(encoded);
}

std::string FormatHtmlCell(std::string_view raw, const HtmlTextMode& mode) {
    if (mode.arabic) {
        bool special = false, hasArabic = false;
        std::string form = ArabicForm(raw, false, special, hasArabic);
        if (special || hasArabic) return form;
    }
    return WrapHtmlText(raw);
}

std::string FormatHtmlLinkText(std::string_view raw, const HtmlTextMode& mode) {
    if (!mode.arabic) return WrapHtmlText(raw);
    std::string out;
    for (std::size_t p = 0; p < raw.size() || p == 0; p += kHtmlWrapWidth) {
        if (p) out += "<br>";
        bool special = false, hasArabic = false;
        out += ArabicForm(raw.substr(p, kHtmlWrapWidth), true, special, hasArabic);
        if (raw.empty()) break;
    }
    return out;
}

std::string HtmlAliasText(std::u16string_view alias, bool wrap) {
    std::string out;
    for (std::size_t i = 0; i < alias.size(); ++i) {
        if (wrap && i && i % kHtmlWrapWidth == 0) out += "<br>";
        const char16_t c = alias[i];
        if (c < 256 && c != 0)
            AppendEscaped(out, static_cast<char>(c));
        else if (c != 0)
            AppendReference(out, c);
    }
    return out;
}

std::string HeaderLineBreakToHtml(std::string_view header) {
    if (header == "%%") return "%";
    const std::size_t at = header.find("\\n");
    if (at == std::string_view::npos) return HtmlEscape(header);
    return HtmlEscape(header.substr(0, at)) + "<br>" + HtmlEscape(header.substr(at + 2));
}

} // namespace quarn
