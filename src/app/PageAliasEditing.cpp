#include "app/PageAliasEditing.h"

#include "platform/Ansi.h"

namespace quarn {

bool PageShownByFilter(std::string_view page, std::string_view filter) {
    if (filter == "*.*") return true;
    const std::string_view path = page.substr(0, page.find('?'));
    while (true) {
        const std::size_t comma = filter.find(',');
        const std::string_view part = filter.substr(0, comma);
        const std::size_t dot = part.find('.');
        if (dot != std::string_view::npos) {
            const std::string_view suffix = part.substr(dot);
            if (path.size() >= suffix.size() && path.substr(path.size() - suffix.size()) == suffix)
                return true;
        }
        if (comma == std::string_view::npos) return false;
        filter.remove_prefix(comma + 1);
    }
}

void MergePageAliasRows(PageAliasMap& map, const std::vector<PageAliasRow>& rows) {
    for (const PageAliasRow& row : rows) {
        std::u16string alias = row.alias.substr(0, kPageAliasEditLimit);
        const std::string key = row.page.substr(0, kPageAliasKeyLength);
        bool found = false;
        for (auto [it, end] = map.equal_range(key); it != end; ++it) {
            if (it->second.page == row.page) {
                it->second.alias = alias;
                found = true;
                break;
            }
        }
        if (!found && !alias.empty()) map.emplace(key, PageAlias{row.page, std::move(alias)});
    }
}

namespace {

int DigitValue(char16_t c, int base) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (base == 16 && c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (base == 16 && c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

void AppendCodePoint(std::u16string& out, char32_t cp) {
    if (cp < 0x10000) {
        out += static_cast<char16_t>(cp);
    } else {
        cp -= 0x10000;
        out += static_cast<char16_t>(0xD800 + (cp >> 10));
        out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    }
}

} // namespace

// Percent escapes give their bytes; the bytes read as UTF-8 where they form it and as the
// ANSI code page where they do not (a page in an 8-bit charset).
static std::u16string DecodeEscapedUtf8(std::string_view fetched) {
    std::string bytes;
    bytes.reserve(fetched.size());
    auto hex = [](char c) {
        return c >= '0' && c <= '9'   ? c - '0'
               : c >= 'a' && c <= 'f' ? c - 'a' + 10
               : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                      : -1;
    };
    for (std::size_t i = 0; i < fetched.size(); ++i) {
        if (fetched[i] == '%' && i + 2 < fetched.size() && hex(fetched[i + 1]) >= 0 &&
            hex(fetched[i + 2]) >= 0) {
            bytes += static_cast<char>(hex(fetched[i + 1]) * 16 + hex(fetched[i + 2]));
            i += 2;
        } else {
            bytes += fetched[i];
        }
    }
    std::u16string out;
    for (std::size_t i = 0; i < bytes.size();) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        int length = b < 0x80             ? 1
                     : (b & 0xE0) == 0xC0 ? 2
                     : (b & 0xF0) == 0xE0 ? 3
                     : (b & 0xF8) == 0xF0 ? 4
                                          : 0;
        char32_t cp = length == 1 ? b : length == 2 ? (b & 0x1F) : length == 3 ? (b & 0x0F) : (b & 0x07);
        bool valid = length > 0 && i + static_cast<std::size_t>(length) <= bytes.size();
        for (int k = 1; valid && k < length; ++k) {
            const auto c = static_cast<unsigned char>(bytes[i + static_cast<std::size_t>(k)]);
            if ((c & 0xC0) != 0x80) valid = false;
            cp = (cp << 6) | (c & 0x3F);
        }
        static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (valid && (cp < kSmallest[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)))
            valid = false;
        if (!valid) {
            out += static_cast<char16_t>(AnsiByteToCodePoint(b));
            ++i;
            continue;
        }
        AppendCodePoint(out, cp);
        i += static_cast<std::size_t>(length);
    }
    return out;
}

std::u16string DecodeFetchedTitle(std::string_view fetched) {
    const std::u16string text = DecodeEscapedUtf8(fetched);
    std::u16string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] == u'&' && i + 2 < text.size() && text[i + 1] == u'#') {
            std::size_t j = i + 2;
            int base = 10;
            if (text[j] == u'x' || text[j] == u'X') {
                base = 16;
                ++j;
            }
            const std::size_t digits = j;
            char32_t cp = 0;
            while (j < text.size() && j - digits < 8 && DigitValue(text[j], base) >= 0)
                cp = cp * static_cast<char32_t>(base) + static_cast<char32_t>(DigitValue(text[j++], base));
            const bool surrogate = cp >= 0xD800 && cp <= 0xDFFF;
            if (j > digits && j < text.size() && text[j] == u';' && cp > 0 && cp <= 0x10FFFF && !surrogate) {
                AppendCodePoint(out, cp);
                i = j + 1;
                continue;
            }
        }
        out += text[i++];
    }
    return out;
}

} // namespace quarn
