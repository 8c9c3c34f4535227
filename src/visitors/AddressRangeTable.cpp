#include "visitors/AddressRangeTable.h"

#include <charconv>
#include <fstream>
#include <system_error>

#include "visitors/IdentityFile.h"

namespace quarn {

namespace {

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r' || s.front() == '\n')) {
        s.remove_prefix(1);
    }
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n')) {
        s.remove_suffix(1);
    }
    return s;
}

std::string_view Unquote(std::string_view s) {
    s = Trim(s);
    if (s.size() >= 2 && s.front() == '"' && s.back() == '"') {
        s = Trim(s.substr(1, s.size() - 2));
    }
    return s;
}

bool ParseOctet(std::string_view part, std::uint32_t& value) {
    if (part.empty() || part.size() > 3) {
        return false;
    }
    unsigned v = 0;
    auto [ptr, ec] = std::from_chars(part.data(), part.data() + part.size(), v);
    if (ec != std::errc() || ptr != part.data() + part.size() || v > 255) {
        return false;
    }
    value = v;
    return true;
}

// A dotted address whose groups may be '*'; a template may stop early with a '*' group
// ("10.*"). low takes 0 for every '*' and missing group, high 255.
bool ParseTemplate(std::string_view text, std::uint32_t& low, std::uint32_t& high) {
    text = Trim(text);
    std::uint32_t lo = 0;
    std::uint32_t hi = 0;
    int groups = 0;
    bool wildcardEnd = false;
    while (groups < 4) {
        const std::size_t dot = text.find('.');
        const std::string_view part = text.substr(0, dot);
        std::uint32_t octet = 0;
        if (part == "*") {
            lo = lo << 8;
            hi = (hi << 8) | 0xFF;
        } else if (ParseOctet(part, octet)) {
            lo = (lo << 8) | octet;
            hi = (hi << 8) | octet;
        } else {
            return false;
        }
        ++groups;
        if (dot == std::string_view::npos) {
            wildcardEnd = part == "*";
            text = {};
            break;
        }
        text.remove_prefix(dot + 1);
    }
    if (!text.empty()) {
        return false;
    }
    if (groups < 4) {
        if (!wildcardEnd) {
            return false;
        }
        for (; groups < 4; ++groups) {
            lo <<= 8;
            hi = (hi << 8) | 0xFF;
        }
    }
    low = lo;
    high = hi;
    return true;
}

} // namespace

bool ParseDottedIpv4(std::string_view text, std::uint32_t& address) {
    std::uint32_t value = 0;
    int groups = 0;
    while (true) {
        const std::size_t dot = text.find('.');
        std::uint32_t octet = 0;
        if (!ParseOctet(text.substr(0, dot), octet)) {
            return false;
        }
        value = (value << 8) | octet;
        ++groups;
        if (dot == std::string_view::npos) {
            break;
        }
        text.remove_prefix(dot + 1);
    }
    if (groups != 4) {
        return false;
    }
    address = value;
    return true;
}

bool ParseAddressRange(std::string_view text, std::uint32_t& first, std::uint32_t& last) {
    text = Trim(text);
    if (text.empty()) {
        return false;
    }
    const std::size_t slash = text.find('/');
    if (slash != std::string_view::npos) {
        std::uint32_t base = 0;
        unsigned bits = 0;
        const std::string_view n = Trim(text.substr(slash + 1));
        auto [ptr, ec] = std::from_chars(n.data(), n.data() + n.size(), bits);
        if (!ParseDottedIpv4(Trim(text.substr(0, slash)), base) || n.empty() || ec != std::errc() ||
            ptr != n.data() + n.size() || bits > 32) {
            return false;
        }
        const std::uint32_t mask = bits == 0 ? 0 : ~std::uint32_t{0} << (32 - bits);
        first = base & mask;
        last = first | ~mask;
        return true;
    }
    std::uint32_t lo1 = 0;
    std::uint32_t hi1 = 0;
    const std::size_t dash = text.find('-');
    if (dash == std::string_view::npos) {
        if (!ParseTemplate(text, lo1, hi1)) {
            return false;
        }
        first = lo1;
        last = hi1;
        return true;
    }
    std::uint32_t lo2 = 0;
    std::uint32_t hi2 = 0;
    if (!ParseTemplate(text.substr(0, dash), lo1, hi1) || !ParseTemplate(text.substr(dash + 1), lo2, hi2)) {
        return false;
    }
    first = lo1;
    last = hi2;
    if (first > last) {
        first = lo2;
        last = hi1;
    }
    return first <= last;
}

bool ParseRangeImportLine(std::string_view line, std::string& name, std::string& code, std::uint32_t& first,
                          std::uint32_t& last) {
    name.clear();
    code.clear();
    line = Trim(line);
    if (line.empty()) {
        return false;
    }
    std::vector<std::string_view> fields;
    for (std::size_t start = 0;;) {
        const std::size_t sep = line.find_first_of(",;\t", start);
        fields.push_back(Unquote(line.substr(start, sep == std::string_view::npos ? sep : sep - start)));
        if (sep == std::string_view::npos) {
            break;
        }
        start = sep + 1;
    }
    std::uint32_t a = 0;
    std::uint32_t b = 0;
    if (fields.size() >= 6 && ParseDottedIpv4(fields[0], a) && ParseDottedIpv4(fields[1], b)) {
        name = std::string(fields.back());
        code = std::string(fields[4]);
        first = std::min(a, b);
        last = std::max(a, b);
        return !name.empty();
    }
    if (fields.size() == 1) {
        // "NAME RANGE" or "RANGE NAME" separated by blanks.
        const std::string_view only = fields[0];
        const std::size_t lastBlank = only.find_last_of(' ');
        const std::size_t firstBlank = only.find(' ');
        if (lastBlank == std::string_view::npos) {
            return false;
        }
        if (ParseAddressRange(only.substr(lastBlank + 1), first, last)) {
            name = std::string(Trim(only.substr(0, lastBlank)));
        } else if (ParseAddressRange(only.substr(0, firstBlank), first, last)) {
            name = std::string(Trim(only.substr(firstBlank + 1)));
        }
        return !name.empty();
    }
    std::vector<std::pair<std::uint32_t, std::uint32_t>> ranges;
    std::string_view nameField;
    for (std::string_view f : fields) {
        std::uint32_t lo = 0;
        std::uint32_t hi = 0;
        if (ParseAddressRange(f, lo, hi)) {
            ranges.emplace_back(lo, hi);
        } else if (nameField.empty() && !f.empty()) {
            nameField = f;
        } else if (!f.empty()) {
            return false; // two names: not a line of this kind
        }
    }
    if (nameField.empty() || ranges.empty() || ranges.size() > 2) {
        return false;
    }
    first = ranges.front().first;
    last = ranges.back().second;
    if (first > last) {
        return false;
    }
    name = std::string(nameField);
    return true;
}

RangeImportResult ReadRangeImport(const std::filesystem::path& file,
                                  const std::function<void(const std::string& name, const std::string& code,
                                                           std::uint32_t first, std::uint32_t last)>& add) {
    RangeImportResult result;
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return result;
    }
    result.opened = true;
    std::string line;
    std::string name;
    std::string code;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (Trim(line).empty()) {
            continue;
        }
        std::uint32_t first = 0;
        std::uint32_t last = 0;
        if (ParseRangeImportLine(line, name, code, first, last)) {
            ++result.ranges;
            add(name, code, first, last);
        } else {
            ++result.skipped;
            if (result.firstSkippedLine == 0) {
                result.firstSkippedLine = number;
            }
        }
    }
    if (in.bad()) {
        result.opened = false;
    }
    return result;
}

void AddressRangeTable::Add(std::uint32_t first, std::uint32_t last, std::string_view name) {
    if (first > last) {
        std::swap(first, last);
    }
    auto it = segments_.upper_bound(first);
    if (it != segments_.begin()) {
        auto prev = std::prev(it);
        if (prev->second.last >= first) {
            // prev starts before first (a segment starting at first would not be before it).
            const Value old = prev->second;
            if (prev->first < first) {
                prev->second.last = first - 1;
            } else {
                segments_.erase(prev);
            }
            if (old.last > last) {
                segments_.emplace(last + 1, Value{old.last, old.name});
            }
        }
    }
    it = segments_.lower_bound(first);
    while (it != segments_.end() && it->first <= last) {
        if (it->second.last > last) {
            Value rest{it->second.last, it->second.name};
            it = segments_.erase(it);
            segments_.emplace(last + 1, std::move(rest));
            break;
        }
        it = segments_.erase(it);
    }
    segments_.insert_or_assign(first, Value{last, std::string(name)});
}

const std::string* AddressRangeTable::Find(std::uint32_t address) const {
    auto it = segments_.upper_bound(address);
    if (it == segments_.begin()) {
        return nullptr;
    }
    --it;
    return address <= it->second.last ? &it->second.name : nullptr;
}

std::vector<AddressRangeTable::Segment> AddressRangeTable::Segments() const {
    std::vector<Segment> out;
    out.reserve(segments_.size());
    for (const auto& [first, v] : segments_) {
        out.push_back(Segment{first, v.last, v.name});
    }
    return out;
}

bool AddressRangeTable::Load(const std::filesystem::path& file, int* badLines) {
    if (badLines) {
        *badLines = 0;
    }
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) {
        return true;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return false;
    }
    std::string line;
    while (std::getline(in, line)) {
        const std::string_view l = Trim(line);
        if (l.empty()) {
            continue;
        }
        const std::size_t c1 = l.find(',');
        const std::size_t c2 = c1 == std::string_view::npos ? c1 : l.find(',', c1 + 1);
        std::uint32_t a = 0;
        std::uint32_t b = 0;
        bool ok = c2 != std::string_view::npos && c2 + 1 < l.size();
        if (ok) {
            auto r1 = std::from_chars(l.data(), l.data() + c1, a);
            auto r2 = std::from_chars(l.data() + c1 + 1, l.data() + c2, b);
            ok = r1.ec == std::errc() && r1.ptr == l.data() + c1 && r2.ec == std::errc() &&
                 r2.ptr == l.data() + c2 && a <= b;
        }
        if (!ok) {
            if (badLines) {
                ++*badLines;
            }
            continue;
        }
        Add(a, b, l.substr(c2 + 1));
    }
    return !in.bad();
}

bool AddressRangeTable::Save(const std::filesystem::path& file) const {
    std::string bytes;
    char buf[32];
    for (const auto& [first, v] : segments_) {
        if (v.name.find_first_of("\r\n") != std::string::npos) {
            continue;
        }
        char* p = std::to_chars(buf, buf + 12, first).ptr;
        *p++ = ',';
        p = std::to_chars(p, buf + 24, v.last).ptr;
        *p++ = ',';
        bytes.append(buf, p);
        bytes += v.name;
        bytes += '\n';
    }
    return WriteFileAtomically(file, bytes);
}

} // namespace quarn
