#include "reports/PaidVisitorFiles.h"

#include <algorithm>
#include <charconv>
#include <iterator>

#include "reports/WorkFileEscaping.h"

namespace quarn {
namespace {

template <typename Int> bool ParseInt(std::string_view text, Int& value) {
    const char* end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, value);
    return !text.empty() && ec == std::errc() && p == end;
}

std::vector<std::string_view> Split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = text.find(separator, start);
        if (at == std::string_view::npos) {
            parts.push_back(text.substr(start));
            return parts;
        }
        parts.push_back(text.substr(start, at - start));
        start = at + 1;
    }
}

} // namespace

std::string ReduceToSearchWords(std::string_view referrer) {
    const std::size_t question = referrer.find('?');
    if (referrer.size() <= 1 || question == std::string_view::npos) return std::string(referrer);
    static constexpr std::string_view kParameters[] = {
        "?q=", "&q=", "&oq=", "&kw=", "?kw=", "searchfor=", "query=", "?p=", "&p=", "?keyword="};
    std::size_t start = std::string_view::npos;
    std::size_t length = 0;
    for (std::string_view parameter : kParameters) {
        start = referrer.find(parameter);
        if (start != std::string_view::npos) {
            length = parameter.size();
            break;
        }
    }
    std::string base(referrer.substr(0, question));
    if (start == std::string_view::npos) return base;
    const std::size_t valueStart = start + length;
    const std::size_t amp = referrer.find('&', start + 1);
    std::string_view value;
    if (amp != std::string_view::npos) {
        value = referrer.substr(valueStart, amp - valueStart);
    } else {
        value = referrer.substr(valueStart);
        if (value.empty()) return base;
    }
    return base + "?q=" + std::string(value);
}

std::string FormatPaidVisitorLine(const PaidVisitorRecord& r, bool search) {
    std::string line = std::to_string(r.sessionNumber);
    line += '\t';
    line += EscapeWorkFileText(r.clientAddress);
    line += '\t';
    line += EscapeWorkFileText(r.visitorCookie);
    line += '\t';
    line += std::to_string(r.spiderMark);
    line += '\t';
    line += std::to_string(r.ipv6Mark);
    line += '\t';
    line += std::to_string(r.browserNumber);
    line += "\t{";
    bool first = true;
    for (const PaidVisit& v : r.visits) {
        if (!first) line += ',';
        first = false;
        line += '{';
        line += std::to_string(v.time);
        line += '\t';
        line += std::to_string(v.pageId);
        line += '\t';
        line += EscapeWorkFileText(search ? ReduceToSearchWords(v.referrer) : v.referrer);
        line += '\t';
        line += search ? EscapeWorkFileText(v.clickId) : std::string("none");
        line += "\t}";
    }
    line += "}\n";
    return line;
}

bool AppendPaidVisitorFile(const std::filesystem::path& file, const std::vector<PaidVisitorRecord>& records,
                           bool search) {
    std::string content;
    for (const PaidVisitorRecord& r : records)
        content += FormatPaidVisitorLine(r, search);
    return content.empty() || AppendWorkFile(file, content);
}

bool AppendPaidVisitorLines(const std::filesystem::path& file, std::span<const std::string_view> pieces) {
    return pieces.empty() || AppendWorkFile(file, pieces);
}

bool WritePaidReferrerUsers(const std::filesystem::path& folder,
                            const std::vector<PaidVisitorRecord>& records) {
    return AppendPaidVisitorFile(folder / kPaidReferrerUsersFileName, records, false);
}

bool WritePaidSearchUsers(const std::filesystem::path& folder,
                          const std::vector<PaidVisitorRecord>& records) {
    return AppendPaidVisitorFile(folder / kPaidSearchUsersFileName, records, true);
}

std::string ReferrerDictionaryKey(std::string_view referrer) {
    if (referrer.size() <= 1) return std::string(referrer);
    return std::string(referrer.substr(0, referrer.find('?')));
}

bool WriteReferrerDictionaryFile(const std::filesystem::path& file, const ReferrerDictionary& map) {
    std::string content;
    for (const auto& [text, number] : map) {
        content += std::to_string(number);
        content += ',';
        content += EscapeWorkFileText(ReferrerDictionaryKey(text));
        content += '\n';
    }
    return RewriteWorkFile(file, content);
}

bool WritePaidReferrerDictionary(const std::filesystem::path& folder, const ReferrerDictionary& map) {
    return WriteReferrerDictionaryFile(folder / kReferersPpcFileName, map);
}

std::int32_t LoadReferersPpc(const std::filesystem::path& file, ReferrerDictionary& map,
                             std::map<std::int32_t, std::string>* names, std::size_t maxChars) {
    // Numbers of a sound file stay far below this; a larger or negative one is damage, and
    // continuing after it would run past the 32-bit range.
    constexpr std::int32_t kLargestStoredNumber = 1 << 30;
    std::int32_t next = 0;
    std::string content;
    if (!ReadWorkFile(file, content)) return next;
    ForEachWorkFileLine(content, [&](std::string_view line) {
        const std::size_t comma = line.find(',');
        std::int32_t number = 0;
        if (comma == std::string_view::npos || !ParseInt(line.substr(0, comma), number) || number < 0 ||
            number > kLargestStoredNumber)
            return;
        next = std::max(next, number + 1);
        std::string text = ReferrerDictionaryKey(UnescapeWorkFileText(line.substr(comma + 1)));
        if (text.size() > maxChars) text.resize(maxChars);
        if (names) names->emplace(number, text);
        map.emplace(std::move(text), number);
    });
    return next;
}

bool ParsePaidVisitorLine(std::string_view line, PaidVisitorLine& out) {
    out = PaidVisitorLine();
    const std::size_t open = line.find('{');
    if (open == std::string_view::npos || line.size() < open + 2 || line.back() != '}') return false;
    std::vector<std::string_view> head = Split(line.substr(0, open), '\t');
    // Six or seven fields, each closed by its tab.
    if ((head.size() != 7 && head.size() != 8) || !head.back().empty()) return false;
    std::string_view session = head[0];
    if (!session.empty() && session.front() == '*') {
        out.marked = true;
        session.remove_prefix(1);
    }
    if (!ParseInt(session, out.sessionNumber) || !ParseInt(head[3], out.spiderMark) ||
        !ParseInt(head[4], out.ipv6Mark) || !ParseInt(head[5], out.browserNumber))
        return false;
    if (head.size() == 8 && !ParseInt(head[6], out.stayTime)) return false;
    out.clientAddress = UnescapeWorkFileText(head[1]);
    out.visitorCookie = UnescapeWorkFileText(head[2]);

    std::string_view visits = line.substr(open + 1, line.size() - open - 2);
    if (visits.empty()) return true;
    for (std::string_view visit : Split(visits, ',')) {
        if (visit.size() < 2 || visit.front() != '{' || visit.back() != '}') return false;
        std::vector<std::string_view> fields = Split(visit.substr(1, visit.size() - 2), '\t');
        if (fields.size() != 5 || !fields[4].empty()) return false;
        PaidVisitorLine::Visit v;
        if (!ParseInt(fields[0], v.time) || !ParseInt(fields[1], v.pageId)) return false;
        v.text = UnescapeWorkFileText(fields[2]);
        v.second = UnescapeWorkFileText(fields[3]);
        out.visits.push_back(std::move(v));
    }
    return true;
}

std::vector<PaidVisitorLine> ReadPaidVisitorFile(const std::filesystem::path& file) {
    return ReadWorkFileLines<PaidVisitorLine>(
        file, [](std::string_view text, PaidVisitorLine& line) { return ParsePaidVisitorLine(text, line); });
}

} // namespace quarn
