#include "platform/AsciiText.h"

#include <climits>

namespace quarn {

void MakeUpperAscii(std::string& s) {
    for (char& c : s)
        c = AsciiUpper(c);
}

void MakeLowerAscii(std::string& s) {
    for (char& c : s)
        c = AsciiLower(c);
}

std::string ToUpperAscii(std::string_view s) {
    std::string r(s);
    MakeUpperAscii(r);
    return r;
}

std::string ToLowerAscii(std::string_view s) {
    std::string r(s);
    MakeLowerAscii(r);
    return r;
}

bool EqualsNoCaseAscii(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
    return true;
}

long CAtol(std::string_view s) {
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || (s[i] >= '\t' && s[i] <= '\r')))
        ++i;
    bool neg = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) neg = s[i++] == '-';
    unsigned long long mag = 0;
    const unsigned long long limit = neg ? static_cast<unsigned long long>(LONG_MAX) + 1 : LONG_MAX;
    bool overflow = false;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
        if (!overflow) {
            mag = mag * 10 + static_cast<unsigned>(s[i] - '0');
            if (mag > limit) overflow = true;
        }
    }
    if (overflow) return neg ? LONG_MIN : LONG_MAX;
    if (neg) return mag == limit ? LONG_MIN : -static_cast<long>(mag);
    return static_cast<long>(mag);
}

int CAtoi(std::string_view s) {
    return static_cast<int>(static_cast<unsigned long>(CAtol(s)) & 0xFFFFFFFFUL);
}

} // namespace quarn
