// One row of an HTML report table: cells that carry their text (and, for links, the target) as
// read, so that the page writer decides how each reaches the page.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace quarn {

struct HtmlCell {
    enum class Kind { Text, Markup, Link, ChartLink, Alias };
    Kind kind = Kind::Text;
    std::string text;     // Text, Link, ChartLink: the raw text; Markup: this system's own HTML
    std::string target;   // Link, ChartLink: where it leads (raw)
    std::u16string alias; // Alias: the page's alias

    static HtmlCell Plain(std::string t) { return {Kind::Text, std::move(t), {}, {}}; }
    static HtmlCell Html(std::string html) { return {Kind::Markup, std::move(html), {}, {}}; }
    static HtmlCell SiteLink(std::string t, std::string to) {
        return {Kind::Link, std::move(t), std::move(to), {}};
    }
    // A link to a picture that also opens it in the popup window.
    static HtmlCell Chart(std::string t, std::string to) {
        return {Kind::ChartLink, std::move(t), std::move(to), {}};
    }
    static HtmlCell PageAlias(std::u16string a) { return {Kind::Alias, {}, {}, std::move(a)}; }

    bool Empty() const { return kind == Kind::Alias ? alias.empty() : text.empty(); }
    // A cell the percentages count: a plain or own text of digits and points only (empty counts).
    bool IsNumber() const;
};

// The row grows as needed (no cell limit).
class ReportRow {
  public:
    virtual ~ReportRow() = default;
    void AddCell(HtmlCell cell) {
        cells.push_back(std::move(cell));
        ++count;
    }
    // Puts cell after position (slot position + 1); false, changing nothing, when position is past
    // the row's end.
    bool InsertCell(std::size_t position, HtmlCell cell) {
        if (position + 1 > cells.size()) return false;
        cells.insert(cells.begin() + static_cast<std::ptrdiff_t>(position + 1), std::move(cell));
        return true;
    }
    std::vector<HtmlCell> cells;
    int count = 0; // cells added by AddCell
};

} // namespace quarn
