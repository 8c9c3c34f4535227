// C-library text helpers with their C meaning but no undefined behaviour: ASCII-only case
// changes (only A-Z and a-z change) and atoi/atol.
#pragma once

#include <string>
#include <string_view>

namespace quarn {

constexpr char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }
constexpr char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }
void MakeUpperAscii(std::string& s);
void MakeLowerAscii(std::string& s);
std::string ToUpperAscii(std::string_view s);
std::string ToLowerAscii(std::string_view s);
bool EqualsNoCaseAscii(std::string_view a, std::string_view b);

// Leading white space, an optional sign, then decimal digits; anything else ends the number.
// CAtol saturates at the limits of long (as strtol does); CAtoi takes the low 32 bits of
// that value, as glibc's atoi does.
long CAtol(std::string_view s);
int CAtoi(std::string_view s);

} // namespace quarn
