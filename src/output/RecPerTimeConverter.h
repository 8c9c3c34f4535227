// The per-report visitor records ("rUsrsRec_<id>.db"): one fixed-size record per visit of a row
// key, written while a keyed report is built, and their re-aggregation per row key for a date
// and time window, in the layout of the report's result table.
#pragma once

#include <cstdint>
#include <filesystem>
#include <future>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/AtomicFile.h"
#include "reports/ValueStats.h"
#include "store/DBInterface.h"
#include "store/FieldReportsDefinition.h"

namespace quarn {

class AuthUsersManager;
class CookieManager;
class EntryPage;
struct SessionFacts;

inline constexpr int kVisitorRecordHead = 12; // time, visitor reference, flags
inline constexpr int kVisitorRecordKey = 256; // the row key text with its zero
inline constexpr int kVisitorRecordFileHead = 8;

// One row key over the records of the window.
struct KeyVisitorStats {
    std::int32_t excludedVisitors = 0;
    std::int32_t pages = 0;
    std::int32_t hits = 0;
    std::int32_t visitors = 0;
    std::int32_t timeSum = 0;
    std::int32_t timedVisitors = 0;
    std::int32_t cookieSum = 0;
    std::vector<std::int32_t> goalSums;
    std::int32_t priceMark = 0;
    std::int32_t returningSum = 0;
    std::int32_t paidSum = 0;
    std::int32_t pagesSum = 0;
    std::vector<std::int32_t> visitorIds; // ascending, each once
    ValueStats pagesStats;
    bool rangesBuilt = false; // the average and ranges of pagesStats are made once
};

class RecPerTimeConverter {
  public:
    // folder: the project's result folder; projectType 1 and 2 append to the file.
    RecPerTimeConverter(std::filesystem::path folder, int projectType);
    virtual ~RecPerTimeConverter();
    RecPerTimeConverter(RecPerTimeConverter&&) = default;
    RecPerTimeConverter& operator=(RecPerTimeConverter&&) = default;

    void SetReport(std::int32_t reportId) { reportId_ = reportId; }
    std::int32_t Report() const { return reportId_; }
    std::filesystem::path FilePath() const;
    std::filesystem::path FilePath(std::int32_t reportId) const;

    // ---- writing ----
    // Keeps the columns whose code is not -1 and the goal id of every goal column.
    void SetFieldTypes(const std::vector<FieldReportsDefinition>& columns);
    // 12, plus 256 per text code (2, 3, 4, 10, 66), 8 for code 78, 4 for any other code.
    int ComputeRecordSize();
    int RecordSize() const { return recordSize_; }
    // The managers the goal conversions of a visitor are counted with.
    void SetManagers(const CookieManager* cookies, const AuthUsersManager* users) {
        cookies_ = cookies;
        users_ = users;
    }
    void NewRecordBuffer();
    // Room for this many records more, so that the buffer grows once.
    void ReserveRecords(std::size_t count);
    void SetTime(std::int32_t time);
    void SetVisitor(std::int32_t reference, std::int32_t visitorNumber);
    // The key cut to 255 characters.
    void SetKeyText(int code, std::string_view key);
    // The flags and the values of every column after the first from the visitor's session
    // entry; first: the visitor's first record in the row.
    void FillValues(const EntryPage& entry, bool first);
    void FillValues(const SessionFacts& session, bool first);
    void CommitRecord();
    std::int32_t CommittedRecords() const { return recordIndex_; }
    // Writes the committed records, after the file's earlier records of a cumulative project
    // (those of the current record size), through a temporary file renamed over the old one.
    // False (after a message) when the file cannot be written; the old file stays as it was.
    bool WriteRecordFile();
    // WriteRecordFile in two steps, for a report that computes ahead of its turn: the records
    // go to a replacement and their buffer is freed; CommitRecordFile flushes it to disk and
    // moves it over the file at the turn (false, after the same message, when either step
    // failed). A prepared file that is never committed is removed.
    void PrepareRecordFile();
    bool CommitRecordFile();
    // CommitRecordFile without its message, for a commit made beside the run, whose caller
    // tells CommitFailure() at the commit's place in the run.
    bool CommitRecordFileQuietly();
    std::string CommitFailure() const;
    // After PrepareRecordFile: the prepared file starts its flush to disk on a thread of its
    // own, so that its commit finds it done or nearly.
    void FlushBeside();
    // Before the first record: the records go to the replacement in pieces as they are
    // committed, so that a long report keeps a small buffer; PrepareRecordFile completes it.
    void StreamRecordFile();
    // Records made in stretches on threads side by side, after StreamRecordFile and before any
    // record: a converter with these columns and managers whose records are the file's from the
    // run's record `first` on, written at their place while the others write theirs.
    RecPerTimeConverter Stretch(std::int32_t first) const;
    // The stretch's last records to the file; false when any of its writes failed.
    bool EndStretch();
    // Once every stretch ended: their `records` count as committed; a stretch that failed fails
    // the file, as a failed write does.
    void StretchesEnded(std::int32_t records, bool ok);

    // ---- reading ----
    bool HasRecordFile(std::int32_t reportId) const;
    void SetTimeWindow(std::int32_t first, std::int32_t last) {
        windowFirst_ = first;
        windowLast_ = last;
    }
    std::int32_t WindowFirst() const { return windowFirst_; }
    std::int32_t WindowLast() const { return windowLast_; }
    // 1 after reading records; 0 when the file is missing, holds no record or does not fit
    // the current columns (a message says so for a damaged or mismatched file).
    int LoadAndAggregate(std::int32_t first, std::int32_t last);
    // One result-table record per key (flag byte first) in ascending key order.
    void FillListRows(DBResultSet& rows, const FieldList& descriptors) const;
    // The key's visitor ids, then one -1 per excluded visitor; nothing for an absent key.
    void GetVisitorsForKey(std::string_view key, std::vector<std::int32_t>& out) const;
    // Null when the key is absent; its page ranges are built first.
    const KeyVisitorStats* GetKeyStatistics(std::string_view key);
    const std::map<std::string, KeyVisitorStats, std::less<>>& Keys() const { return keys_; }

  private:
    // A prepared replacement, removed unless it was taken (moving hands it on).
    class PreparedFile {
      public:
        PreparedFile() = default;
        PreparedFile(PreparedFile&& other) noexcept : path_(std::exchange(other.path_, {})) {}
        PreparedFile& operator=(PreparedFile&& other) noexcept {
            if (this != &other) {
                Remove();
                path_ = std::exchange(other.path_, {});
            }
            return *this;
        }
        ~PreparedFile() { Remove(); }
        void Set(std::filesystem::path path) {
            Remove();
            path_ = std::move(path);
        }
        std::filesystem::path Take() { return std::exchange(path_, {}); }

      private:
        void Remove() {
            std::error_code ec;
            if (!path_.empty()) std::filesystem::remove(path_, ec);
        }
        std::filesystem::path path_;
    };

    // The file's earlier records that a cumulative project keeps (all of the current size).
    bool KeepsOldRecords(std::string& old, std::int32_t& oldCount) const;
    // Hands the records waiting to the file: all of them when whole, else up to the last block
    // boundary they reach.
    void FlushStream(bool whole);
    // The bytes of records waiting in the buffer (after its room for the file head).
    std::size_t Pending() const;
    // The bytes of records handed to the file at once.
    std::size_t Piece() const;

    std::filesystem::path folder_;
    int projectType_ = 0;
    std::int32_t reportId_ = -1;
    int recordSize_ = 0;
    std::int32_t recordIndex_ = 0;
    int writeOffset_ = kVisitorRecordHead;
    std::vector<int> codes_;            // the kept column codes, key first
    std::vector<std::int32_t> goalIds_; // per goal column
    std::vector<std::int32_t> goalResults_;
    const CookieManager* cookies_ = nullptr;
    const AuthUsersManager* users_ = nullptr;
    // The committed records after room for the file head, so that the file is one write.
    std::string buffer_;
    std::size_t current_ = 0; // offset of the record being filled in buffer_
    std::int32_t visitorNumber_ = -1;
    bool prepared_ = false;
    // The flush FlushBeside started: the replacement's path, empty when it failed.
    std::future<std::filesystem::path> flushing_;
    std::unique_ptr<ReplacementWriter> stream_;
    // Where the committed records go in pieces: stream_, or for a stretch its file's stream,
    // from record intoFirst_ of the run on; null when the records stay in buffer_.
    ReplacementWriter* into_ = nullptr;
    std::int32_t intoFirst_ = 0;
    bool stretchFailed_ = false;
    std::int32_t flushed_ = 0;     // records already handed to the stream (carried_ bytes of them kept)
    std::size_t carried_ = 0;      // the bytes of handed records not yet written, first in buffer_
    std::int32_t streamedOld_ = 0; // the file's earlier records the stream starts with
    PreparedFile replacement_;     // empty when writing it failed
    std::map<std::string, KeyVisitorStats, std::less<>> keys_;
    std::int32_t windowFirst_ = 0, windowLast_ = 0;
};

} // namespace quarn
