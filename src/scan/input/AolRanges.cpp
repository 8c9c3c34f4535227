#include "scan/input/AolRanges.h"

#include "platform/AsciiText.h"

namespace quarn {

namespace {

struct Parts {
    std::string a, b, c;
};

// Digits before the first dot, between the first and second, between the second and third.
Parts ReadParts(std::string_view s) {
    Parts p;
    int part = 0;
    for (char ch : s) {
        if (ch == '.') {
            if (++part > 2) break;
            continue;
        }
        if (ch < '0' || ch > '9') continue;
        (part == 0 ? p.a : part == 1 ? p.b : p.c) += ch;
    }
    return p;
}

} // namespace

void AolRanges::Build(const std::vector<std::string>& ranges) {
    firstDigits_.clear();
    pairs_.clear();
    thirdParts_.clear();
    for (const std::string& text : ranges) {
        std::string_view s(text);
        size_t sp = s.find(' ');
        Parts low = ReadParts(s.substr(0, sp));
        Parts high;
        if (sp != std::string_view::npos) {
            size_t rest = s.find_first_not_of(' ', sp);
            if (rest != std::string_view::npos) high = ReadParts(s.substr(rest));
        }
        // A range without a first part cannot be indexed by its first digit: skipped.
        if (low.a.empty()) continue;
        // A one-digit first part is followed by the dot in every address of the range.
        char second = low.a.size() > 1 ? low.a[1] : '.';
        bool found = false;
        for (FirstDigit& e : firstDigits_) {
            if (e.first == low.a[0]) {
                if (e.seconds.find(second) == std::string::npos) e.seconds += second;
                found = true;
                break;
            }
        }
        if (!found && firstDigits_.size() < 10) firstDigits_.push_back({low.a[0], std::string(1, second)});
        pairs_.emplace(low.a, low.b);
        if (!low.c.empty() && !high.c.empty())
            thirdParts_[high.a + "." + high.b].emplace_back(CAtol(low.c), CAtol(high.c));
    }
}

bool AolRanges::Contains(std::string_view address) const {
    if (address.size() < 2) return false;
    const FirstDigit* entry = nullptr;
    for (const FirstDigit& e : firstDigits_)
        if (e.first == address[0]) {
            entry = &e;
            break;
        }
    if (!entry || entry->seconds.find(address[1]) == std::string::npos) return false;
    size_t d1 = address.find('.');
    if (d1 == std::string_view::npos) return false;
    size_t d2 = address.find('.', d1 + 1);
    std::string_view a = address.substr(0, d1);
    std::string_view b =
        address.substr(d1 + 1, d2 == std::string_view::npos ? std::string_view::npos : d2 - d1 - 1);
    std::string_view c;
    if (d2 != std::string_view::npos) {
        size_t d3 = address.find('.', d2 + 1);
        c = address.substr(d2 + 1, d3 == std::string_view::npos ? std::string_view::npos : d3 - d2 - 1);
    }
    auto [lo, hi] = pairs_.equal_range(a);
    for (auto it = lo; it != hi; ++it) {
        if (it->second != b) continue;
        std::string key;
        key.reserve(a.size() + b.size() + 1);
        key.append(a).append(".").append(b);
        auto r = thirdParts_.find(key);
        if (r == thirdParts_.end()) return true;
        const long n = CAtol(c);
        for (const auto& [lowC, highC] : r->second)
            if (n >= lowC && n <= highC) return true;
    }
    return false;
}

} // namespace quarn
