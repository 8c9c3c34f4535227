#include "util/ArabicDecoding.h"

#include <array>
#include <cstdint>

#include "util/PercentDecoding.h"

namespace quarn {
namespace {

struct ArabicEntry {
    char16_t nominal = 0; // 0: no entry
    char16_t initial = 0;
    char16_t medial = 0;
    char16_t final = 0;
    unsigned char cp1256 = 0;
};

struct ArabicTables {
    std::array<ArabicEntry, 64> d8{}; // trail byte 0x80..0xBF
    std::array<ArabicEntry, 64> d9{};
    std::array<char16_t, 64> c4{};
    std::array<char16_t, 64> c5{};
};

// Forms: 'n' all forms nominal; 'f' only the final form differs; '4' all three forms differ.
struct LetterDef {
    unsigned lead;
    unsigned trail;
    unsigned char cp1256;
    char forms;
    char16_t isolatedForm; // first code of the letter in Arabic Presentation Forms-B ('f' and '4')
};

constexpr LetterDef kLetters[] = {
    {0xD8, 0x9F, 0xBF, 'n', 0},      {0xD8, 0xA1, 0xC1, 'n', 0},      {0xD8, 0xA2, 0xC2, 'f', 0xFE81},
    {0xD8, 0xA3, 0xC3, 'n', 0},      {0xD8, 0xA4, 0xC4, 'n', 0},      {0xD8, 0xA5, 0xC5, 'n', 0},
    {0xD8, 0xA6, 0xC6, 'n', 0},      {0xD8, 0xA7, 0xC7, 'f', 0xFE8D}, {0xD8, 0xA8, 0xC8, '4', 0xFE8F},
    {0xD8, 0xA9, 0xC9, 'f', 0xFE93}, {0xD8, 0xAA, 0xCA, '4', 0xFE95}, {0xD8, 0xAB, 0xCB, '4', 0xFE99},
    {0xD8, 0xAC, 0xCC, '4', 0xFE9D}, {0xD8, 0xAD, 0xCD, '4', 0xFEA1}, {0xD8, 0xAE, 0xCE, '4', 0xFEA5},
    {0xD8, 0xAF, 0xCF, 'f', 0xFEA9}, {0xD8, 0xB0, 0xD0, 'f', 0xFEAB}, {0xD8, 0xB1, 0xD1, 'f', 0xFEAD},
    {0xD8, 0xB2, 0xD2, 'f', 0xFEAF}, {0xD8, 0xB3, 0xD3, '4', 0xFEB1}, {0xD8, 0xB4, 0xD4, '4', 0xFEB5},
    {0xD8, 0xB5, 0xD5, '4', 0xFEB9}, {0xD8, 0xB6, 0xD6, '4', 0xFEBD}, {0xD8, 0xB7, 0xD8, '4', 0xFEC1},
    {0xD8, 0xB8, 0xD9, '4', 0xFEC5}, {0xD8, 0xB9, 0xDA, '4', 0xFEC9}, {0xD8, 0xBA, 0xDB, '4', 0xFECD},
    {0xD9, 0x80, 0xDC, 'n', 0},      {0xD9, 0x81, 0xDD, '4', 0xFED1}, {0xD9, 0x82, 0xDE, '4', 0xFED5},
    {0xD9, 0x83, 0xDF, '4', 0xFED9}, {0xD9, 0x84, 0xE1, '4', 0xFEDD}, {0xD9, 0x85, 0xE3, '4', 0xFEE1},
    {0xD9, 0x86, 0xE4, '4', 0xFEE5}, {0xD9, 0x87, 0xE5, '4', 0xFEE9}, {0xD9, 0x88, 0xE6, 'f', 0xFEED},
    {0xD9, 0x89, 0xEC, 'f', 0xFEEF}, {0xD9, 0x8A, 0xED, '4', 0xFEF1}, {0xD9, 0x8B, 0xF0, 'n', 0},
    {0xD9, 0x8F, 0xF5, 'n', 0},      {0xD9, 0x90, 0xF6, 'n', 0},      {0xD9, 0x91, 0xF8, 'n', 0},
    {0xD9, 0x92, 0xFA, 'n', 0},
};

constexpr unsigned kCentralC4[] = {0x82, 0x83, 0x84, 0x86, 0x8C, 0x8D, 0x8E, 0x98,
                                   0x9A, 0x9B, 0x9E, 0x9F, 0xB0, 0xB9, 0xBD, 0xBE};
constexpr unsigned kCentralC5[] = {0x81, 0x82, 0x83, 0x87, 0x90, 0x91, 0x98, 0x9A, 0x9B,
                                   0x9E, 0x9F, 0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xAE,
                                   0xB0, 0xB1, 0xB9, 0xBA, 0xBB, 0xBD, 0xBE};

constexpr char16_t TwoByteCode(unsigned lead, unsigned trail) {
    return static_cast<char16_t>(((lead & 0x1F) << 6) | (trail & 0x3F));
}

constexpr ArabicTables MakeTables() {
    ArabicTables t{};
    for (const LetterDef& d : kLetters) {
        ArabicEntry e;
        e.nominal = TwoByteCode(d.lead, d.trail);
        e.initial = e.medial = e.final = e.nominal;
        if (d.forms == 'f') {
            e.final = static_cast<char16_t>(d.isolatedForm + 1);
        } else if (d.forms == '4') {
            e.final = static_cast<char16_t>(d.isolatedForm + 1);
            e.initial = static_cast<char16_t>(d.isolatedForm + 2);
            e.medial = static_cast<char16_t>(d.isolatedForm + 3);
        }
        e.cp1256 = d.cp1256;
        (d.lead == 0xD8 ? t.d8 : t.d9)[d.trail - 0x80] = e;
    }
    for (unsigned trail : kCentralC4)
        t.c4[trail - 0x80] = TwoByteCode(0xC4, trail);
    for (unsigned trail : kCentralC5)
        t.c5[trail - 0x80] = TwoByteCode(0xC5, trail);
    return t;
}

constexpr ArabicTables kTables = MakeTables();

// The plain letters of the Central European code units, U+0100..U+017F (0: none).
struct Transliteration {
    std::array<char, 128> ascii{};
};
constexpr Transliteration MakeTransliteration() {
    Transliteration t{};
    constexpr char c4Letters[] = "AaACCcDEEeGgILLl";
    constexpr char c5Letters[] = "LlNNOoRSsSsSsTtTtUUuZzZZz";
    for (std::size_t i = 0; i < std::size(kCentralC4); ++i)
        t.ascii[TwoByteCode(0xC4, kCentralC4[i]) - 0x100] = c4Letters[i];
    for (std::size_t i = 0; i < std::size(kCentralC5); ++i)
        t.ascii[TwoByteCode(0xC5, kCentralC5[i]) - 0x100] = c5Letters[i];
    return t;
}
constexpr Transliteration kTransliteration = MakeTransliteration();

constexpr char16_t kLigature = 0xFDF2;

// Joining states.
constexpr int kStartsWord = 0;
constexpr int kAfterLetter = 1;
constexpr int kEndsWord = 2;
constexpr int kNoLetterBefore = 3;

bool IsTwoByteLeadDigit(char d) {
    return d == '0' || d == '1' || d == '6' || d == '7' || d == '8' || d == '9' || d == 'a' || d == 'A' ||
           d == 'b' || d == 'B';
}

unsigned HexByte(char hi, char lo) {
    return static_cast<unsigned>(HexDigitValue(hi) * 16 + HexDigitValue(lo));
}

} // namespace

void InitArabicCodePageTables() {}

bool DecodePercentUtf8(std::string_view text, char16_t* units, unsigned char* bytes, std::size_t& count) {
    const std::size_t len = text.size();
    std::size_t n = 0;
    std::size_t p = 0;
    int state = kNoLetterBefore;
    bool arabic = false;
    auto put = [&](char16_t unit, unsigned char byte) {
        units[n] = unit;
        bytes[n] = byte;
        ++n;
    };
    while (p < len) {
        const char c = text[p];
        if (c != '%' || p + 1 >= len) {
            put(static_cast<unsigned char>(c), static_cast<unsigned char>(c));
            state = kNoLetterBefore;
            ++p;
            continue;
        }
        const std::size_t after = len - p - 1; // characters after the '%'
        if (text.substr(p + 1, 17) == "ef%b7%b2%e2%80%8e") {
            put(kLigature, 255);
            state = kAfterLetter;
            p += 18;
            continue;
        }
        if (text.substr(p + 1, 8) == "ef%b7%b2") {
            put(kLigature, 255);
            state = kAfterLetter;
            p += 9;
            continue;
        }
        // Does another Arabic letter follow this two-byte character?
        if (after >= 11 && text[p + 6] == '%' && (text[p + 7] == 'd' || text[p + 7] == 'D') &&
            (text[p + 8] == '8' || text[p + 8] == '9')) {
            if (state == kNoLetterBefore) state = kStartsWord;
        } else if (state == kAfterLetter) {
            state = kEndsWord;
        }
        const char lead = text[p + 1];
        if ((lead == 'E' || lead == 'e') && after >= 8 && text[p + 3] == '%' && text[p + 6] == '%' &&
            IsHexDigit(text[p + 2]) && IsHighHexDigit(text[p + 4]) && IsHexDigit(text[p + 5]) &&
            IsHighHexDigit(text[p + 7]) && IsHexDigit(text[p + 8])) {
            const unsigned second = HexByte(text[p + 4], text[p + 5]);
            const unsigned third = HexByte(text[p + 7], text[p + 8]);
            put(static_cast<char16_t>(HexDigitValue(text[p + 2]) * 4096 + (second - 0x80) * 64 +
                                      (third - 0x80)),
                0);
            state = kNoLetterBefore;
            p += 9;
            continue;
        }
        if ((lead == 'd' || lead == 'D') && after >= 5 && IsTwoByteLeadDigit(text[p + 2]) &&
            text[p + 3] == '%' && IsHexDigit(text[p + 4]) && IsHexDigit(text[p + 5])) {
            const unsigned t = HexByte(text[p + 4], text[p + 5]);
            const char d = static_cast<char>(text[p + 2] | 0x20); // digits unchanged, A/B to a/b
            bool done = true;
            if (d == '8' || d == '9') {
                const auto& table = d == '8' ? kTables.d8 : kTables.d9;
                const ArabicEntry* e =
                    (t >= 0x80 && t <= 0xBF && table[t - 0x80].nominal != 0) ? &table[t - 0x80] : nullptr;
                if (e) {
                    const char16_t form = state == kNoLetterBefore ? e->nominal
                                          : state == kStartsWord   ? e->initial
                                          : state == kAfterLetter  ? e->medial
                                                                   : e->final;
                    put(form, e->cp1256);
                    state = kAfterLetter;
                    arabic = true;
                } else {
                    done = false;
                }
            } else if (d == 'a' || d == 'b') {
                put(static_cast<char16_t>((d == 'a' ? 0x600 : 0x640) + t), 0);
                state = kAfterLetter;
                arabic = true;
            } else if (d == '0') {
                if (t >= 0x80 && t <= 0xE0) {
                    put(static_cast<char16_t>(0x380 + t), 0);
                    state = kNoLetterBefore;
                } else {
                    done = false;
                }
            } else {
                const unsigned base = d == '1' ? 0x3C0 : d == '6' ? 0x500 : 0x540;
                put(static_cast<char16_t>(base + t), 0);
                state = kNoLetterBefore;
            }
            if (done) {
                p += 6;
                continue;
            }
        } else if (lead == 'c' && after >= 5 && (text[p + 2] == '4' || text[p + 2] == '5') &&
                   text[p + 3] == '%' && IsHexDigit(text[p + 4]) && IsHexDigit(text[p + 5])) {
            const unsigned t = HexByte(text[p + 4], text[p + 5]);
            const auto& table = text[p + 2] == '4' ? kTables.c4 : kTables.c5;
            if (t >= 0x80 && t <= 0xBF && table[t - 0x80] != 0) {
                put(table[t - 0x80], 0);
                state = kNoLetterBefore;
                p += 6;
                continue;
            }
        }
        put('%', '%');
        state = kNoLetterBefore;
        ++p;
    }
    units[n] = 0;
    bytes[n] = 0;
    count = n;
    return arabic;
}

DecodedText DecodePercentUtf8(std::string_view text) {
    DecodedText out;
    out.units.resize(text.size() + 1);
    out.bytes.resize(text.size() + 1);
    std::size_t count = 0;
    out.hasArabic =
        DecodePercentUtf8(text, out.units.data(), reinterpret_cast<unsigned char*>(out.bytes.data()), count);
    out.units.resize(count);
    out.bytes.resize(count);
    return out;
}

char TransliterateToAscii(char16_t unit) {
    if (unit < 0x100 || unit >= 0x180) return 0;
    return kTransliteration.ascii[unit - 0x100];
}

unsigned char ArabicCodePageByte(char16_t unit) {
    struct Reverse {
        std::array<unsigned char, 0x100> letters{}; // U+0600..U+06FF
        std::array<unsigned char, 0x90> forms{};    // U+FE70..U+FEFF
    };
    static const Reverse reverse = [] {
        Reverse r;
        for (const auto* table : {&kTables.d8, &kTables.d9}) {
            for (const ArabicEntry& e : *table) {
                if (e.nominal == 0) continue;
                for (char16_t u : {e.nominal, e.initial, e.medial, e.final}) {
                    if (u >= 0x600 && u < 0x700)
                        r.letters[u - 0x600] = e.cp1256;
                    else if (u >= 0xFE70)
                        r.forms[u - 0xFE70] = e.cp1256;
                }
            }
        }
        return r;
    }();
    if (unit >= 0x600 && unit < 0x700) return reverse.letters[unit - 0x600];
    if (unit >= 0xFE70 && unit < 0xFF00) return reverse.forms[unit - 0xFE70];
    return 0;
}

} // namespace quarn
