#include "scan/ftp/FtpFetchHistory.h"

#include "platform/AtomicFile.h"

#include <charconv>
#include <fstream>
#include <system_error>

#include "platform/AsciiText.h"

namespace quarn {

namespace {

std::string Decimal(std::int32_t n) {
    char buf[16];
    const auto r = std::to_chars(buf, buf + sizeof buf, n);
    return std::string(buf, r.ptr);
}

} // namespace

std::vector<FetchHistoryRecord> ReadFetchHistory(const std::filesystem::path& file) {
    std::vector<FetchHistoryRecord> records;
    std::ifstream in(file, std::ios::binary);
    if (!in) return records;
    std::string line;
    while (std::getline(in, line)) {
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
            line.pop_back();
        size_t tabs[5];
        int found = 0;
        for (size_t i = 0; i < line.size() && found < 5; ++i)
            if (line[i] == '\t') tabs[found++] = i;
        if (found < 4) continue;
        const size_t end5 = found == 5 ? tabs[4] : line.size();
        FetchHistoryRecord r;
        r.host = line.substr(0, tabs[0]);
        r.remotePath = line.substr(tabs[0] + 1, tabs[1] - tabs[0] - 1);
        r.remoteTime = static_cast<std::int32_t>(
            CAtol(std::string_view(line).substr(tabs[1] + 1, tabs[2] - tabs[1] - 1)));
        r.firstFetchTime = static_cast<std::int32_t>(
            CAtol(std::string_view(line).substr(tabs[2] + 1, tabs[3] - tabs[2] - 1)));
        r.localPath = line.substr(tabs[3] + 1, end5 - tabs[3] - 1);
        records.push_back(std::move(r));
    }
    return records;
}

void AgeFetchHistory(std::vector<FetchHistoryRecord>& records, std::int32_t now) {
    std::vector<FetchHistoryRecord> kept;
    kept.reserve(records.size());
    for (auto& r : records) {
        if (r.firstFetchTime == -1) {
            r.firstFetchTime = now;
        } else if (static_cast<std::int64_t>(now) - r.firstFetchTime >= kFetchHistoryKeepSeconds) {
            continue;
        }
        kept.push_back(std::move(r));
    }
    records = std::move(kept);
}

bool WriteFetchHistory(const std::filesystem::path& file, const std::vector<FetchHistoryRecord>& records) {
    std::string bytes;
    for (const auto& r : records)
        bytes += r.host + '\t' + r.remotePath + '\t' + Decimal(r.remoteTime) + '\t' +
                 Decimal(r.firstFetchTime) + '\t' + r.localPath + "\r\n";
    return ReplaceFileContents(file, bytes);
}

} // namespace quarn
