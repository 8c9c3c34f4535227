// Back from a listed visit to the access logs: the raw log line of a visit (client address and
// arrival time) and the user agent an address used. Both read the logs with readers of their
// own, first the logs opened for the analysis, then logs the user picks.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "scan/input/LogReaderSettings.h"

namespace quarn {

inline constexpr char kCompressedLogRefused[] = "Cannot use a compressed file for this option";
inline constexpr int kFieldsHeaderLineLimit = 50; // "#Fields:" is taken only on lines 1 to 49
inline constexpr std::size_t kAgentSearchLineLimit = 7997;

// The "Open Log Files" choice (several existing files, from the home folder). The program's is a
// file dialog; tests give a list.
class LogFilePicker {
  public:
    virtual ~LogFilePicker() = default;
    // False when the user cancelled.
    virtual bool PickLogFiles(std::vector<std::filesystem::path>& files) = 0;
};

struct LogSearchContext {
    // The logs opened for the analysis: first-record time -> date-order code, "-" and path.
    const std::multimap<std::int32_t, std::u16string>* openedLogs = nullptr;
    LogReaderSettings readerSettings;
    LogFilePicker* picker = nullptr;           // null: nothing can be picked
    const std::atomic<bool>* cancel = nullptr; // polled between lines
};

// The path of an opened-logs entry ("32-/logs/a.log" -> "/logs/a.log").
std::filesystem::path OpenedLogPath(const std::u16string& entry);

// True when a record of address (its whole client address) matched: line gets its raw line and
// userAgent (when given) its user agent. From the opened logs (useOpenedFiles, or when there are
// some and pickFiles is clear), every file read and a later file's match winning, time -1
// matching any time; otherwise from picked files, where only the exact time matches and no
// user agent is given. A file whose format is not recognised adds nothing.
bool FindVisitorLogLine(const LogSearchContext& context, const std::string& address, std::int32_t time,
                        std::string& line, bool pickFiles, bool useOpenedFiles,
                        std::string* userAgent = nullptr);

// The user-agent look-up of one visitor-list window; the files picked for it live as long as
// the object.
class UserAgentSearch {
  public:
    explicit UserAgentSearch(LogSearchContext context) : context_(std::move(context)) {}

    // The user agent address used (empty when none was found): from the opened logs, else from
    // the picked files (asked for once; compressed ones refused), read as text.
    std::string FindUserAgentSegment(const std::string& address, std::int32_t time = -1);

    // The flag polled while reading (the caller's busy dialog sets it).
    void SetCancelFlag(const std::atomic<bool>* cancel) { context_.cancel = cancel; }
    const std::vector<std::filesystem::path>& PickedFiles() const { return picked_; }
    bool FilesPicked() const { return filesPicked_; }

  private:
    std::string SearchTextFile(const std::filesystem::path& file, const std::string& address);

    LogSearchContext context_;
    std::vector<std::filesystem::path> picked_;
    bool filesPicked_ = false;
};

// Field numbers of a "#Fields:" text (the part after the colon): the user agent's and the
// client address's, -1 where the header has none.
struct W3cFieldNumbers {
    int userAgent = -1;
    int clientAddress = -1;
};
W3cFieldNumbers ReadW3cFieldNumbers(std::string_view fields);

} // namespace quarn
