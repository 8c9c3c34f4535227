// "Fetch the DNS" of the visitor-session reports 3 and 36: the selected rows' client addresses
// resolved in the background (at most 50 look-ups at once, each within its time-out), the names
// written into the report's result table and handed back for the list.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "store/DBInterface.h"
#include "visitors/ReverseDns.h"

namespace quarn {

inline constexpr char kDnsBusyMessage[] = "Quarn is already busy to fetch previous DNS";
inline constexpr int kHostsReport = 3;        // the address column receives the name
inline constexpr int kSessionsDnsReport = 36; // a column of its own receives the name

// Not empty, only digits and dots, exactly three dots, no two dots in a row.
bool IsDottedIpv4Text(std::string_view text);

// A selected row of the report list as the command needs it.
struct DnsListRow {
    std::vector<std::string> cells; // 8-bit cell texts
    std::uint32_t primaryKey = 0;   // the row's record in the result table
};

// A cell the command changed, for the row and the list to show.
struct DnsCellChange {
    std::uint32_t primaryKey = 0;
    int cell = 0;
    std::string text;
};

// Where the names go: the report's result table in the report store.
struct DnsStoreTarget {
    StorePath storePath;  // empty: no store, the names stay in the list
    int recordLength = 0; // the table's record size with its flag byte
};

class RowDnsCommand {
  public:
    explicit RowDnsCommand(DnsSlotPool& pool, std::chrono::milliseconds timeout = kDefaultDnsTimeout,
                           NameResolver resolver = ResolveHostName);
    ~RowDnsCommand(); // waits for a running batch

    // Starts the look-ups of the selected rows (top first) of report 3 or 36. When every look-up
    // has its result, the names are stored and onFinished runs on the batch's thread; then
    // TakeChanges gives the list's changes. 1 when look-ups started; 0 when busy (the busy
    // message), nothing selected, or no row needs one.
    int FetchRowsDns(int reportId, std::vector<DnsListRow> selected, DnsStoreTarget store,
                     std::function<void()> onFinished = {});
    bool Busy() const { return busy_.load(); }
    // The cell changes of the finished run (the busy state ends here); empty before the end.
    std::vector<DnsCellChange> TakeChanges();
    // Cells changed before the look-ups (report 36: the address text from its number).
    const std::vector<DnsCellChange>& PreparedCells() const { return prepared_; }

    // Name texts as stored and shown: control characters as '?', cut to the field's width
    // less its NUL (49 bytes for report 3, 34 for report 36).
    static std::string StoredName(std::string_view name, int reportId);

  private:
    struct Target {
        std::string address;
        std::size_t row = 0;
    };
    void Finish(const std::vector<std::string>& results);

    DnsSlotPool& pool_;
    std::chrono::milliseconds timeout_;
    NameResolver resolver_;
    std::atomic<bool> busy_{false};
    int reportId_ = 0;
    std::vector<DnsListRow> rows_;
    std::vector<Target> targets_;
    DnsStoreTarget store_;
    std::vector<DnsCellChange> prepared_;
    std::mutex changesMutex_;
    std::vector<DnsCellChange> changes_;
    bool finished_ = false;
    std::unique_ptr<ReverseDnsBatch> batch_;
};

} // namespace quarn
