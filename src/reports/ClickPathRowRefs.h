// From a report row back to its visitor sessions: the reference file of a result store read
// whole and searched by report and row, the click-path store and reference file every view
// window uses, and the cookie names of a click-path store.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "config/StandardReports.h"
#include "store/DBInterface.h"

namespace quarn {

// The date-window converter as the row readers see it: while a quick date filter is on it
// answers which sessions stand behind a row key in its own window.
class DateWindowVisitors {
  public:
    virtual ~DateWindowVisitors() = default;
    virtual void GetVisitorsForKey(std::string_view rowKeyText, std::vector<std::int32_t>& ids) const = 0;
};

// The reference file of a result store: "clPathRefs42" beside it for report 42 (cumulative or
// not), "<store without .db>_clPathRefs" for a cumulative store, "clPathRefs" beside it
// otherwise. Empty when the store path has no file name.
std::filesystem::path ClickPathRefsFileFor(const std::filesystem::path& store, std::int32_t reportId,
                                           bool cumulative);

// The whole reference file of the store into buffer; false (buffer empty) when the name cannot
// be formed or the file is missing or unreadable.
bool ReadClickPathRefsBuffer(std::int32_t reportId, const std::filesystem::path& store, bool cumulative,
                             std::vector<unsigned char>& buffer);
// Appends the session ids of the row to ids, from the newest block of the report in buffer.
// Lengths that run past their block or the buffer end the walk there.
void FindClickPathRefs(std::int32_t reportId, std::int32_t rowKey, std::vector<std::int32_t>& ids,
                       const std::vector<unsigned char>& buffer);

// The rows of the report's current block (the last one): row key -> word index of its first
// session and the session count; a row key met twice keeps its first. For callers that look up
// many rows of one buffer.
using ClickPathRowSpans = std::unordered_map<std::int32_t, std::pair<std::size_t, std::size_t>>;
ClickPathRowSpans IndexClickPathRefs(std::int32_t reportId, const std::vector<unsigned char>& buffer);

// The date-window converter answers for these reports while it is on.
bool DateWindowAnswersReport(std::int32_t reportId);
// Appends the session ids behind one row: from the converter (when given) for the reports it
// answers, otherwise from the store's reference file.
void CollectRowClickPathIds(std::int32_t reportId, std::int32_t rowKey, const std::filesystem::path& store,
                            std::vector<std::int32_t>& ids, bool cumulative, std::string_view rowKeyText,
                            const DateWindowVisitors* converter);

// The store paths of the open project a view window needs.
struct ViewStorePaths {
    int cumulativeMode = 0;            // 0 none, 1 by month, 2 by year
    std::filesystem::path runStore;    // the store the run writes
    std::filesystem::path reportStore; // the store whose reports are shown
};

// Where the sessions of a shown report live.
struct RowClickPathFiles {
    std::filesystem::path clickPathStore; // the run's click-path store
    std::filesystem::path refsStore;      // the store whose reference file is read
    bool cumulativeRefs = false;
    std::filesystem::path refsFile;
};

// The one rule every window of the views follows: the click-path store of the run store
// ("tmpYearlCumulclp.db" for a yearly project), the report store's reference file, cumulative
// for a yearly project and for a monthly project that shows a month rather than its
// "MonthlCumul.db", never for report 42.
RowClickPathFiles ViewClickPathFiles(const ViewStorePaths& paths, std::int32_t reportId);

// NUM -> COOKIE_NAME of TABLE_COOKIES in the store at path (open through store); a number met
// twice keeps its first name; a missing table leaves names unchanged.
void LoadCookieNames(const StorePath& path, DBInterface& store, std::map<std::int32_t, std::string>& names);

} // namespace quarn
