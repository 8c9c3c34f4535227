#include "output/HtmlPageWriter.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>

namespace quarn {

namespace {

constexpr const char* kPopupScript =
    "\n<script language=\"javascript\" type=\"text/javascript\">\n"
    "\n<!--\nfunction popUsrs(url) {\nnewwindow=window.open(url,'name','height=420,width=500');\n"
    "if (window.focus) {newwindow.focus()}\nreturn false;\n}\n\n// -->\n</script>\n";
constexpr const char* kFont = "<FONT size=2>";
constexpr int kNoOthersReport = 37;

bool IsBlank(const std::string& s) { return s.find_first_not_of(' ') == std::string::npos; }

// Replaces the first occurrence of what.
void ReplaceFirst(std::string& text, const std::string& what, const std::string& with) {
    const std::size_t at = text.find(what);
    if (at != std::string::npos) text.replace(at, what.size(), with);
}

// How a cell reaches the page: formatted (first column, detail rows) or as read (further cells).
std::string CellHtml(const HtmlCell& c, bool formatted, const HtmlTextMode& mode) {
    switch (c.kind) {
    case HtmlCell::Kind::Markup:
        return c.text;
    case HtmlCell::Kind::Alias:
        return HtmlAliasText(c.alias, formatted);
    case HtmlCell::Kind::Link:
        return "<a href=\"" + HtmlLinkTarget(c.target) + "\">" +
               (formatted ? FormatHtmlLinkText(c.text, mode) : HtmlEscape(c.text)) + "</a>";
    case HtmlCell::Kind::ChartLink: {
        const std::string to = HtmlLinkTarget(c.target);
        return "<a href=\"" + to + "\" onclick=\"return popUsrs('" + to + "')\">" + HtmlEscape(c.text) +
               "</a>";
    }
    case HtmlCell::Kind::Text:
        break;
    }
    return formatted ? FormatHtmlCell(c.text, mode) : HtmlEscape(c.text);
}

std::string TitleCell(const HtmlTable& t) {
    const GlobalReportsDefinition& d = *t.definition;
    const std::size_t columns = t.headers.size() + (d.useColNumber ? 1 : 0);
    std::string out =
        (t.grouped ? "<TH align=middle bgColor=#c0c0c0 colSpan=" + std::to_string(columns) + " >\n"
                   : "<TH align=middle bgColor=#c0c0c0 colSpan=" + std::to_string(columns) + ">\n");
    // The title is the user's own HTML; only the two counts are put in.
    std::string title = d.subtitle1_html;
    const long bound = static_cast<long>(t.rowBound);
    const long top = d.top_display < 0 ? bound : std::min<long>(d.top_display, bound);
    ReplaceFirst(title, "<NB_TOTAL_ELEMENTS>", std::to_string(bound));
    ReplaceFirst(title, "<NB_TOP_ELEMENTS>", std::to_string(top));
    out += title;
    if (!d.subtitle2_html.empty() && d.subtitle2_html != "NULL")
        out += "\n<br><i>" + d.subtitle2_html + "</i></TH></TR>";
    else
        out += "</TH></TR>\n";
    return out;
}

std::string HeaderRow(const HtmlTable& t) {
    std::string out;
    if (t.definition->useColNumber)
        out += "<TR><TH align=middle bgColor=#c0c0c0><FONT size=-1>#</FONT></TH>\n";
    if (t.grouped || !t.definition->useColNumber) out += "<TR>";
    for (std::size_t j = 0; j < t.headers.size(); ++j) {
        if (t.grouped) {
            const int width = j == 0 ? 30 : j == 1 ? 55 : j == 2 ? 15 : 30;
            out += "<TH align=middle bgColor=" + PageColumnColour(j) + "  height=\"30\" width=\"" +
                   std::to_string(width) + "%\"  ><FONT size=-1>";
        } else {
            out += "<TH align=middle bgColor=" + PageColumnColour(j) + " colSpan=1><FONT size=-1>";
        }
        out += HeaderLineBreakToHtml(t.headers[j]);
        out += "</FONT></TH>\n";
    }
    out += t.grouped ? "</TR>\n" : "</TR><TR><TH height=4></TH></TR>";
    return out;
}

void FlatRows(const HtmlTable& t, const HtmlTextMode& mode, std::string& out) {
    const GlobalReportsDefinition& d = *t.definition;
    // The Others row stands after the top rows even when the table holds exactly that many.
    const std::size_t bound = std::max(t.rowBound, t.hasOthers ? t.rows.size() : 0);
    for (std::size_t i = 0; i < bound && i < t.rows.size(); ++i) {
        const ReportRow& row = t.rows[i];
        out += "<TR>";
        if (d.useColNumber) {
            if (t.hasOthers && static_cast<long>(i) == d.top_display)
                out += "<TD align=middle colSpan=1><FONT size=-1><B> </B></FONT></TD>\n";
            else
                out += "<TD align=middle><FONT size=-1><B>" + std::to_string(i + 1) + "</B></FONT></TD>\n";
        }
        for (std::size_t c = 0; c < row.cells.size(); ++c) {
            const HtmlCell& cell = row.cells[c];
            if (c == 0)
                out += std::string("<TD align=left>") + kFont + "<B>" +
                       (cell.Empty() ? std::string(" ") : CellHtml(cell, true, mode)) + "</B></FONT></TD>\n";
            else
                out += std::string("<TD align=right>") + kFont + "<B>" +
                       (cell.Empty() ? std::string("&nbsp;") : CellHtml(cell, false, mode)) +
                       "</B></FONT></TD>\n";
        }
        out += "</TR>\n";
        const long shown = static_cast<long>(i) + 1 - (t.hasOthers ? 1 : 0);
        if (shown == d.top_display) break;
    }
}

void GroupedRows(const HtmlTable& t, const HtmlTextMode& mode, std::string& out) {
    const bool othersLine = t.definition->ID != kNoOthersReport;
    for (std::size_t i = 0; i < t.rowBound && i < t.rows.size() && i < t.keys.size(); ++i) {
        const auto [from, to] = t.groups.equal_range(t.keys[i]);
        std::vector<const ReportRow*> shown;
        long others = 0;
        for (auto it = from; it != to; ++it) {
            if (t.subTopLimit < 0 || static_cast<long>(shown.size()) < t.subTopLimit)
                shown.push_back(&it->second);
            else if (it->second.cells.size() > 2)
                others += std::atol(it->second.cells[2].text.c_str());
        }
        const bool withOthers = others != 0 && othersLine;
        const std::size_t span = std::max<std::size_t>(1, shown.size() + (withOthers ? 1 : 0));
        const ReportRow& top = t.rows[i];
        const HtmlCell empty;
        const HtmlCell& first = top.cells.empty() ? empty : top.cells[0];
        out += "<TR><TD align=left width=\"30%\" rowspan=\"" + std::to_string(span) + "\">\n";
        if (first.Empty())
            out += std::string(kFont) + "<b> </B></FONT></TD>\n";
        else
            out += std::string(kFont) + "<B>" + CellHtml(first, true, mode) + "</B></FONT></TD>\n";
        if (shown.empty() && !withOthers) out += "</TR>\n"; // a top row without details is closed
        std::size_t lastCells = 0;
        for (std::size_t r = 0; r < shown.size(); ++r) {
            if (r) out += "<TR>";
            const ReportRow& detail = *shown[r];
            for (std::size_t c = 1; c < detail.cells.size(); ++c) {
                const std::size_t j = c - 1;
                const std::string width = std::to_string(j == 1 ? 15 : 55);
                const HtmlCell& cell = detail.cells[c];
                if (cell.Empty())
                    out += "<TD align=left width=\"" + width + "%\">" + kFont + "<B> </B></FONT></TD>\n";
                else
                    out += std::string("<TD align=") + (j > 0 ? "right" : "left") + " width=\"" + width +
                           "%\">" + kFont + "<B>" + CellHtml(cell, true, mode) + "</B></FONT></TD>\n";
            }
            out += "</TR>\n";
            lastCells = detail.cells.size() > 0 ? detail.cells.size() - 1 : 0;
        }
        if (withOthers) {
            if (!shown.empty()) out += "<TR>";
            out += std::string("<TD align=left width=\"55%\">") + kFont + "<B>Others</B></FONT></TD>\n";
            out += std::string("<TD align=right width=\"15%\">") + kFont + "<B>" + std::to_string(others) +
                   "</B></FONT></TD>\n";
            for (std::size_t k = 2; k < lastCells; ++k)
                out += std::string("<TD align=right width=\"15%\">") + kFont + "<B>-</B></FONT></TD>\n";
            out += "</tr>\n";
        }
    }
}

} // namespace

const char* HtmlPopupScript() { return kPopupScript; }

std::string PageColumnColour(std::size_t column) {
    static const char* const kColours[3] = {"#008040", "#ff0000", "#00e0ff"};
    return column < 14 ? kColours[column % 3] : "";
}

std::string HtmlPageHeadText(const HtmlPageHead& head) {
    std::string out = std::string("<HTML><HEAD>") + kPopupScript;
    if (head.arabicCharset)
        out += "\n<META http-equiv=Content-Type content=\"text/html; charset=windows-1256\">\n";
    out += "</HEAD><BODY><CENTER><h2>" + head.heading + "</h2>\n";
    out += "<h2>" + HtmlEscape(head.siteDomain) + "</center></h2>\n";
    if (!head.dateFrom.empty())
        out += "<CENTER><h3>from  " + HtmlEscape(head.dateFrom) + "  to  " + HtmlEscape(head.dateTo) +
               "</h3></CENTER>\n";
    out += "<p><center> <STRONG><FONT face=\"Arial, Helvetica, sans-serif\" size=2>Powered by Lumenvale "
           "</FONT></STRONG><br> </center></p>";
    return out;
}

std::string HtmlChartImageLine(std::int32_t reportId) {
    if (reportId == 5)
        return "<center><P><A name=DAYSTATS></A><IMG height=240 alt=\"Daily Usage\"src=\"hourly.gif\" "
               "width=512 "
               "heigth=240></p></center>\n";
    if (reportId == 4)
        return "<center><P><A name=DAYSTATS></A><IMG height=440 alt=\"Usage by Days\"src=\"daily.gif\" "
               "width=800 "
               "heigth=440></p></center>\n";
    return {};
}

std::string HtmlTableText(const HtmlTable& t, const HtmlTextMode& mode) {
    std::string out = t.grouped ? "<CENTER><TABLE cellSpacing=1 cellPadding=1 width=\"70%\" border=1>\n"
                                : "<CENTER><TABLE cellSpacing=1 cellPadding=1 width=510 border=2>\n";
    out += "<TBODY>\n\n<TR>\n";
    out += TitleCell(t);
    out += HeaderRow(t);
    if (t.grouped)
        GroupedRows(t, mode, out);
    else
        FlatRows(t, mode, out);
    out += "<TR>\n<TH height=4></TH></TR></TBODY></TABLE></CENTER>\n";
    return out;
}

bool WriteHtmlTable(const std::filesystem::path& page, const HtmlPageHead& head, const HtmlTable& table,
                    bool newPage, bool closePage, const HtmlTextMode& mode) {
    const std::string name = page.filename().string();
    if (page.empty() || name == "NULL" || IsBlank(name)) return true;
    std::string text = newPage ? HtmlPageHeadText(head) : std::string(kHtmlTableSeparator);
    text += HtmlChartImageLine(table.definition->ID);
    text += HtmlTableText(table, mode);
    if (closePage) text += std::string(kHtmlPageEnd) + "\n";
    std::ofstream out(page, newPage ? std::ios::binary | std::ios::trunc : std::ios::binary | std::ios::app);
    if (!out) return false;
    out << text;
    out.flush();
    return static_cast<bool>(out);
}

} // namespace quarn
