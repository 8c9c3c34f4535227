#include "ppc/VisitRows.h"

#include <cstdio>
#include <cstdlib>

#include "output/HtmlText.h"
#include "platform/Ansi.h"
#include "ppc/ClickAbuseText.h"
#include "util/ArabicDecoding.h"

namespace quarn {

namespace {

std::string Cut(std::string text, std::size_t limit, const char* empty) {
    if (text.empty()) return empty;
    if (text.size() > limit) text.resize(limit);
    return text;
}

std::string CookieField(const std::string& cookie) {
    if (cookie.empty()) return "no cookie";
    if (cookie.size() == 1) return cookie + "   ";
    return Cut(cookie, 29, "");
}

std::string PageField(const std::string& page) {
    std::string out = Cut(page, 100, "-");
    if (out.size() < 6) out.resize(6, ' ');
    return out;
}

// A text line of a Unicode project: its percent-escaped UTF-8 decoded, its other bytes read as
// Windows-1252.
std::string DecodedLine(std::string_view line) {
    const DecodedText decoded = DecodePercentUtf8(line);
    std::u16string units;
    units.reserve(decoded.units.size());
    for (std::size_t i = 0; i < decoded.units.size(); ++i) {
        const char16_t unit = decoded.units[i];
        const auto byte = static_cast<unsigned char>(decoded.bytes[i]);
        units += unit < 0x100 && byte == unit ? static_cast<char16_t>(AnsiByteToCodePoint(byte)) : unit;
    }
    return Utf16ToUtf8(units);
}

} // namespace

bool IsClickBot(const std::vector<ClickAbuseRecord>& clicks) {
    int steady = 0;
    std::int64_t previous = 0;
    for (std::size_t i = 1; i < clicks.size(); ++i) {
        const std::int64_t interval =
            static_cast<std::int64_t>(clicks[i].clickTime) - clicks[i - 1].clickTime;
        if (i >= 2) {
            if (std::llabs(previous - interval) <= 2 && interval >= 60) {
                if (++steady >= 2) return true;
            } else {
                steady = 0;
            }
        }
        previous = interval;
    }
    return false;
}

bool WriteVisitRows(const std::vector<ClickAbuseRecord>& clicks, const VisitRowContext& context,
                    SectionTexts& out) {
    const bool bot = IsClickBot(clicks);
    bool nc = false;
    for (const ClickAbuseRecord& r : clicks) {
        const std::string time = RowTimeText(r.clickTime);
        std::string page = context.pageName ? context.pageName(r.pageId) : std::string();
        if (page.empty()) page = " ";
        const std::string referrer = r.phrase.empty() ? r.referrer : r.referrer + "?q=" + r.phrase;

        std::string markHtml, markText;
        const auto proxy =
            context.proxies ? context.proxies->find(r.address) : ProxyAddresses::const_iterator();
        if (context.shared && context.shared->Contains(r.address)) {
            markHtml = "AOL sharedIP", markText = "AOL shared IP";
        } else if (r.spider) {
            markHtml = markText = "spider";
        } else if (context.proxies && proxy != context.proxies->end()) {
            if (proxy->second == 0)
                markHtml = "transp. proxy", markText = "tranp. proxy";
            else
                markHtml = markText = "anon. proxy";
        } else if (bot) {
            markHtml = markText = " click bot ";
        } else if (!r.specificity.empty()) {
            markHtml = markText = r.specificity;
        } else {
            markHtml = markText = "   -----  ";
        }

        const std::string& first = context.cookieGrouped ? r.cookie : r.address;
        const std::string& second = context.cookieGrouped ? r.address : r.cookie;

        std::string html;
        html += r.quickClicks ? "<TR><TD align=left><FONT size=2>[NC?]</FONT></TD> "
                              : "<TR><TD align=left><FONT size=2>-</FONT></TD> ";
        auto cell = [&](const char* open, const std::string& value) {
            html += open;
            html += HtmlEscape(value);
            html += "</FONT></TD> ";
        };
        cell("<TD align=left><FONT size=2>", first);
        cell("<TD align=center width=\"120\"><FONT size=2>", time);
        cell("<TD align=right ><FONT size=2>", second);
        cell("<TD align=left ><FONT size=2>", r.country);
        cell("<TD align=right ><FONT size=2>", markHtml);
        cell("<TD align=left ><FONT size=2>", referrer);
        cell("<TD align=left ><FONT size=2>", page);
        html += "<TD align=right ><FONT size=2>" + HtmlEscape(r.clickId) + "</FONT></TD></TR>\n ";

        std::string csv;
        if (r.quickClicks) csv += "[NC?] ";
        csv += CsvField(first);
        for (const std::string& value :
             {time, "'" + second + "'", r.country, markHtml, referrer, page, r.clickId})
            csv += "," + CsvField(value);
        csv += "\n";

        std::string address = Cut(r.address, 31, "-");
        std::string cookie = CookieField(r.cookie);
        if (r.quickClicks) {
            address.insert(0, "[NC?] ");
            nc = true;
        }
        char timeField[32];
        std::snprintf(timeField, sizeof timeField, "%20.20s", time.c_str());
        const std::string click = r.clickId.empty() ? "       No gclid available" : r.clickId;
        const std::string text = (context.cookieGrouped ? cookie : address) + "\t" + timeField + "\t" +
                                 (context.cookieGrouped ? address : cookie) + "\t" + Cut(r.country, 25, "-") +
                                 "\t" + markText + "\t" +
                                 Cut(referrer, context.unicodeProject ? 240 : 67, "-") + "\t" +
                                 PageField(page) + "\t" + click + "\n";
        out.html += AnsiToUtf8(html);
        out.csv += AnsiToUtf8(csv);
        out.text += context.unicodeProject ? DecodedLine(text) : AnsiToUtf8(text);
    }
    return nc;
}

} // namespace quarn
