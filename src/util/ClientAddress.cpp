#include "util/ClientAddress.h"

#include <cstdio>
#include <fstream>
#include <system_error>

#include "platform/AsciiText.h"
#include "util/PercentDecoding.h"
#include "util/ProjectFileNames.h"

namespace quarn {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string FormatIpv4String(std::uint32_t number) {
    char buf[16];
    return std::string(buf, FormatIpv4(buf, number));
}

// The mapped, Teredo and 6to4 forms given as hexadecimal groups: the number of the IPv4 address.
enum class HexForm { None, Found, Incomplete };

HexForm MappedHex(std::string_view rest, std::uint32_t& number) {
    const std::size_t colon = rest.find(':');
    const std::uint32_t hi = ParseHexNumber(rest.substr(0, colon));
    const std::string_view low = rest.substr(colon + 1);
    number = (hi << 16) | ParseHexNumber(low);
    return low.empty() ? HexForm::Incomplete : HexForm::Found;
}

HexForm TeredoHex(std::string_view text, std::uint32_t& number) {
    const std::size_t last = text.rfind(':');
    if (last == std::string_view::npos || last < 2) return HexForm::None;
    const std::size_t before = text.rfind(':', last - 1);
    if (before == std::string_view::npos) return HexForm::None;
    std::string high(text.substr(before + 1, last - before - 1));
    std::string low(text.substr(last + 1));
    ComplementHexDigits(high, 4);
    ComplementHexDigits(low, 4);
    number = (static_cast<std::uint32_t>(ParseHexNumber(high)) << 16) | ParseHexNumber(low);
    return HexForm::Found;
}

HexForm SixToFourHex(std::string_view text, std::uint32_t& number) {
    const std::string_view rest = text.substr(5);
    const std::size_t colon = rest.find(':');
    if (colon == std::string_view::npos || colon + 1 >= rest.size()) return HexForm::None;
    const std::string_view second = rest.substr(colon + 1);
    const std::size_t end = second.find(':');
    number = (static_cast<std::uint32_t>(ParseHexNumber(rest.substr(0, colon))) << 16) |
             ParseHexNumber(second.substr(0, end));
    return HexForm::Found;
}

bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

} // namespace

// ---- the "ipv6" file ----

Ipv6RecordFile::Ipv6RecordFile(std::filesystem::path resultFolder) : folder_(std::move(resultFolder)) {}

void Ipv6RecordFile::SetFolder(std::filesystem::path resultFolder) {
    std::lock_guard lock(mutex_);
    folder_ = std::move(resultFolder);
    cache_.clear();
    cachedSize_ = 0;
    cachedTime_ = {};
}

std::filesystem::path Ipv6RecordFile::FilePath() const {
    std::lock_guard lock(mutex_);
    return folder_ / kIpv6FileName;
}

bool Ipv6RecordFile::Lookup(std::uint32_t recordNumber, std::string& out) const {
    std::lock_guard lock(mutex_);
    const std::filesystem::path path = folder_ / kIpv6FileName;
    std::error_code ec;
    std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec) size = 0;
    if (recordNumber == 0 || size / kIpv6RecordSize < recordNumber) {
        out = kUnresolvedIpv6;
        return false;
    }
    const auto time = std::filesystem::last_write_time(path, ec);
    // Records are only appended, but a fresh scan may delete and rewrite the file: any change of
    // size or time reloads it.
    if (cache_.empty() || size != cachedSize_ || ec || time != cachedTime_) {
        std::ifstream in(path, std::ios::binary);
        if (!in) return false;
        std::vector<std::string> records;
        const std::uintmax_t count = size / kIpv6RecordSize;
        records.reserve(static_cast<std::size_t>(count));
        char record[kIpv6RecordSize];
        for (std::uintmax_t k = 0; k < count; ++k) {
            if (!in.read(record, kIpv6RecordSize)) break;
            std::size_t len = 0;
            while (len < kIpv6RecordSize && record[len] != '\0')
                ++len;
            records.emplace_back(record, len);
        }
        if (records.size() < recordNumber) return false;
        cache_ = std::move(records);
        cachedSize_ = size;
        cachedTime_ = ec ? std::filesystem::file_time_type{} : time;
    }
    out = cache_[recordNumber - 1];
    return true;
}

bool LookupIpv6Address(const Ipv6RecordFile* file, std::uint32_t recordNumber, std::string& out) {
    if (!file) {
        out = kUnresolvedIpv6;
        return false;
    }
    return file->Lookup(recordNumber, out);
}

// ---- text <-> number ----

std::uint32_t ParseIpAddress(std::string_view text, bool& ok, std::string& ipv6Text) {
    ok = true;
    if (text.size() >= 200) {
        ok = false;
        return 0;
    }
    const bool hasColon = text.find(':') != std::string_view::npos;
    if ((!text.empty() && IsDigit(text[0])) || hasColon) {
        if (IsIpv6Text(text)) {
            ipv6Text.assign(text);
            return 1;
        }
        if (text.find('.') != std::string_view::npos) {
            std::uint32_t value = 0;
            int parts = 0;
            std::size_t start = 0;
            while (start <= text.size()) {
                std::size_t dot = text.find('.', start);
                if (dot == std::string_view::npos) dot = text.size();
                const std::string_view part = text.substr(start, dot - start);
                if (!part.empty()) {
                    const auto v = static_cast<std::uint32_t>(CAtol(part));
                    if (parts == 0)
                        value += v << 24;
                    else if (parts == 1)
                        value += v << 16;
                    else if (parts == 2)
                        value += v << 8;
                    else
                        value += v;
                    ++parts;
                }
                start = dot + 1;
            }
            if (parts != 4) ok = false;
            return value;
        }
        if (hasColon) {
            ipv6Text.assign(text);
            return 1;
        }
        ok = false;
        return 0;
    }
    // A host name that carries the four numbers, each followed by '-' or '.'.
    std::uint32_t sum = 0;
    std::uint32_t current = 0;
    bool collecting = false;
    int added = 0;
    for (const char c : text) {
        if (IsDigit(c)) {
            current = current * 10 + static_cast<std::uint32_t>(c - '0');
            collecting = true;
        } else if (c == '-' || c == '.') {
            if (collecting) {
                if (added < 4) sum += current << (24 - 8 * added);
                ++added;
                current = 0;
                collecting = false;
            } else if (added > 0) {
                break;
            }
        } else if (collecting) {
            break;
        }
    }
    if (added != 4) {
        ok = false;
        return 0;
    }
    return sum;
}

std::size_t FormatIpv4(char* buf, std::uint32_t number) {
    std::size_t n = 0;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const unsigned b = (number >> shift) & 0xFF;
        if (b >= 100) buf[n++] = static_cast<char>('0' + b / 100);
        if (b >= 10) buf[n++] = static_cast<char>('0' + (b / 10) % 10);
        buf[n++] = static_cast<char>('0' + b % 10);
        if (shift > 0) buf[n++] = '.';
    }
    return n;
}

void FormatIpAddress(std::string& out, std::uint32_t number, std::uint32_t flags,
                     const Ipv6RecordFile* file) {
    if (flags & kIpv6AddressFlag) {
        LookupIpv6Address(file, number, out);
        return;
    }
    char buf[16];
    out.assign(buf, FormatIpv4(buf, number));
}

bool IsIpv6Text(std::string_view text) {
    std::size_t parts = 0;
    std::size_t firstPartLength = 0;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t colon = text.find(':', start);
        if (colon == std::string_view::npos) colon = text.size();
        if (colon > start) {
            if (parts == 0) firstPartLength = colon - start;
            if (++parts >= 2) break;
        }
        start = colon + 1;
    }
    return parts >= 2 && firstPartLength < text.size();
}

std::uint16_t ParseHexNumber(std::string_view text) {
    std::uint32_t value = 0;
    std::uint32_t weight = 1;
    for (std::size_t i = text.size(); i > 0 && weight <= 0x1000; --i) {
        const char c = text[i - 1];
        if (!IsHexDigit(c)) break;
        value += static_cast<std::uint32_t>(HexDigitValue(c)) * weight;
        weight <<= 4;
    }
    return static_cast<std::uint16_t>(value);
}

void ComplementHexDigits(std::string& text, std::size_t length) {
    if (text.size() < length) text.insert(0, length - text.size(), '0');
    static constexpr char kDigits[] = "0123456789abcdef";
    for (char& c : text)
        if (IsHexDigit(c)) c = kDigits[15 - HexDigitValue(c)];
}

bool ExtractIpv4FromIpv6(std::string_view text, std::string& ipv4Out) {
    std::uint32_t number = 0;
    if (text.size() > 7 && (StartsWith(text, "::ffff:") || StartsWith(text, "::FFFF:"))) {
        const std::string_view rest = text.substr(7);
        if (rest.find(':') == std::string_view::npos) {
            ipv4Out.assign(rest);
            return true;
        }
        const HexForm form = MappedHex(rest, number);
        ipv4Out = FormatIpv4String(number);
        return form == HexForm::Found;
    }
    HexForm form = HexForm::None;
    if (text.size() > 10 && StartsWith(text, "2001:0000:"))
        form = TeredoHex(text, number);
    else if (text.size() > 5 && StartsWith(text, "2002:"))
        form = SixToFourHex(text, number);
    if (form != HexForm::Found) return false;
    ipv4Out = FormatIpv4String(number);
    return true;
}

bool ParseClientAddress(std::string_view text, std::uint32_t& number, std::string& outText, int mode) {
    std::string_view mappedRest;
    bool mapped = false;
    if (text.size() > 15 && (StartsWith(text, "0:0:0:0:0:ffff:") || StartsWith(text, "0:0:0:0:0:FFFF:"))) {
        mappedRest = text.substr(15);
        mapped = true;
    } else if (text.size() > 7 && (StartsWith(text, "::ffff:") || StartsWith(text, "::FFFF:"))) {
        mappedRest = text.substr(7);
        mapped = true;
    }
    bool ok = false;
    std::string unused;
    if (mapped) {
        if (mappedRest.find(':') == std::string_view::npos) {
            outText.assign(mappedRest);
            if (mode == 1) number = ParseIpAddress(mappedRest, ok, unused);
            return true;
        }
        std::uint32_t n = 0;
        const HexForm form = MappedHex(mappedRest, n);
        number = n;
        if (mode == 0) outText = FormatIpv4String(n);
        return form == HexForm::Found;
    }
    std::uint32_t n = 0;
    HexForm form = HexForm::None;
    if (text.size() > 10 && StartsWith(text, "2001:0000:"))
        form = TeredoHex(text, n);
    else if (text.size() > 5 && StartsWith(text, "2002:"))
        form = SixToFourHex(text, n);
    if (form == HexForm::Found) {
        number = n;
        if (mode == 0) outText = FormatIpv4String(n);
        return true;
    }
    if (text.find('.') != std::string_view::npos) {
        std::size_t start = text.size();
        while (start > 0 && (IsDigit(text[start - 1]) || text[start - 1] == '.'))
            --start;
        const std::string_view run = text.substr(start);
        std::size_t dots = 0;
        for (char c : run)
            dots += c == '.';
        if (dots == 3) {
            outText.assign(run);
            if (mode == 1) number = ParseIpAddress(run, ok, unused);
            return true;
        }
    }
    return false;
}

bool ParseIpv6Address(std::string_view text, std::uint16_t (&groups)[8]) {
    enum class Kind { Group, Marker, Decimal };
    struct Part {
        Kind kind;
        std::string_view text;
    };
    // A text longer than any address form still yields eight values; the parts beyond 40 are
    // ignored (they could not land in the eight values anyway).
    Part parts[40];
    std::size_t partCount = 0;
    auto addPart = [&](Kind kind, std::string_view t) {
        if (partCount < std::size(parts)) parts[partCount++] = {kind, t};
    };
    int separators = 0;
    int markers = 0;
    bool sawDot = false;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == ':') {
            if (i > 0 && text[i - 1] == ':') {
                addPart(Kind::Marker, {});
                ++markers;
            } else {
                addPart(Kind::Group, i == start ? std::string_view("0") : text.substr(start, i - start));
            }
            ++separators;
            start = i + 1;
        } else if (c == '.') {
            addPart(Kind::Decimal, text.substr(start, i - start));
            sawDot = true;
            ++separators;
            start = i + 1;
        }
    }
    if (text.empty() || text.back() == ':')
        addPart(Kind::Group, "0");
    else
        addPart(sawDot ? Kind::Decimal : Kind::Group, text.substr(start));

    int zeros = markers + 7 - separators;
    if (zeros < 0) zeros = 0;
    if (zeros > 8) zeros = 8;
    std::size_t n = 0;
    auto put = [&](std::uint16_t v) {
        if (n < 8) groups[n++] = v;
    };
    for (std::size_t i = 0; i < partCount; ++i) {
        if (parts[i].kind == Kind::Group)
            put(ParseHexNumber(parts[i].text));
        else if (parts[i].kind == Kind::Marker)
            for (int z = 0; z < zeros; ++z)
                put(0);
    }
    for (std::size_t i = 0; i < partCount; ++i)
        if (parts[i].kind == Kind::Decimal) put(static_cast<std::uint16_t>(CAtoi(parts[i].text)));
    while (n < 8)
        groups[n++] = 0;
    return true;
}

} // namespace quarn
