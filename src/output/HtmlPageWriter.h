// The HTML of the report pages: the page head, the table of one report in the flat and the
// grouped (two-level) layout, and the page end.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "config/GlobalReportsDefinition.h"
#include "output/HtmlReportRow.h"
#include "output/HtmlText.h"

namespace quarn {

// Header background colours, by column ("" past the fifteenth).
std::string PageColumnColour(std::size_t column);

// What the head of a page shows.
struct HtmlPageHead {
    std::string heading;    // the page's title: the user's own HTML
    std::string siteDomain; // the project's domain (escaped)
    std::string dateFrom;   // empty: no period line
    std::string dateTo;
    bool arabicCharset = false; // program-wide and project Arabic settings both on
};

// One report's table as the builders hand it over.
struct HtmlTable {
    const GlobalReportsDefinition* definition = nullptr;
    std::vector<std::string> headers; // raw header texts, one per shown column
    std::vector<ReportRow> rows;      // flat: data rows then Others; grouped: the top-level rows
    std::size_t rowBound = 0;         // record count (flat) or top-level rows (grouped)
    bool hasOthers = false;
    bool grouped = false;
    int subTopLimit = 0;                           // detail rows per group; -1 all
    std::multimap<std::int32_t, ReportRow> groups; // owner key -> detail rows, record order
    std::vector<std::int32_t> keys;                // PRIMARY_KEY of each top-level row
};

// The popup script every page carries in its head.
const char* HtmlPopupScript();
// The head of a new page.
std::string HtmlPageHeadText(const HtmlPageHead& head);
// The chart picture line of the traffic reports (4 and 5); empty for the others.
std::string HtmlChartImageLine(std::int32_t reportId);
// The table's HTML, from "<CENTER><TABLE" to its end.
std::string HtmlTableText(const HtmlTable& table, const HtmlTextMode& mode);

inline constexpr const char* kHtmlPageEnd = "</body></html>";
inline constexpr const char* kHtmlTableSeparator = "<p></p>\n";

// Writes the table into the page: a new page is created (truncated) with its head, otherwise the
// table is appended after "<p></p>\n"; closePage adds "</body></html>". Nothing is written for
// a path that is empty, "NULL" or blank. False when the file cannot be written (nothing was).
bool WriteHtmlTable(const std::filesystem::path& page, const HtmlPageHead& head, const HtmlTable& table,
                    bool newPage, bool closePage, const HtmlTextMode& mode);

} // namespace quarn
