// Address templates of spider ranges: "122.13.*" for IPv4, "2001:1a07:109c:*:*:fb00:*" for
// IPv6, where '*' stands for a whole octet or group.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace quarn {

// The low and high bound of an IPv6 range, group by group, with a wildcard flag per group.
struct Ipv6Range {
    std::array<uint16_t, 8> low{};
    std::array<uint16_t, 8> high{};
    std::array<uint8_t, 8> lowWild{};
    std::array<uint8_t, 8> highWild{};
};

// True when text is an IPv4 template: up to four groups of at most three digits joined by
// '.', ending early at '*'. Adds each group's value times 256^(3-g) to accumulator (which the
// caller starts at 0); a group's number is not limited to 255.
bool ParseIpv4Template(std::string_view text, int32_t& accumulator);

// True when text is an IPv6 template: hexadecimal groups separated by ':' (a group ending at
// '.' reads as decimal), '*' for a wildcard group, at most 8 groups, none empty, at least one
// ':'. Other characters are skipped. With fill set and out given, first marks all eight
// groups of the chosen bound (high when lastAddress) as wildcards, then stores every
// non-wildcard group's value there and clears its mark.
bool ParseIpv6Template(std::string_view text, Ipv6Range* out, bool fill, bool lastAddress);

} // namespace quarn
