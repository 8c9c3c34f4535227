// The "ANSI code page" of the system: Windows-1252, converted to and from UTF-16 and UTF-8.
// A code point with no Windows-1252 byte becomes '?'.
#pragma once

#include <string>
#include <string_view>

namespace quarn {

std::u16string AnsiToUtf16(std::string_view ansi);
std::string Utf16ToAnsi(std::u16string_view text);
std::string AnsiToUtf8(std::string_view ansi);
std::string Utf8ToAnsi(std::string_view utf8);
// Plain Unicode transcoding; malformed input becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);
std::u16string Utf8ToUtf16(std::string_view utf8);

// The Unicode code point of one Windows-1252 byte.
char32_t AnsiByteToCodePoint(unsigned char b);
// The Windows-1252 byte of a code point, or '?' when it has none.
char CodePointToAnsiByte(char32_t cp);

} // namespace quarn
