// Report 42, built on demand: the users of the imported users' details who visited within a
// date range and met one condition, one row each with the chosen detail columns, and the
// sessions behind each row.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace quarn {

inline constexpr int kCustomValueWidth = 50;

struct CustomCondition {
    int kind = 2;          // 1 internal search query, 2 page or file, 3 directory, 4 query segment
    std::string value;     // the filter value
    std::int32_t from = 0; // calendar seconds; 0: no lower bound
    std::int32_t to = 0;   // calendar seconds; 0: no upper bound
};

struct CustomReportUser {
    std::set<std::int32_t> sessions;
    std::int32_t row = 0; // 0 for a user without a row
};

struct CustomReportRequest {
    CustomCondition condition;
    std::vector<std::string> columns;  // detail captions, in column order
    std::filesystem::path resultStore; // the store whose r_40 and r_6 are read
    std::filesystem::path clickPathStore;
    std::filesystem::path detailsFolder; // the users' details "db" folder
    bool cumulative = false;             // the result store's reference file is a cumulative one
    std::function<bool()> cancelled;     // asked every 500 items
    std::function<void(int)> percent;
};

struct CustomReportBuild {
    bool completed = false;
    std::map<std::string, CustomReportUser> users; // by user id
    std::vector<std::string> records;              // the r_42 records, row order, without flag byte
    std::int64_t selected = 0;                     // sessions the condition selected, with repeats
    std::int32_t Sessions() const;
};

// "YYYY/MM/DD" (any non-digits between the parts, anything after the day) at 00:00:00, or at
// 23:59:59 with endOfDay. False when the year is not four digits, a part is missing or the year,
// month or day is beyond 2100, 12 or 32; a month of 0 passes. seconds is left as it was then.
bool ParseDateText(std::string_view text, bool endOfDay, std::int32_t& seconds);

// Finds the users; false completed after Cancel or without a click-path store (a message says
// so for the store).
CustomReportBuild BuildCustomReport(const CustomReportRequest& request);

// Writes "r_42" of cust_rep.db and the reference file beside new names and moves them over the
// old ones only when both were written, so that a failed write keeps the previous report.
bool WriteCustomReport(const std::filesystem::path& customStore, const std::filesystem::path& refsFile,
                       const std::vector<std::string>& columns, const CustomReportBuild& build);

} // namespace quarn
