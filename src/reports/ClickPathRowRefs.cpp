#include "reports/ClickPathRowRefs.h"

#include <fstream>
#include <system_error>

#include "platform/Bytes.h"
#include "reports/ClickPathRefs.h"
#include "reports/CumulativeMerge.h"
#include "scan/ScanFiles.h"
#include "store/LookupCaches.h"
#include "visitors/IdentityQueries.h"

namespace quarn {

namespace fs = std::filesystem;

namespace {

constexpr LookupTableLayout kCookieNamesLayout{kCookiesTable, "NUM", "COOKIE_NAME", kIdentityTextWidth};

std::int32_t WordAt(const std::vector<unsigned char>& b, std::size_t word) {
    return le::GetI32(b.data() + 4 * word);
}

} // namespace

fs::path ClickPathRefsFileFor(const fs::path& store, std::int32_t reportId, bool cumulative) {
    if (store.filename().empty()) return {};
    if (reportId == kCustomReportId) return store.parent_path() / "clPathRefs42";
    if (cumulative) return CumulativeRefsFile(store);
    return ClickPathRefsFile(store);
}

bool ReadClickPathRefsBuffer(std::int32_t reportId, const fs::path& store, bool cumulative,
                             std::vector<unsigned char>& buffer) {
    buffer.clear();
    const fs::path file = ClickPathRefsFileFor(store, reportId, cumulative);
    std::error_code ec;
    if (file.empty() || !fs::is_regular_file(file, ec)) return false;
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    buffer.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) {
        buffer.clear();
        return false;
    }
    return true;
}

namespace {

// The word range of the report's current block; empty when it has none.
std::pair<std::size_t, std::size_t> CurrentBlock(std::int32_t reportId,
                                                 const std::vector<unsigned char>& buffer) {
    const std::size_t words = buffer.size() / 4;
    // Runs append their blocks: the last block of the report is the current one.
    std::size_t found = words, foundEnd = words;
    for (std::size_t pos = 0; pos + 2 <= words;) {
        const std::int32_t len = WordAt(buffer, pos + 1);
        if (len < 0 || static_cast<std::size_t>(len) > words - pos - 2) break;
        const std::size_t end = pos + 2 + static_cast<std::size_t>(len);
        if (WordAt(buffer, pos) == reportId) {
            found = pos + 2;
            foundEnd = end;
        }
        pos = end;
    }
    return {found, foundEnd};
}

} // namespace

ClickPathRowSpans IndexClickPathRefs(std::int32_t reportId, const std::vector<unsigned char>& buffer) {
    ClickPathRowSpans rows;
    const auto [found, foundEnd] = CurrentBlock(reportId, buffer);
    for (std::size_t p = found; p + 2 <= foundEnd;) {
        const std::int32_t n = WordAt(buffer, p + 1);
        if (n < 0 || static_cast<std::size_t>(n) > foundEnd - p - 2) break;
        rows.try_emplace(WordAt(buffer, p), p + 2, static_cast<std::size_t>(n));
        p += 2 + static_cast<std::size_t>(n);
    }
    return rows;
}

void FindClickPathRefs(std::int32_t reportId, std::int32_t rowKey, std::vector<std::int32_t>& ids,
                       const std::vector<unsigned char>& buffer) {
    const auto [found, foundEnd] = CurrentBlock(reportId, buffer);
    for (std::size_t p = found; p + 2 <= foundEnd;) {
        const std::int32_t n = WordAt(buffer, p + 1);
        if (n < 0 || static_cast<std::size_t>(n) > foundEnd - p - 2) return;
        if (WordAt(buffer, p) == rowKey) {
            for (std::size_t k = 0; k < static_cast<std::size_t>(n); ++k)
                ids.push_back(WordAt(buffer, p + 2 + k));
            return;
        }
        p += 2 + static_cast<std::size_t>(n);
    }
}

bool DateWindowAnswersReport(std::int32_t reportId) {
    return reportId == 16 || reportId == 18 || reportId == 19 || reportId == 21 || reportId == 39;
}

void CollectRowClickPathIds(std::int32_t reportId, std::int32_t rowKey, const fs::path& store,
                            std::vector<std::int32_t>& ids, bool cumulative, std::string_view rowKeyText,
                            const DateWindowVisitors* converter) {
    if (converter != nullptr && DateWindowAnswersReport(reportId)) {
        converter->GetVisitorsForKey(rowKeyText, ids);
        return;
    }
    std::vector<unsigned char> buffer;
    if (ReadClickPathRefsBuffer(reportId, store, cumulative, buffer))
        FindClickPathRefs(reportId, rowKey, ids, buffer);
}

RowClickPathFiles ViewClickPathFiles(const ViewStorePaths& paths, std::int32_t reportId) {
    RowClickPathFiles files;
    files.clickPathStore = ClickPathStorePath(paths.runStore);
    files.refsStore = paths.reportStore;
    if (reportId != kCustomReportId) {
        files.cumulativeRefs = paths.cumulativeMode == 2 ||
                               (paths.cumulativeMode == 1 && paths.reportStore.filename().string().find(
                                                                 "MonthlCumul.db") == std::string::npos);
    }
    files.refsFile = ClickPathRefsFileFor(files.refsStore, reportId, files.cumulativeRefs);
    return files;
}

void LoadCookieNames(const StorePath& path, DBInterface& store, std::map<std::int32_t, std::string>& names) {
    if (store.getTableStatus(path, kCookiesTable) != 0) return;
    store.selectDatabase(path);
    ReadNumberedTexts(store, kCookieNamesLayout, [&](std::int32_t number, std::string_view text) {
        names.emplace(number, std::string(text));
    });
}

} // namespace quarn
