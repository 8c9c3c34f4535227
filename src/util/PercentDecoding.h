// Percent-decoding of URLs, referrers and search phrases into 8-bit text, and the splitting of a
// phrase into plain runs and runs of escaped multi-byte characters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quarn {

// Decodes every escape in place (common two-byte UTF-8 letters first folded to one byte); the
// text only shrinks, so no allocation. Returns text.
std::string& UnescapeUrl(std::string& text);

// The two-byte pass of UnescapeUrl from position firstMarker; upperMarker selects "%C" or "%c".
void DecodeTwoByteEscapes(std::string& text, std::size_t firstMarker, bool upperMarker);

// The tables are built on first use, thread-safely; calling this early only saves that moment.
void InitLatinDecodeTables();

struct EscapedSegment {
    std::uint8_t kind = 0; // kPlainSegment or kEscapedSegment
    std::string text;
};
inline constexpr std::uint8_t kPlainSegment = 0;
inline constexpr std::uint8_t kEscapedSegment = 1;

// Undoes double escaping (and legacy Cyrillic result-page escapes in Unicode projects) in place,
// then appends the phrase's segments. False when the phrase held no '%' (one plain segment) or
// was empty or "-" (one plain segment "-"). The first form reads the Unicode switch from CurrentSite().
bool SplitEscapedText(std::string& phrase, std::vector<EscapedSegment>& segments);
bool SplitEscapedText(std::string& phrase, std::vector<EscapedSegment>& segments, bool unicodeProject);

constexpr bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}
constexpr bool IsHighHexDigit(char c) {
    return c == '8' || c == '9' || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}
// Value of a hexadecimal digit; only meaningful when IsHexDigit(c).
constexpr int HexDigitValue(char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; }

} // namespace quarn
