// The broken internal links of a scan: 404 hits whose referrer is internal or missing, counted
// per page and referrer for report 13, with each hit's record and raw log line kept in the
// project's "Err404Internal.db" (264-byte records) and "Err404InternalTmp.db" (one line per record).
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace quarn {

inline constexpr char kError404RecordFileName[] = "Err404Internal.db";
inline constexpr char kError404TextFileName[] = "Err404InternalTmp.db";
inline constexpr std::size_t kError404RecordSize = 264;
inline constexpr std::size_t kError404ReferrerLength = 256;
inline constexpr std::size_t kError404QueueLimit = 10000;

struct Error404PageCount {
    std::int32_t count = 0;
    std::map<std::string, std::int32_t, std::less<>> referrers; // stored referrer text -> hits
};

class Error404Manager {
  public:
    using PageCounts = std::map<std::int32_t, Error404PageCount>;
    using RecordNumbers = std::map<std::int32_t, std::map<std::string, std::vector<std::int32_t>>>;

    Error404Manager() = default;
    explicit Error404Manager(std::filesystem::path folder) : folder_(std::move(folder)) {}
    ~Error404Manager() = default;
    Error404Manager(const Error404Manager&) = delete;
    Error404Manager& operator=(const Error404Manager&) = delete;

    // The project folder that holds the two files.
    void SetFolder(std::filesystem::path folder) { folder_ = std::move(folder); }
    const std::filesystem::path& Folder() const { return folder_; }
    // Off while report 13 is off: hits are then not recorded.
    void SetEnabled(bool enabled) { enabled_ = enabled; }
    bool Enabled() const { return enabled_; }

    // One 404 hit whose referrer is not external. Counts it under the page and the stored
    // referrer (see StoredReferrer); queues its record and raw line unless the URL is
    // "/favicon.ico" or "/favicon.gif". The queue is written out every 10,000 hits.
    void RecordHit(std::int32_t pageId, std::string_view url, std::string_view referrer,
                   std::string_view rawLine);
    // Per page id (ascending): hits and hits per referrer.
    const PageCounts& Counts() const { return counts_; }

    // Writes the queued hits out. False when a file could not be written (the queued hits are
    // then dropped; the counts stay).
    bool Flush();
    // Writes the queue out, then files every record number (its position in the record file,
    // from 0) under its page id and referrer.
    RecordNumbers LoadRecords();
    // The raw line of every record number, each with its line break.
    const std::vector<std::string>& LoadTextLines();
    // Forgets the counts, the queue and the lines, and deletes both files.
    void Reset();

    bool WriteFailed() const { return writeFailed_; }
    std::filesystem::path RecordFilePath() const { return folder_ / kError404RecordFileName; }
    std::filesystem::path TextFilePath() const { return folder_ / kError404TextFileName; }

  private:
    void StartAppending();

    std::filesystem::path folder_;
    bool enabled_ = true;
    bool writeFailed_ = false;
    PageCounts counts_;
    // The queued hits as they go to the two files: whole records (their line numbers are
    // filled in when written) and the lines, each with its line break. Appending to two texts
    // costs no allocation per hit.
    std::string queuedRecords_;
    std::string queuedLines_;
    std::size_t queued_ = 0;
    // Lines already in the text file; -1 before the first write of this manager.
    std::int64_t linesWritten_ = -1;
    std::vector<std::int32_t> recordLines_; // record number -> line of the text file
    std::vector<std::string> textLines_;
};

// A referrer as the 404 store keeps it: without a leading "http://" or "https://" and "www.",
// at most 256 characters, "-" when nothing is left.
std::string StoredReferrer(std::string_view referrer);

} // namespace quarn
