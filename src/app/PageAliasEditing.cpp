#include "app/PageAliasEditing.h"

#include "store/ArabicDecoding.h"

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
            if (path.size() >= suffix.size() && path.substr(path.size() - suffix.size()) == suffix) return true;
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

std::u16string DecodeFetchedTitle(std::string_view fetched) {
    const DecodedText decoded = DecodePercentUtf8(fetched);
    const std::u16string& text = decoded.units;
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
