#include "util/PercentDecoding.h"

#include <array>

#include "platform/AsciiText.h"
#include "util/SiteContext.h"

namespace quarn {
namespace {

// Trail bytes 0x80..0xBF of the leads C2..C5 -> the single byte that replaces the whole
// character (0: not in the table).
struct LatinTables {
    std::array<std::array<unsigned char, 64>, 4> byLead{};
};

constexpr LatinTables MakeLatinTables() {
    LatinTables t{};
    auto& c2 = t.byLead[0];
    for (unsigned v : {0xA1u, 0xAAu, 0xABu, 0xB4u, 0xBAu, 0xBBu, 0xBFu})
        c2[v - 0x80] = static_cast<unsigned char>(v);
    auto& c3 = t.byLead[1];
    for (unsigned v = 0x80; v <= 0xBF; ++v)
        if (v != 0x97 && v != 0xB7) c3[v - 0x80] = static_cast<unsigned char>(v + 0x40);
    struct Pair {
        unsigned trail;
        char letter;
    };
    constexpr Pair c4[] = {{0x82, 'A'}, {0x83, 'a'}, {0x84, 'A'}, {0x86, 'C'}, {0x8C, 'C'},
                           {0x8D, 'c'}, {0x8E, 'D'}, {0x98, 'E'}, {0x9A, 'E'}, {0x9B, 'e'},
                           {0xB9, 'L'}, {0xBD, 'L'}, {0xBE, 'l'}};
    constexpr Pair c5[] = {{0x81, 'L'}, {0x83, 'N'}, {0x87, 'N'}, {0x90, 'O'}, {0x91, 'o'}, {0x98, 'R'},
                           {0x9A, 'S'}, {0x9B, 's'}, {0x9E, 'S'}, {0x9F, 's'}, {0xA0, 'S'}, {0xA1, 's'},
                           {0xA2, 'T'}, {0xA3, 't'}, {0xA4, 'T'}, {0xA5, 't'}, {0xAE, 'U'}, {0xB0, 'U'},
                           {0xB1, 'u'}, {0xB9, 'Z'}, {0xBA, 'z'}, {0xBB, 'Z'}, {0xBD, 'Z'}, {0xBE, 'z'}};
    for (const Pair& p : c4)
        t.byLead[2][p.trail - 0x80] = static_cast<unsigned char>(p.letter);
    for (const Pair& p : c5)
        t.byLead[3][p.trail - 0x80] = static_cast<unsigned char>(p.letter);
    return t;
}

constexpr LatinTables kLatin = MakeLatinTables();

unsigned char LatinByte(char leadDigit, unsigned trail) {
    if (leadDigit < '2' || leadDigit > '5' || trail < 0x80 || trail > 0xBF) return 0;
    return kLatin.byLead[leadDigit - '2'][trail - 0x80];
}

unsigned HexByte(char hi, char lo) {
    return static_cast<unsigned>(HexDigitValue(hi) * 16 + HexDigitValue(lo));
}

bool Contains(std::string_view s, std::string_view part) { return s.find(part) != std::string_view::npos; }

// The result-page paths of the search engine whose Russian and Ukrainian sites escape phrases in
// windows-1251.
constexpr std::string_view kYandexRussianPath = "yandex.ru/yandsearch";
constexpr std::string_view kYandexUkrainianPath = "yandex.ua/yandsearch";

bool IsUpperHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

} // namespace

void InitLatinDecodeTables() {}

void DecodeTwoByteEscapes(std::string& text, std::size_t firstMarker, bool upperMarker) {
    const char markerLetter = upperMarker ? 'C' : 'c';
    const std::size_t n = text.size();
    if (firstMarker >= n) return;
    std::size_t w = firstMarker;
    std::size_t r = firstMarker;
    while (r < n) {
        if (text[r] == '%' && r + 1 < n && text[r + 1] == markerLetter) {
            if (r + 5 < n && text[r + 3] == '%' && IsHexDigit(text[r + 4]) && IsHexDigit(text[r + 5])) {
                const unsigned char b = LatinByte(text[r + 2], HexByte(text[r + 4], text[r + 5]));
                if (b != 0) {
                    text[w++] = static_cast<char>(b);
                    r += 6;
                    continue;
                }
            }
            text[w++] = text[r++];
            text[w++] = text[r++];
            continue;
        }
        text[w++] = text[r++];
    }
    text.resize(w);
}

std::string& UnescapeUrl(std::string& text) {
    std::size_t first = text.find('%');
    if (first == std::string::npos) return text;
    if (const std::size_t m = text.find("%C", first); m != std::string::npos)
        DecodeTwoByteEscapes(text, m, true);
    if (const std::size_t m = text.find("%c", first); m != std::string::npos)
        DecodeTwoByteEscapes(text, m, false);
    first = text.find('%', first);
    if (first == std::string::npos) return text;

    const std::size_t n = text.size();
    std::size_t w = first;
    std::size_t r = first;
    while (r < n) {
        const char c = text[r];
        if (c != '%') {
            text[w++] = c;
            ++r;
            continue;
        }
        if (r + 2 >= n) { // fewer than two characters after the '%': the rest stays
            while (r < n)
                text[w++] = text[r++];
            break;
        }
        if (IsHexDigit(text[r + 1]) && IsHexDigit(text[r + 2])) {
            const unsigned b = HexByte(text[r + 1], text[r + 2]);
            if (b == 0x82 && r + 5 < n && text[r + 3] == '%' && (text[r + 4] == 'A' || text[r + 4] == 'a') &&
                (text[r + 5] == 'C' || text[r + 5] == 'c')) {
                // The tail of the UTF-8 euro sign: with its lead byte 0xE2 it becomes the euro
                // sign of the Windows-1252 code page that 8-bit texts use.
                if (w > 0 && static_cast<unsigned char>(text[w - 1]) == 0xE2) --w;
                text[w++] = static_cast<char>(0x80);
                r += 6;
                continue;
            }
            // A NUL would end the text for every C-string reader downstream: "%00" stays as it is.
            if (b == 0) {
                text[w++] = c;
                ++r;
                continue;
            }
            // The byte takes the place of the escape's last digit and is examined again, so a
            // decoded '%' may start a further escape (%2541 gives A).
            r += 2;
            text[r] = static_cast<char>(b);
            continue;
        }
        text[w++] = c;
        ++r;
    }
    text.resize(w);
    return text;
}

bool SplitEscapedText(std::string& phrase, std::vector<EscapedSegment>& segments) {
    return SplitEscapedText(phrase, segments, CurrentSite().unicodeCharset);
}

bool SplitEscapedText(std::string& phrase, std::vector<EscapedSegment>& segments, bool unicodeProject) {
    if (phrase.empty() || phrase == "-") {
        segments.push_back({kPlainSegment, "-"});
        return false;
    }
    if (phrase.find('%') == std::string::npos) {
        segments.push_back({kPlainSegment, phrase});
        return false;
    }
    const bool yandsearch = Contains(phrase, "yandsearch");
    std::size_t pathEnd = std::string::npos;
    if (yandsearch) {
        if (const std::size_t f = phrase.find(kYandexRussianPath); f != std::string::npos)
            pathEnd = f + kYandexRussianPath.size();
        else if (const std::size_t g = phrase.find(kYandexUkrainianPath); g != std::string::npos)
            pathEnd = g + kYandexUkrainianPath.size();
    }

    // Double escaping: %25XY becomes %XY (lower-cased digits on the engine's result pages).
    if (phrase.find("%25") != std::string::npos) {
        const bool lower = pathEnd != std::string::npos;
        std::size_t w = 0;
        std::size_t r = 0;
        const std::size_t n = phrase.size();
        while (r < n) {
            if (phrase[r] == '%' && r + 4 < n && phrase[r + 1] == '2' && phrase[r + 2] == '5' &&
                IsUpperHexDigit(phrase[r + 3]) && IsUpperHexDigit(phrase[r + 4])) {
                phrase[w++] = '%';
                phrase[w++] = lower ? AsciiLower(phrase[r + 3]) : phrase[r + 3];
                phrase[w++] = lower ? AsciiLower(phrase[r + 4]) : phrase[r + 4];
                r += 5;
                continue;
            }
            phrase[w++] = phrase[r++];
        }
        phrase.resize(w);
        if (pathEnd != std::string::npos) { // the path holds no '%' but may have moved left
            if (const std::size_t f = phrase.find(kYandexRussianPath); f != std::string::npos)
                pathEnd = f + kYandexRussianPath.size();
            else if (const std::size_t g = phrase.find(kYandexUkrainianPath); g != std::string::npos)
                pathEnd = g + kYandexUkrainianPath.size();
            else
                pathEnd = std::string::npos;
        }
    }

    // Legacy windows-1251 escapes of the engine's result pages become UTF-8 escapes.
    if (unicodeProject && pathEnd != std::string::npos) {
        std::string out = phrase.substr(0, pathEnd);
        const std::size_t n = phrase.size();
        for (std::size_t i = pathEnd; i < n; ++i) {
            if (phrase[i] == '%' && i + 2 < n && (phrase[i + 1] == 'e' || phrase[i + 1] == 'f')) {
                out += phrase[i + 1] == 'e' ? "%D0%B" : "%D1%8";
                out.push_back(AsciiUpper(phrase[i + 2]));
                i += 2;
                continue;
            }
            out.push_back(phrase[i]);
        }
        phrase = std::move(out);
    }

    const std::string_view a = phrase;
    const std::size_t n = a.size();
    EscapedSegment current;
    auto flush = [&] {
        if (!current.text.empty()) segments.push_back(std::move(current));
        current = EscapedSegment{};
    };
    std::size_t i = 0;
    while (i < n) {
        std::size_t escapedLength = 0;
        if (a[i] == '%' && i + 1 < n) {
            const std::size_t after = n - i - 1; // characters after the '%'
            const char c = AsciiUpper(a[i + 1]);
            if (c == 'D' && after >= 5) {
                const char d = a[i + 2];
                const bool lead = d == '6' || d == '7' || d == '8' || d == '9' || d == '0' || d == '1' ||
                                  d == 'a' || d == 'A' || d == 'b' || d == 'B';
                if (lead && a[i + 3] == '%') escapedLength = 6;
            } else if (c == 'C' && after >= 5) {
                const char d = a[i + 2];
                if (a[i + 3] == '%' && (d == '4' || d == '5' || (d == '6' && a[i + 4] == 'a')))
                    escapedLength = 6;
            } else if (c == 'E' && after >= 8 && a[i + 3] == '%' && a[i + 6] == '%' && IsHexDigit(a[i + 2]) &&
                       IsHighHexDigit(a[i + 4])) {
                escapedLength = 9;
            }
            if (escapedLength == 0) {
                if (a.substr(i + 1, 17) == "EF%B7%B2%E2%80%8E")
                    escapedLength = 18;
                else if (a.substr(i + 1, 8) == "EF%B7%B2")
                    escapedLength = 9;
            }
        }
        if (escapedLength > 0) {
            if (current.kind == kPlainSegment && !current.text.empty()) flush();
            current.kind = kEscapedSegment;
            current.text.append(a.substr(i, escapedLength));
            i += escapedLength;
        } else {
            if (current.kind == kEscapedSegment && !current.text.empty()) flush();
            current.kind = kPlainSegment;
            current.text.push_back(a[i]);
            ++i;
        }
    }
    flush();
    return true;
}

} // namespace quarn
