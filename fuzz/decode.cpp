// Arbitrary bytes through the percent and Arabic decoders, the URL and query splitters, the
// file-type search, the address parsers and the row date parser. Buffers are sized exactly as the
// contracts say, so that any read or write past them is caught by AddressSanitizer.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "util/ArabicDecoding.h"
#include "util/Calendar.h"
#include "util/ClientAddress.h"
#include "util/FileTypeClassifier.h"
#include "util/PercentDecoding.h"
#include "util/UrlFunctions.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

const quarn::FileTypeClassifier& Classifier() {
    static const quarn::FileTypeClassifier c = [] {
        quarn::FileTypeClassifier f;
        for (const char* e : {"html", "htm", "asp", "php"})
            f.AddFileType(e, "PAGE");
        for (const char* e : {"gif", "css", "js", "png"})
            f.AddFileType(e, "RESOURCE");
        for (const char* e : {"zip", "pdf", "exe"})
            f.AddFileType(e, "FILE");
        return f;
    }();
    return c;
}

const quarn::QueryExtensionList& Lists() {
    static const quarn::QueryExtensionList l = {
        {"*", {"sid", "id"}}, {"/a.asp", {"cat", ""}}, {".php", {"x"}}};
    return l;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const bool inputHasNul = input.find('\0') != std::string_view::npos;

    {
        std::string text(input);
        quarn::UnescapeUrl(text);
        Check(text.size() <= input.size());
        if (!inputHasNul) Check(text.find('\0') == std::string::npos);
    }
    for (bool upper : {true, false}) {
        std::string text(input);
        quarn::DecodeTwoByteEscapes(text, size > 0 ? data[0] % (size + 1) : 0, upper);
        Check(text.size() <= input.size());
    }
    for (bool unicode : {false, true}) {
        std::string phrase(input);
        std::vector<quarn::EscapedSegment> segments;
        const bool split = quarn::SplitEscapedText(phrase, segments, unicode);
        Check(!segments.empty());
        if (split) {
            std::string joined;
            for (const auto& s : segments) {
                Check(!s.text.empty());
                joined += s.text;
            }
            Check(joined == phrase);
        }
    }
    {
        // Exactly the room the contract asks for: the input's length plus one.
        auto units = std::make_unique<char16_t[]>(size + 1);
        auto bytes = std::make_unique<unsigned char[]>(size + 1);
        std::size_t count = 0;
        quarn::DecodePercentUtf8(input, units.get(), bytes.get(), count);
        Check(count <= size);
        Check(units[count] == 0 && bytes[count] == 0);
    }
    for (int policy = 0; policy <= 3; ++policy) {
        std::string url(input);
        std::string query;
        quarn::SplitPageAndQuery(url, false, query, &Lists(), policy, policy == 1);
    }
    {
        std::string url(input);
        quarn::NormalizeDefaultPage(url, true, "");
        url.assign(input);
        quarn::NormalizeDefaultPage(url, false, "/home.php");
        const std::size_t half = size / 2;
        const std::string_view a = input.substr(0, half), b = input.substr(half);
        Check(quarn::isEquivalentURL(a, b, true, "/home.php") ==
              quarn::isEquivalentURL(b, a, true, "/home.php"));
        quarn::IsExternalReferrer(input, true, "example.com");
        quarn::IsExternalReferrer(input, false, "");
        // Lower-casing reads eight bytes a step: it must change exactly the capitals a byte walk
        // changes, up to the first '?' (MakeLowerBeforeQuery) or to the end (MakeLower).
        const std::size_t queryAt = std::min(input.find('?'), input.size());
        std::string expected(input);
        for (std::size_t i = 0; i < expected.size(); ++i)
            if (expected[i] >= 'A' && expected[i] <= 'Z') expected[i] = static_cast<char>(expected[i] + 32);
        std::string lower(input);
        quarn::MakeLowerBeforeQuery(lower);
        Check(lower == expected.substr(0, queryAt) + std::string(input.substr(queryAt)));
        lower.assign(input);
        quarn::MakeLower(lower);
        Check(lower == expected);
        std::string caption(input);
        quarn::InsertEscapedLineBreak(caption);
        quarn::RemoveEscapedLineBreak(caption);
        std::string spaces(input);
        quarn::CollapseSpaces(spaces);
        std::string quotes(input.substr(0, 4096));
        quarn::EscapeSqlQuotes(quotes);
    }
    {
        bool r = false, p = false, f = false;
        quarn::TheFileTypeClassifier();
        Classifier().GetUrlExtension(input, r, p, f);
        r = p = f = false;
        Classifier().ClassifyUrl(input, r, p, f);
        std::vector<std::string> words;
        quarn::ExtractKeywords(input, words);
    }
    {
        bool ok = false;
        std::string ipv6;
        quarn::ParseIpAddress(input, ok, ipv6);
        std::uint16_t groups[8];
        quarn::ParseIpv6Address(input, groups);
        std::string out;
        quarn::ExtractIpv4FromIpv6(input, out);
        std::uint32_t number = 0;
        quarn::ParseClientAddress(input, number, out, 0);
        quarn::ParseClientAddress(input, number, out, 1);
        quarn::IsIpv6Text(input);
        quarn::ParseHexNumber(input);
        std::string hex(input.substr(0, 64));
        quarn::ComplementHexDigits(hex, 4);
    }
    {
        const std::int32_t t = quarn::ParseLogDateTime(input);
        std::tm date{};
        if (quarn::SecondsToDate(t, date)) Check(quarn::DateToSeconds(date) == t);
        if (size >= 24) {
            std::tm raw{};
            std::int32_t fields[6];
            std::memcpy(fields, data, sizeof fields);
            raw.tm_sec = fields[0];
            raw.tm_min = fields[1];
            raw.tm_hour = fields[2];
            raw.tm_mday = fields[3];
            raw.tm_mon = fields[4];
            raw.tm_year = fields[5];
            quarn::DateToSeconds(raw);
            std::int32_t seconds;
            std::memcpy(&seconds, data, sizeof seconds);
            quarn::SecondsToDate(seconds, date);
        }
    }
    return 0;
}
