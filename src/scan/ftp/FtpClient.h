// The FTP client of the log fetch over libcurl: log on, list a folder, a file's modification
// time, binary download with progress. Every network wait has a time-out.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "scan/ftp/FtpLogon.h"

namespace quarn {

struct FtpTimeouts {
    std::chrono::milliseconds connect{10000};  // TCP connect, and the server's connect-back in active mode
    std::chrono::milliseconds response{30000}; // each reply on the control connection
    std::chrono::milliseconds stall{30000};    // a transfer that receives nothing for this long
};

enum class FtpResult {
    kOk,
    kLoginDenied, // the server refused the user or the password
    kRefused,     // the server answered but refused the request (no such folder or file...)
    kNetwork,     // connection failed, broke, timed out or stalled
    kLocalFile,   // the local file could not be written
    kCancelled,   // the cancel flag was raised
};

// Told about downloads; called on the thread that runs the client.
class FtpProgressObserver {
  public:
    virtual ~FtpProgressObserver() = default;
    // size is -1 when the server did not tell it.
    virtual void OnTransferStart(const std::string& remotePath, std::int64_t size) = 0;
    virtual void OnTransferProgress(std::int64_t received, std::int64_t size) = 0;
    virtual void OnTransferEnd(bool succeeded) = 0;
};

class FtpClient {
  public:
    // cancel (may be null) is polled during every exchange; raising it ends the exchange
    // with kCancelled.
    FtpClient(FtpLogon logon, FtpTimeouts timeouts = {}, const std::atomic<bool>* cancel = nullptr);
    ~FtpClient();
    FtpClient(const FtpClient&) = delete;
    FtpClient& operator=(const FtpClient&) = delete;

    FtpResult LogOn();
    // The names of the entries of a remote folder (NLST), in the server's order.
    FtpResult List(const std::string& remoteDir, std::vector<std::string>& names);
    // The modification time (MDTM) in seconds since 1970 UTC; kRefused when the server has none.
    FtpResult ModificationTime(const std::string& remotePath, std::int64_t& unixTime);
    // Binary download. The bytes go to a hidden temporary file beside localPath, which is
    // renamed to localPath only when the transfer completed; on failure nothing is left.
    FtpResult Download(const std::string& remotePath, const std::filesystem::path& localPath,
                       FtpProgressObserver* observer = nullptr);
    // Closes the connection (QUIT).
    void LogOff();

    // libcurl's text for the last failure; never holds the password.
    const std::string& LastError() const { return lastError_; }
    // The temporary name a download of localPath is written to.
    static std::filesystem::path PartialPath(const std::filesystem::path& localPath);

  private:
    struct Transfer;
    void Prepare(const std::string& url, Transfer& transfer);
    FtpResult Perform(Transfer& transfer);
    std::string UrlFor(const std::string& remotePath, bool folder) const;
    static int OnXferInfo(void* self, std::int64_t dlTotal, std::int64_t dlNow, std::int64_t, std::int64_t);

    FtpLogon logon_;
    FtpTimeouts timeouts_;
    const std::atomic<bool>* cancel_;
    void* curl_ = nullptr;
    bool hostValid_ = true;
    std::string lastError_;
};

} // namespace quarn
