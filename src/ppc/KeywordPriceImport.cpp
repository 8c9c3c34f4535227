#include "ppc/KeywordPriceImport.h"

#include <charconv>

#include "platform/Ansi.h"

namespace quarn {

namespace {

std::u16string DecodeExport(std::string_view bytes) {
    std::u16string text;
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF && static_cast<unsigned char>(bytes[1]) == 0xFE) {
        text.reserve(bytes.size() / 2);
        for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
            text.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                                 (static_cast<unsigned char>(bytes[i + 1]) << 8)));
        return text;
    }
    return AnsiToUtf16(bytes);
}

// A cell "word::more" stands for its word.
void CutAtDoubleColon(std::u16string& field) {
    const std::size_t at = field.find(u"::");
    if (at != std::u16string::npos) field.resize(at);
}

} // namespace

PriceExport ReadPriceExport(std::string_view bytes, PriceNetwork network) {
    PriceExport out;
    const std::u16string text = DecodeExport(bytes);
    std::vector<std::u16string> line;
    std::u16string field;
    int k = 0;
    bool sawTab = false, sawLineFeed = false, tooLong = false;
    const auto endField = [&] {
        CutAtDoubleColon(field);
        line.push_back(std::move(field));
        field.clear();
        ++k;
    };
    for (const char16_t c : text) {
        if (c == u'\t') {
            sawTab = true;
            endField();
        } else if (c == u'\n') {
            sawLineFeed = true;
            if (!field.empty() && field.back() == u'\r') field.pop_back();
            // The text after the last tab is the line's last field.
            if (!field.empty() || !line.empty()) endField();
            out.lines.push_back(std::move(line));
            line.clear();
            k = 0;
        } else {
            field.push_back(c);
            if (field.size() == 1 && c >= u'0' && c <= u'9' && out.priceColumn == -1) {
                out.priceColumn = k;
                out.keywordColumn = (network == PriceNetwork::Search && k > 1) ? k - 2 : k - 1;
                out.firstLine = static_cast<int>(out.lines.size());
            }
            if (field.size() > kMaxPriceField) {
                tooLong = true;
                break;
            }
        }
    }
    if (!tooLong) {
        if (!field.empty() && field.back() == u'\r') field.pop_back();
        if (!field.empty()) endField();
        if (!line.empty()) out.lines.push_back(std::move(line));
    }
    out.accepted = sawLineFeed && !tooLong && out.lines.size() > 1 && sawTab;
    if (!out.accepted) out = PriceExport{};
    return out;
}

bool ParsePrice(std::u16string_view text, float& price) {
    std::string ansi = Utf16ToAnsi(text);
    const std::size_t first = ansi.find_first_not_of(" \t");
    if (first == std::string::npos) return false;
    const std::size_t last = ansi.find_last_not_of(" \t");
    const char* begin = ansi.data() + first;
    const char* end = ansi.data() + last + 1;
    double value = 0;
    const auto [ptr, ec] = std::from_chars(begin, end, value);
    if (ec != std::errc() || ptr != end || !(value >= 0) || value > 1e9) return false;
    price = static_cast<float>(value);
    return true;
}

PriceImport CollectPrices(const PriceExport& file, PriceNetwork network) {
    PriceImport out;
    if (file.keywordColumn < 0 || file.priceColumn < 0 || file.firstLine < 0) return out;
    const auto kc = static_cast<std::size_t>(file.keywordColumn);
    const auto pc = static_cast<std::size_t>(file.priceColumn);
    for (std::size_t i = static_cast<std::size_t>(file.firstLine); i < file.lines.size(); ++i) {
        const std::vector<std::u16string>& fields = file.lines[i];
        if (fields.empty() || kc >= fields.size() || fields[kc].empty()) continue;
        std::u16string keyword = fields[kc];
        if (network == PriceNetwork::Display) {
            if (keyword.starts_with(u'"')) keyword.erase(0, 1);
            if (keyword.starts_with(u"www.")) keyword.erase(0, 4);
            if (keyword.empty()) continue;
        }
        float price = 0;
        if (pc >= fields.size() || !ParsePrice(fields[pc], price)) {
            if (out.skipped++ == 0) out.firstSkipped = static_cast<int>(i);
            continue;
        }
        out.prices.try_emplace(std::move(keyword), price);
    }
    return out;
}

} // namespace quarn
