#include "app/ReportCaption.h"

#include <system_error>

#include "app/CDaoViewDoc.h"
#include "util/Calendar.h"

namespace quarn {

namespace {

constexpr std::string_view kPlaceholder = "DATE_LOG";
constexpr const char kNull[] = "NULL";

enum : int { kHourColumn = 82, kCountryColumn = 85, kDayColumn = 89 };

bool HasKeywordUsersFile(const CDaoViewDoc& doc) {
    std::error_code ec;
    return std::filesystem::is_regular_file(doc.ResultOrProjectFolder() / "keywords_usrs", ec);
}

} // namespace

std::string ReplaceDatePlaceholders(std::string_view text, std::string_view first, std::string_view last) {
    std::string out;
    out.reserve(text.size() + first.size() + last.size());
    std::size_t from = 0; // the start of the text not copied yet
    std::size_t scan = 0;
    while (true) {
        const std::size_t at = text.find(kPlaceholder, scan);
        if (at == std::string_view::npos) break;
        const std::size_t digit = at + kPlaceholder.size();
        if (digit >= text.size() || (text[digit] != '1' && text[digit] != '2')) {
            scan = at + 1; // no digit: the text stays as it is
            continue;
        }
        out.append(text.substr(from, at - from));
        out.append(text[digit] == '1' ? first : last);
        from = scan = digit + 1;
    }
    out.append(text.substr(from));
    return out;
}

bool PeriodTexts(const ReadResult<DateSpan>& span, std::string& first, std::string& last) {
    first = last = "-";
    if (span) {
        first = FormatRangeDate(span->first);
        last = FormatRangeDate(span->last);
    }
    return span || span.error() == ReadError::Absent;
}

bool CaptionNeedsPeriod(const GlobalReportsDefinition& d) {
    return d.extra_title_screen != kNull && d.extra_title_screen.find(kPlaceholder) != std::string::npos;
}

std::string BuildReportCaption(const GlobalReportsDefinition& d, std::string_view first,
                               std::string_view last) {
    std::string title = "  ";
    if (d.title_short_screen != kNull) title += d.title_short_screen;
    title += ' ';
    if (d.extra_title_screen != kNull)
        title += CaptionNeedsPeriod(d) ? ReplaceDatePlaceholders(d.extra_title_screen, first, last)
                                       : d.extra_title_screen;
    const std::string& note = d.excludeSpider ? d.excl_spid_screen : d.incl_spid_screen;
    if (note != kNull) title += ' ' + note;
    return title;
}

bool SetSelectionFlags(CDaoViewDoc& doc, const GlobalReportsDefinition& d) {
    if (d.columns.empty()) {
        if (d.ID == 42) doc.SetSelectedNodeFlag2(false);
        return false;
    }
    // The flags are set directly: the selection shows the report right after, so the country
    // flag's own refresh of the list would only show it twice.
    ViewFlags& f = doc.viewFlags;
    const int key = d.columns.front().fieldCode;
    f.chart = key == kHourColumn || key == kDayColumn;
    f.country = key == kCountryColumn;
    f.clickFraud = !f.chart && !f.country &&
                   (d.ID == 39 || (d.ID == 21 && !doc.run.goals.markedReferrers.empty()) ||
                    (d.ID == 19 && HasKeywordUsersFile(doc)));
    return true;
}

} // namespace quarn
