#include "config/AddressTemplates.h"

#include <string>

namespace quarn {

namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Leading digits of token in the base; the value keeps its low 16 bits, as a group holds.
uint16_t GroupValue(const std::string& token, bool decimal) {
    uint32_t v = 0;
    for (char c : token) {
        const int d = HexDigit(c);
        if (d < 0 || (decimal && d > 9)) break;
        v = (v * (decimal ? 10u : 16u) + static_cast<uint32_t>(d)) & 0xFFFFFFu;
    }
    return static_cast<uint16_t>(v & 0xFFFFu);
}

void StoreGroup(Ipv6Range& r, bool lastAddress, int k, const std::string& token, bool decimal) {
    auto& groups = lastAddress ? r.high : r.low;
    auto& wild = lastAddress ? r.highWild : r.lowWild;
    if (token == "*") {
        wild[static_cast<size_t>(k)] = 1;
    } else {
        wild[static_cast<size_t>(k)] = 0;
        groups[static_cast<size_t>(k)] = GroupValue(token, decimal);
    }
}

} // namespace

bool ParseIpv4Template(std::string_view text, int32_t& accumulator) {
    uint32_t acc = static_cast<uint32_t>(accumulator);
    uint32_t group = 0;
    int digits = 0;
    int g = 0;
    auto add = [&] { acc += group << (8 * (3 - g)); };
    for (char c : text) {
        if (c == '*') {
            accumulator = static_cast<int32_t>(acc);
            return true;
        }
        if (c >= '0' && c <= '9') {
            if (++digits > 3) return false;
            group = group * 10 + static_cast<uint32_t>(c - '0');
        } else if (c == '.') {
            if (digits == 0 || g > 3) return false;
            add();
            group = 0;
            digits = 0;
            ++g;
        } else {
            return false;
        }
    }
    if (digits == 0 || g > 3) return false;
    add();
    accumulator = static_cast<int32_t>(acc);
    return true;
}

bool ParseIpv6Template(std::string_view text, Ipv6Range* out, bool fill, bool lastAddress) {
    const bool store = fill && out != nullptr;
    if (store) (lastAddress ? out->highWild : out->lowWild).fill(1);
    if (text.empty()) return false;
    int k = 0;
    int colons = 0;
    char lastSep = 0;
    std::string token;
    for (char c : text) {
        if (k >= 8) return false;
        if (HexDigit(c) >= 0 || c == '*') {
            token += c;
        } else if (c == ':' || c == '.') {
            lastSep = c;
            if (c == ':') ++colons;
            if (token.empty()) return false;
            if (store) StoreGroup(*out, lastAddress, k, token, c == '.');
            token.clear();
            ++k;
        }
    }
    if (!token.empty() && store && k < 8) StoreGroup(*out, lastAddress, k, token, lastSep == '.');
    return colons > 0;
}

} // namespace quarn
