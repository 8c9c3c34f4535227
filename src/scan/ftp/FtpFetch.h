// One fetch of a project's logs from its FTP server: log on, list, compare each matching
// file's modification time with the fetch history, download what is new, rewrite the history.
// Runs on any thread; it asks and shows nothing, the caller reports the outcome.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "config/FtpSettings.h"
#include "scan/ftp/FtpClient.h"

namespace quarn {

struct FtpFetchRequest {
    FtpSettings settings;                // with the password (from the keyring or typed)
    std::filesystem::path projectFolder; // holds the fetch history
    std::filesystem::path dataFolder;    // the default destination is dataFolder/"logs"
    FtpTimeouts timeouts;
    std::int32_t now = -1; // calendar seconds of "now"; -1: the local time
};

enum class FtpFetchStatus {
    kDownloaded,  // files were downloaded; the history was rewritten
    kMessage,     // nothing to analyse: message is the pending message of the dialog
    kSocketError, // the connection failed while listing or downloading: message is shown
    kCancelled,   // the user cancelled: nothing is reported, the history is unchanged
};

struct FtpFetchOutcome {
    FtpFetchStatus status = FtpFetchStatus::kMessage;
    std::string message;                           // UTF-8
    std::vector<std::filesystem::path> downloaded; // in listing order
    std::string reason;                            // the network layer's reason, for a trace
};

inline constexpr char kFtpSocketErrorMessage[] =
    "Socket Exception with FTP: Please verify your connection or change the FTP mode.";

// The local date and time with the seconds set to 0, in calendar seconds.
std::int32_t FetchHistoryNow();

// observer (may be null) follows the downloads; cancel (may be null) stops the fetch.
FtpFetchOutcome FetchRemoteLogs(const FtpFetchRequest& request, FtpProgressObserver* observer,
                                const std::atomic<bool>* cancel);

} // namespace quarn
