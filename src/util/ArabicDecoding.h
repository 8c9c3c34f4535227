// Decoding of percent-escaped UTF-8 into UTF-16 with contextual Arabic letter forms and a parallel
// windows-1256 byte per character; Central European transliteration to plain ASCII letters.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quarn {

// The tables are built on first use, thread-safely; calling this early only saves that moment.
void InitArabicCodePageTables();

// Decodes text into units and bytes, each of which must have room for text.size() + 1 entries;
// count is set to the number of characters written and both arrays get a 0 at index count.
// Per character, bytes holds the windows-1256 byte of an Arabic letter, the byte itself for a
// copied character, 255 for the ligature U+FDF2 and 0 otherwise. True when an Arabic letter occurred.
bool DecodePercentUtf8(std::string_view text, char16_t* units, unsigned char* bytes, std::size_t& count);

// Convenience form for non-hot callers (views, HTML export).
struct DecodedText {
    std::u16string units;
    std::string bytes; // windows-1256 / own byte / 255 / 0 per character, as above
    bool hasArabic = false;
};
DecodedText DecodePercentUtf8(std::string_view text);

// The plain ASCII letter of one of the 41 Central European letters of the tables; 0 for others.
char TransliterateToAscii(char16_t unit);

// The windows-1256 byte of an Arabic letter of the tables in any of its forms; 0 for others.
unsigned char ArabicCodePageByte(char16_t unit);

} // namespace quarn
