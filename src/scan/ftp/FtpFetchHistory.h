// The fetch history "histoLogs" of a project: which remote file was fetched from which server,
// with its modification time, into which local path. Tab-separated 8-bit text.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace quarn {

inline constexpr char kFetchHistoryFileName[] = "histoLogs";
inline constexpr std::int32_t kFetchHistoryKeepSeconds = 1209600; // 14 days

// Texts are Windows-1252, as in the file. Times are seconds of the system calendar.
struct FetchHistoryRecord {
    std::string host;                 // the server's name as entered
    std::string remotePath;           // folder + '/' + name
    std::int32_t remoteTime = 0;      // the remote file's modification time
    std::int32_t firstFetchTime = -1; // -1 "not yet": set when the history is written
    std::string localPath;            // where the file was downloaded to
    bool operator==(const FetchHistoryRecord&) const = default;
};

// The records of the file in file order; empty when it does not exist. Lines without four
// tabs are ignored.
std::vector<FetchHistoryRecord> ReadFetchHistory(const std::filesystem::path& file);

// Drops the records first fetched kFetchHistoryKeepSeconds or more before now and gives the
// records not yet dated the time now.
void AgeFetchHistory(std::vector<FetchHistoryRecord>& records, std::int32_t now);

// Writes the records, one CR LF line each; the old file is replaced only once the new one is
// complete. False when it cannot be written.
bool WriteFetchHistory(const std::filesystem::path& file, const std::vector<FetchHistoryRecord>& records);

} // namespace quarn
