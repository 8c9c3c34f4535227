#include "util/UrlFunctions.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/AsciiText.h"
#include "util/SiteContext.h"

namespace quarn {
namespace {

bool EndsWith(std::string_view s, std::string_view suffix) {
    return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

bool IsBuiltInDefaultPage(std::string_view r, bool iis) {
    if (r == "index.html" || r == "index.htm") return true;
    return iis && (r == "default.asp" || r == "Default.asp" || r == "default.aspx" || r == "Default.aspx");
}

// The parameter p followed by '=' in rest, or npos. Only a whole name counts: it starts the query
// or follows an '&', so "pagesid=4" is not the parameter "sid".
std::size_t FindParameter(std::string_view rest, std::string_view p) {
    std::size_t from = 0;
    while (true) {
        const std::size_t f = rest.find(p, from);
        if (f == std::string_view::npos) return f;
        if ((f == 0 || rest[f - 1] == '&') && f + p.size() < rest.size() && rest[f + p.size()] == '=')
            return f;
        from = f + 1;
    }
}

void AppendJoined(std::string& to, std::string_view part) {
    if (!to.empty()) to.push_back('&');
    to.append(part);
}

bool EntryMatches(const std::string& pattern, std::string_view page) {
    return pattern == "*" || EndsWith(page, pattern);
}

} // namespace

bool isEquivalentURL(std::string_view a, std::string_view b, bool iis) {
    return isEquivalentURL(a, b, iis, CurrentSite().siteDefaultPage);
}

bool isEquivalentURL(std::string_view a, std::string_view b, bool iis, std::string_view d) {
    if (a.empty() || b.empty()) return false;
    if (a.size() == b.size()) return a == b || EqualsNoCaseAscii(a, b);
    const bool aSlash = a.back() == '/';
    const bool bSlash = b.back() == '/';
    if (aSlash == bSlash) return false;
    const std::string_view s = aSlash ? a : b;
    const std::string_view t = aSlash ? b : a;
    if (s.size() == t.size() + 1 && s.substr(0, t.size()) == t) return true;
    if (t.size() > s.size() && t.substr(0, s.size()) == s) {
        const std::string_view r = t.substr(s.size());
        if (!d.empty() && r == d.substr(1)) return true;
        return IsBuiltInDefaultPage(r, iis);
    }
    return false;
}

void NormalizeDefaultPage(std::string& url, bool iis) {
    NormalizeDefaultPage(url, iis, CurrentSite().siteDefaultPage);
}

void NormalizeDefaultPage(std::string& url, bool iis, std::string_view d) {
    if (url.empty()) return;
    const std::size_t q = url.find('?');
    const std::size_t n = q == std::string::npos ? url.size() : q;
    const std::string_view path(url.data(), n);
    std::size_t cut = 0;
    if (!d.empty()) {
        if (n >= d.size() && path[n - d.size()] == '/' && EndsWith(path, d)) cut = d.size() - 1;
    } else if (n >= 10) {
        if (n >= 11 && path[n - 11] == '/') {
            if (EndsWith(path, "/index.html")) cut = 10;
        } else if (path[n - 10] == '/') {
            if (EndsWith(path, "/index.htm")) cut = 9;
        } else if (iis) {
            if (n >= 12 && path[n - 12] == '/') {
                if (EndsWith(path, "/default.asp") || EndsWith(path, "/Default.asp")) cut = 11;
            } else if (n >= 13 && path[n - 13] == '/') {
                if (EndsWith(path, "/default.aspx") || EndsWith(path, "/Default.aspx")) cut = 12;
            }
        }
    }
    if (cut > 0) url.erase(n - cut, cut);
}

void SplitPageAndQuery(std::string& url, bool secondary, std::string& query, const QueryExtensionList* list) {
    const SiteContext& site = CurrentSite();
    SplitPageAndQuery(url, secondary, query, list, site.queryPolicy, site.unicodeCharset);
}

void SplitPageAndQuery(std::string& url, bool secondary, std::string& query, const QueryExtensionList* list,
                       int policy, bool unicodeProject) {
    query.clear();
    if (secondary || policy == kQueryKeep || url == "-") return;
    std::size_t c = url.find('?');
    if (c == std::string::npos) c = url.find('#');
    if (c == std::string::npos) return;

    if (policy == kQueryDiscard) {
        const std::size_t limit = unicodeProject ? 508 : 255;
        query.assign(url, c + 1, limit);
        if (c > 0) url.resize(c);
        return;
    }
    if (policy != kQueryDiscardListed && policy != kQueryKeepListed) return;

    // Both listed policies work inside url (the page before c, the rest after it) and collect
    // into query, so that a caller's buffers of enough capacity need no allocation.
    MakeLowerAscii(url);
    const std::size_t restStart = c + 1;
    auto page = [&] { return std::string_view(url).substr(0, c); };
    auto rest = [&] { return std::string_view(url).substr(restStart); };

    if (policy == kQueryDiscardListed) {
        // Each matching entry cuts its parameters out of what the previous ones left; the query
        // text gathers the parameters of every matching entry, so none is lost from both outputs.
        if (list) {
            for (const auto& [pattern, names] : *list) {
                if (!EntryMatches(pattern, page())) continue;
                for (const std::string& p : names) {
                    if (p.empty()) continue;
                    const std::size_t f = FindParameter(rest(), p);
                    if (f == std::string::npos) continue;
                    const std::size_t amp = rest().find('&', f);
                    if (amp != std::string::npos) {
                        AppendJoined(query, rest().substr(f, amp - f));
                        url.erase(restStart + f, amp - f + 1);
                    } else {
                        AppendJoined(query, rest().substr(f));
                        const std::size_t from = (f > 0 && rest()[f - 1] == '&') ? f - 1 : f;
                        url.erase(restStart + from);
                    }
                }
            }
        }
        if (rest().empty()) url.resize(c); // nothing left after the separator: it goes too
        return;
    }

    if (list) {
        for (const auto& [pattern, names] : *list) {
            if (!EntryMatches(pattern, page())) continue;
            for (const std::string& p : names) {
                if (p.empty()) continue;
                const std::size_t f = FindParameter(rest(), p);
                if (f == std::string::npos) continue;
                const std::size_t amp = rest().find('&', f);
                AppendJoined(query, rest().substr(f, amp == std::string::npos ? std::string::npos : amp - f));
            }
        }
    }
    if (!query.empty()) { // the kept parameters replace the rest
        url.resize(restStart);
        url += query;
        query.clear();
    } else {
        query.assign(url, restStart);
        url.resize(c);
    }
}

bool IsExternalReferrer(std::string_view referrer, bool queryFlag) {
    return IsExternalReferrer(referrer, queryFlag, CurrentSite().siteDomain);
}

bool IsExternalReferrer(std::string_view referrer, bool queryFlag, std::string_view siteDomain) {
    if (referrer == "-") return false;
    const std::size_t pos = referrer.find(siteDomain);
    if (pos == std::string_view::npos) return true;
    if (pos < 13) return false;
    if (!queryFlag) return true;
    const std::size_t q = referrer.find('?');
    return q != std::string_view::npos && q <= pos;
}

namespace {
template <typename S> void EscapeQuotes(S& text) {
    using C = typename S::value_type;
    std::size_t pos = text.find(C('\''));
    while (pos != S::npos) {
        text.insert(pos, 1, C('\''));
        pos = text.find(C('\''), pos + 2);
    }
}

template <typename S> void Collapse(S& text) {
    using C = typename S::value_type;
    std::size_t w = 0;
    bool copiedNonBlank = false;
    C previous = C(0);
    for (std::size_t r = 0; r < text.size(); ++r) {
        const C c = text[r];
        if (c == C(' ')) {
            if (copiedNonBlank && previous != C(' ')) text[w++] = c;
        } else {
            text[w++] = c;
            copiedNonBlank = true;
        }
        previous = c;
    }
    while (w > 0 && text[w - 1] == C(' '))
        --w;
    text.resize(w);
}
} // namespace

void EscapeSqlQuotes(std::string& text) { EscapeQuotes(text); }
void EscapeSqlQuotesW(std::u16string& text) { EscapeQuotes(text); }
void CollapseSpaces(std::string& text) { Collapse(text); }
void CollapseSpacesW(std::u16string& text) { Collapse(text); }

void InsertEscapedLineBreak(std::string& caption) {
    const std::size_t n = caption.size();
    if (n < 12) return;
    const std::size_t h = n / 2;
    std::size_t p = 0; // start of the word
    std::size_t e = 0; // end of the word with its blank
    std::size_t start = 0;
    while (start < n) {
        const std::size_t blank = caption.find(' ', start);
        const std::size_t len = blank == std::string::npos ? n - start : blank - start + 1;
        p = e;
        e += len;
        if (e > h) break;
        start += len;
    }
    std::size_t cut;
    if (h - p < e - h) {
        if (p < 4)
            cut = e;
        else if (h - p < 4)
            cut = p;
        else
            cut = p + 2;
    } else if (h - p > e - h) {
        cut = e;
    } else {
        cut = p;
    }
    // A single word exactly around the middle would otherwise start with the mark and
    // leave an empty first line in the column header.
    if (cut == 0) cut = e;
    if (cut > n) cut = n;
    std::string result = caption.substr(0, cut);
    result += "\\n";
    std::size_t restFrom = cut;
    if (restFrom < n && caption[restFrom] == ' ') ++restFrom;
    result.append(caption, restFrom, std::string::npos);
    caption = std::move(result);
}

int RemoveEscapedLineBreak(std::string& caption) {
    const std::size_t pos = caption.find("\\n");
    if (pos == std::string::npos) return -1;
    caption.erase(pos, 2);
    return static_cast<int>(pos);
}

void MakeUpper(std::string& text) { MakeUpperAscii(text); }
namespace {
// True when a byte of the 8 in w is an ASCII capital: each byte's high bit is set from its own
// low seven bits only, so no carry crosses into the next byte.
bool HoldsCapital(std::uint64_t w) {
    constexpr std::uint64_t kOnes = 0x0101010101010101ull;
    constexpr std::uint64_t kHigh = kOnes * 0x80;
    const std::uint64_t low = w & ~kHigh;
    const std::uint64_t fromA = low + kOnes * (0x80 - 'A');
    const std::uint64_t pastZ = low + kOnes * (0x80 - 'Z' - 1);
    return (fromA & ~pastZ & ~w & kHigh) != 0;
}

// Lower-cases text[0, end) from its first capital letter on. The scan lower-cases every hit's
// URL and referrer, which nearly always hold none: they are then only read, and their memory,
// which the parsing thread wrote last, is not claimed for writing.
void LowerFromFirstCapital(std::string& text, std::size_t end) {
    const char* p = text.data();
    std::size_t i = 0;
    // Eight bytes a step up to the word that holds the first capital.
    std::uint64_t word;
    for (; i + 8 <= end; i += 8) {
        std::memcpy(&word, p + i, 8);
        if (HoldsCapital(word)) break;
    }
    // The bytes past the last whole word: the word that ends the text covers them.
    if (i + 8 > end && end >= 8) {
        std::memcpy(&word, p + end - 8, 8);
        if (!HoldsCapital(word)) return;
    }
    while (i < end && !(p[i] >= 'A' && p[i] <= 'Z'))
        ++i;
    for (char* w = text.data(); i < end; ++i)
        w[i] = AsciiLower(w[i]);
}
} // namespace

void MakeLower(std::string& text) { LowerFromFirstCapital(text, text.size()); }

void MakeLowerBeforeQuery(std::string& url) {
    LowerFromFirstCapital(url, std::min(url.find('?'), url.size()));
}

std::vector<std::string> SortLabelsByValue(const std::map<std::string, std::int32_t>& counts) {
    std::vector<std::pair<std::int32_t, const std::string*>> order;
    order.reserve(counts.size());
    for (const auto& [label, count] : counts)
        order.emplace_back(count, &label);
    std::sort(order.begin(), order.end(), [](const auto& x, const auto& y) {
        if (x.first != y.first) return x.first > y.first;
        return *x.second > *y.second;
    });
    std::vector<std::string> labels;
    labels.reserve(order.size());
    for (const auto& entry : order)
        labels.push_back(*entry.second);
    return labels;
}

} // namespace quarn
