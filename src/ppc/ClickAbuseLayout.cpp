#include "ppc/ClickAbuseLayout.h"

#include <algorithm>
#include <array>
#include <vector>

namespace quarn {

namespace {

constexpr std::string_view kBegin = "BEGIN_TABLE_FORMAT";
constexpr std::string_view kEnd = "END_TABLE_FORMAT";

using Row = std::vector<std::string_view>;

std::vector<Row> SplitRows(std::string_view table) {
    std::vector<Row> rows;
    std::size_t start = 0;
    for (std::size_t nl = table.find('\n'); nl != std::string_view::npos; nl = table.find('\n', start)) {
        const std::string_view line = table.substr(start, nl - start);
        Row row;
        std::size_t cell = 0;
        for (std::size_t tab = line.find('\t'); tab != std::string_view::npos; tab = line.find('\t', cell)) {
            row.push_back(line.substr(cell, tab - cell));
            cell = tab + 1;
        }
        row.push_back(line.substr(cell));
        rows.push_back(std::move(row));
        start = nl + 1;
    }
    return rows;
}

bool WantsWideFirstColumn(std::string_view table) {
    if (table.size() <= 10) return false;
    const std::string_view eight = table.substr(0, 8), seven = table.substr(0, 7);
    return eight == "keywords" || eight == "referrer" ||
           eight == "r\xE9"
                    "f\xE9rent" ||
           seven == "phrases" || seven == "City/Re" || seven == "Ville/R";
}

} // namespace

std::string LayoutTable(std::string_view table, int mode, int tableCounter, const TextMeasurer& measure) {
    const std::vector<Row> rows = SplitRows(table);
    std::vector<std::vector<int>> widths(rows.size());
    std::array<int, kMaxLayoutColumns> column{};
    for (std::size_t r = 0; r < rows.size(); ++r) {
        for (std::size_t c = 0; c < rows[r].size() && c < kMaxLayoutColumns; ++c) {
            widths[r].push_back(measure.Width(rows[r][c]));
            column[c] = std::max(column[c], widths[r][c]);
        }
    }
    if (WantsWideFirstColumn(table)) column[0] = std::max(column[0], kWideFirstColumn);
    const bool visitorLayout = mode == kLayoutVisitors || (mode == kLayoutAll && tableCounter <= 2);
    if (visitorLayout) {
        column[5] += 43;
        column[6] += 20;
    }
    // The blank is measured once; a cell gets as many as it takes to reach its column's width.
    const int blank = std::max(1, measure.Width(" "));

    std::string out;
    out.reserve(table.size() * 2);
    for (std::size_t r = 0; r < rows.size(); ++r) {
        for (std::size_t c = 0; c < rows[r].size(); ++c) {
            const std::string_view cell = rows[r][c];
            std::size_t blanks = 0;
            if (c < kMaxLayoutColumns && widths[r][c] < column[c])
                blanks = static_cast<std::size_t>((column[c] - widths[r][c] + blank - 1) / blank);
            const bool left = c == 0 || (visitorLayout && (c == 2 || c == 3 || c == 5 || c == 6));
            if (!left) out.append(blanks, ' ');
            out += cell;
            if (left) out.append(blanks, ' ');
            out += c + 1 == rows[r].size() ? '\n' : '\t';
        }
    }
    return out;
}

std::string LayoutReportText(std::string_view text, int mode, int& tableCounter,
                             const TextMeasurer& measure) {
    std::string out;
    std::size_t pos = 0;
    for (;;) {
        const std::size_t begin = text.find(kBegin, pos);
        if (begin == std::string_view::npos) break;
        const std::size_t end = text.find(kEnd, begin + kBegin.size());
        if (end == std::string_view::npos) break;
        out.append(text.substr(pos, begin - pos));
        const std::size_t inner = begin + kBegin.size();
        out += LayoutTable(text.substr(inner, end - inner), mode, tableCounter, measure);
        ++tableCounter;
        pos = end + kEnd.size();
    }
    out.append(text.substr(pos));
    return out;
}

int LayoutModeOfView(int view) {
    if (view == 0) return kLayoutAll;
    if (view == 1 || view == 2) return kLayoutVisitors;
    return kLayoutPlain;
}

} // namespace quarn
