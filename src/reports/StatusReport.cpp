#include "reports/StatusReport.h"

#include <cstdio>
#include <map>

#include "platform/Bytes.h"
#include "store/ReportFieldCode.h"

namespace quarn {

namespace {

constexpr std::size_t kUrlChars = 254;

struct StatusText {
    int code;
    const char* text;
};
constexpr StatusText kStatusTexts[] = {
    {206, "Partial Content (the file was just partially downloaded)"},
    {301, "Moved Permanently"},
    {302, "Found"},
    {303, "See Other"},
    {304, "Not Modified"},
    {305, "Use Proxy"},
    {307, "Temporary Redirect"},
    {400, "Bad Request (malformed syntax)"},
    {401, "Unauthorized (authentication required)"},
    {403, "Forbidden"},
    {405, "Method Not Allowed"},
    {406, "Not Acceptable"},
    {407, "Proxy Authentication Required"},
    {408, "Request Timeout"},
    {409, "Conflict (following a put request)"},
    {410, "Gone"},
    {411, "Length Required"},
    {412, "Precondition Failed"},
    {413, "Request Entity Too Large"},
    {414, "Request-URI Too Long"},
    {415, "Unsupported Media Type"},
    {416, "Requested Range Not Satisfiable"},
    {417, "Expectation Failed"},
    {500, "Internal Server Error"},
    {501, "Not Implemented"},
    {502, "Bad Gateway"},
    {503, "Service Unavailable"},
    {504, "Gateway Timeout"},
    {505, "HTTP Version Not Supported"},
};

} // namespace

std::string_view HttpStatusText(int code) {
    for (const StatusText& s : kStatusTexts)
        if (s.code == code) return s.text;
    return {};
}

ReportOutput BuildStatusReport(const ResultTable& table, const GlobalReportsDefinition& d,
                               const ReportRunInputs& in, const ItemTextLookup& itemText) {
    ReportOutput out;
    out.writeTotals = true;
    std::map<std::int32_t, std::map<std::int16_t, std::int32_t>> counts;
    for (const ReportSession& s : in.sessions) {
        if (s.filteredOut || ExcludedByDefinition(s, d)) continue;
        for (const SessionHitRecord& h : s.hits)
            if (h.status != 200 && h.status != 404) ++counts[h.pageId][h.status];
    }
    std::int32_t number = 0;
    for (const auto& [item, statuses] : counts) {
        const std::optional<std::string_view> url = itemText ? itemText(item) : std::nullopt;
        if (!url) {
            out.rows.clear();
            out.writeTotals = false;
            out.failure =
                "The HTTP status report cannot be written: a requested item of the scan has no text (id " +
                std::to_string(item) + "). The other reports go on.";
            return out;
        }
        for (const auto& [status, hits] : statuses) {
            std::vector<unsigned char> row = table.NewRow(++number);
            char code[16];
            std::snprintf(code, sizeof code, "%3.3d", static_cast<int>(status));
            const std::string_view code3 = std::string_view(code).substr(0, 3);
            for (const ResultTable::Column& c : table.columns) {
                unsigned char* cell = row.data() + c.offset;
                switch (c.code) {
                case fieldcode::kPagesAndErrors:
                    PutTextCell(cell, c.width, std::string(url->substr(0, kUrlChars)) + std::string(code3));
                    break;
                case fieldcode::kErrorCode:
                    PutTextCell(cell, c.width, code3);
                    break;
                case fieldcode::kHits:
                    le::PutI32(cell, hits);
                    break;
                case fieldcode::kExplanation: {
                    const std::string_view text = HttpStatusText(status);
                    PutTextCell(cell, c.width, text.empty() ? std::string_view(" ") : text);
                    break;
                }
                default:
                    break;
                }
            }
            out.rows.push_back(std::move(row));
        }
    }
    return out;
}

} // namespace quarn
