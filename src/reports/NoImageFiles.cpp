#include "reports/NoImageFiles.h"

#include <charconv>
#include <cstdio>
#include <ctime>

#include "reports/WorkFileEscaping.h"
#include "util/Calendar.h"

namespace quarn {
namespace {

template <typename Int> bool ParseInt(std::string_view text, Int& value) {
    const char* end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, value);
    return !text.empty() && ec == std::errc() && p == end;
}

} // namespace

std::string NoImageTimeText(std::int32_t time) {
    std::tm date{};
    if (!SecondsToDate(time, date)) return "0000/00/00 00:00:00";
    char text[64];
    std::snprintf(text, sizeof text, "%4.4d/%2.2d/%2.2d %2.2d:%2.2d:%2.2d", date.tm_year + 1900,
                  date.tm_mon + 1, date.tm_mday, date.tm_hour, date.tm_min, date.tm_sec);
    return text;
}

void AppendNoImageLines(std::string& content, std::string_view page, const NoImageGroups& groups) {
    for (const auto& [resources, visits] : groups) {
        content += EscapeWorkFileText(page);
        content += ',';
        content += std::to_string(resources);
        if (!visits.empty()) content += ',';
        for (const NoImageVisit& v : visits) {
            content += '{';
            content += EscapeWorkFileText(v.clientAddress);
            content += ',';
            content += std::to_string(v.paidVisitCount);
            content += ',';
            content += EscapeWorkFileText(v.visitorCookie);
            content += ',';
            content += std::to_string(v.sessionNumber);
            content += ',';
            content += std::to_string(v.referrerNumber);
            content += ',';
            content += NoImageTimeText(v.time);
            content += '}';
        }
        content += '\n';
    }
}

bool AppendNoImageFile(const std::filesystem::path& file, const NoImageMap& map, bool createWhenEmpty) {
    if (map.empty() && !createWhenEmpty) return true;
    std::string content;
    for (const auto& [page, groups] : map)
        AppendNoImageLines(content, page, groups);
    return AppendWorkFile(file, content);
}

bool RecordAdwordsNoImages(const std::filesystem::path& folder, const NoImageMap& map) {
    return AppendNoImageFile(folder / kAdwordsNoImagesFileName, map, true);
}

bool RecordExtRefNoImages(const std::filesystem::path& folder, const NoImageMap& map) {
    return AppendNoImageFile(folder / kExtRefNoImagesFileName, map, false);
}

bool RecordKeywordsNoImages(const std::filesystem::path& folder, const NoImageMap& map) {
    return AppendNoImageFile(folder / kKeywordsNoImagesFileName, map, false);
}

bool ParseNoImageLine(std::string_view line, NoImageLine& out) {
    out = NoImageLine();
    const std::size_t c1 = line.find(',');
    if (c1 == std::string_view::npos) return false;
    out.landingPage = UnescapeWorkFileText(line.substr(0, c1));
    std::string_view rest = line.substr(c1 + 1);
    const std::size_t c2 = rest.find(',');
    if (!ParseInt(rest.substr(0, c2), out.resourceCount)) return false;
    if (c2 == std::string_view::npos) return true;
    rest = rest.substr(c2 + 1);
    while (!rest.empty()) {
        const std::size_t close = rest.find('}');
        if (rest.front() != '{' || close == std::string_view::npos) return false;
        std::string_view group = rest.substr(1, close - 1);
        rest = rest.substr(close + 1);
        std::string_view fields[6];
        for (int i = 0; i < 6; ++i) {
            const std::size_t comma = group.find(',');
            if ((comma == std::string_view::npos) != (i == 5)) return false;
            fields[i] = group.substr(0, comma);
            group = comma == std::string_view::npos ? std::string_view() : group.substr(comma + 1);
        }
        NoImageLine::Visit v;
        v.clientAddress = UnescapeWorkFileText(fields[0]);
        v.visitorCookie = UnescapeWorkFileText(fields[2]);
        v.timeText = std::string(fields[5]);
        if (!ParseInt(fields[1], v.paidVisitCount) || !ParseInt(fields[3], v.sessionNumber) ||
            !ParseInt(fields[4], v.referrerNumber))
            return false;
        out.visits.push_back(std::move(v));
    }
    return !out.visits.empty();
}

std::vector<NoImageLine> ReadNoImageFile(const std::filesystem::path& file) {
    return ReadWorkFileLines<NoImageLine>(
        file, [](std::string_view text, NoImageLine& line) { return ParseNoImageLine(text, line); });
}

} // namespace quarn
