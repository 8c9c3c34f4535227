// The missing pages of a scan by page and referrer (report 13: internal or no referrer, report
// 12: outside referrers), and the raw-line file "err_404" into which their referrer rows point.
// Lines of err_404 are numbered from 1 and counted by line breaks, every line alike, by the
// writer and by the reader: a row's range always selects the lines appended for it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "reports/ReportSessionView.h"
#include "util/External404Pages.h"

namespace quarn {

class Error404Manager;

inline constexpr char kErr404FileName[] = "err_404";
inline constexpr char kNoReferrerText[] = "No Referer";
inline constexpr char kLinesNotKeptMessage[] = "Those information were not preserved. With Internet Explorer "
                                               "especially an error 404 with favicon.ico is too "
                                               "common and without consequences.";

// The number the next line appended to the file gets: 1 + its lines (a last line without a line
// break counts). Creates the file when missing; 1 when it cannot be opened.
std::int32_t CountErr404Lines(const std::filesystem::path& file);
// The same count without creating the file (1 when it is missing or cannot be opened), and
// the creation alone.
std::int32_t CountErr404LinesOnly(const std::filesystem::path& file);
void CreateErr404File(const std::filesystem::path& file);
// Appends each text as one line (its own line break dropped, a break inside it made a blank),
// after ending a last line that lacks its break. False when the file could not be written (it
// is then cut back to its former size).
bool AppendErr404Lines(const std::filesystem::path& file, const std::vector<std::string_view>& texts);
// The lines first to last (from 1, without their breaks). False, with nothing read, when first
// is -1, the file cannot be opened or no line lies in the range.
bool ReadErr404Lines(const std::filesystem::path& file, std::int32_t first, std::int32_t last,
                     std::vector<std::string>& lines);

// One missing page with its hits by referrer (referrers in ascending byte order).
struct NotFoundReferrer {
    std::int32_t hits = 0;
    std::vector<std::string_view> lines; // raw log lines of the hits that kept one
};
struct NotFoundPage {
    std::int32_t pageId = -1;
    std::int32_t hits = 0;
    std::map<std::string, NotFoundReferrer> referrers;
};

// The text of a page id, null when the page table lacks it.
using PageTextLookup = std::function<std::optional<std::string_view>(std::int32_t)>;

struct NotFoundOutput {
    ReportOutput out; // the rows are kept packed: their wide text cells are mostly empty
    // To append to err_404, in order: the lines the pages viewed (valid as long as those are).
    std::vector<std::string_view> lines;
    std::vector<std::size_t> rangedRows; // rows whose line columns point into those lines
    bool lineColumns = false;
};

// Rows of report 13 or 12: pages by hits (ties: higher page id first), each parent row after its
// referrer rows. nextLine is the number the first line gets and is advanced by the lines. A page
// the page table lacks gives no row. The table needs the page, referrer and hit columns and the
// owner column (two line columns before it when the column before the last is F_HIDDEN_LONG).
// The output views the pages' lines: they must outlive it.
NotFoundOutput BuildNotFoundReport(const ResultTable& table, const std::vector<NotFoundPage>& pages,
                                   const PageTextLookup& pageText, std::int32_t& nextLine);
// The line columns of the ranged rows read -1, -1 (their lines could not be kept).
void ForgetLineRanges(const ResultTable& table, NotFoundOutput& output);

// The pages of the 404 store (report 13): counts, and the kept lines of each referrer's records
// (views into the manager's lines, valid until its Reset).
std::vector<NotFoundPage> InternalNotFoundPages(Error404Manager& manager);
// The pages of the scan's map of outside-referred misses (report 12), by ascending page id.
std::vector<NotFoundPage> ExternalNotFoundPages(const External404PageMap& map);

} // namespace quarn
