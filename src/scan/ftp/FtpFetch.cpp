#include "scan/ftp/FtpFetch.h"

#include <ctime>
#include <system_error>

#include "platform/Ansi.h"
#include "scan/ftp/FtpFetchHistory.h"
#include "scan/ftp/FtpFileTemplate.h"
#include "scan/ftp/FtpLogon.h"
#include "util/Calendar.h"

namespace quarn {

namespace {

std::int32_t UnixToCalendar(std::int64_t unixTime) {
    const std::time_t t = static_cast<std::time_t>(unixTime);
    std::tm tm{};
    if (!gmtime_r(&t, &tm)) return kUnknownTime;
    return DateToSeconds(tm);
}

FtpFetchOutcome Message(std::string text) {
    FtpFetchOutcome o;
    o.status = FtpFetchStatus::kMessage;
    o.message = std::move(text);
    return o;
}

FtpFetchOutcome Stopped(FtpResult r, FtpClient& client) {
    FtpFetchOutcome o;
    o.reason = client.LastError();
    client.LogOff();
    if (r == FtpResult::kCancelled) {
        o.status = FtpFetchStatus::kCancelled;
    } else {
        o.status = FtpFetchStatus::kSocketError;
        o.message = kFtpSocketErrorMessage;
    }
    return o;
}

bool EnsureFolder(const std::filesystem::path& folder) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (std::filesystem::is_directory(folder, ec)) return true;
    std::filesystem::create_directory(folder, ec);
    return std::filesystem::is_directory(folder, ec);
}

} // namespace

std::int32_t FetchHistoryNow() {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    tm.tm_sec = 0;
    return DateToSeconds(tm);
}

namespace {
FtpFetchOutcome FetchUnguarded(const FtpFetchRequest& request, FtpProgressObserver* observer,
                               const std::atomic<bool>* cancel);
} // namespace

// The fetch runs on the dialog's worker: whatever it throws comes back as the dialog's message,
// never past the thread.
FtpFetchOutcome FetchRemoteLogs(const FtpFetchRequest& request, FtpProgressObserver* observer,
                                const std::atomic<bool>* cancel) {
    try {
        return FetchUnguarded(request, observer, cancel);
    } catch (const std::exception& e) {
        return Message(std::string("The FTP fetch stopped: ") + e.what());
    } catch (...) {
        return Message("The FTP fetch stopped on an unexpected error.");
    }
}

namespace {
FtpFetchOutcome FetchUnguarded(const FtpFetchRequest& request, FtpProgressObserver* observer,
                               const std::atomic<bool>* cancel) {
    const FtpSettings& s = request.settings;
    const std::string hostAnsi = Utf16ToAnsi(s.remoteSite);
    const std::filesystem::path historyFile = request.projectFolder / kFetchHistoryFileName;
    const std::filesystem::path destination = FtpDestinationFolder(s, request.dataFolder);
    if (!EnsureFolder(destination))
        return Message("Error 245:Cannot create directory \"" + destination.string() + "\"");

    std::vector<FetchHistoryRecord> history = ReadFetchHistory(historyFile);

    FtpLogon logon = BuildFtpLogon(s);
    const std::string remoteDir = logon.remoteDir;
    FtpClient client(std::move(logon), request.timeouts, cancel);
    FtpResult r = client.LogOn();
    if (r == FtpResult::kCancelled) return Stopped(r, client);
    if (r != FtpResult::kOk) {
        FtpFetchOutcome o = Message("Quarn was unable to logon to server:" + Utf16ToUtf8(s.remoteSite));
        o.reason = client.LastError();
        return o;
    }

    std::vector<std::string> names;
    r = client.List(remoteDir, names);
    if (r == FtpResult::kNetwork || r == FtpResult::kCancelled) return Stopped(r, client);
    if (r != FtpResult::kOk) {
        FtpFetchOutcome o = Message("Quarn could not retieve any file from remote directory:" + remoteDir +
                                    ". Please verify if the directory exists or that some files "
                                    "respect the template that you defined.");
        o.reason = client.LastError();
        client.LogOff();
        return o;
    }

    FtpFetchOutcome outcome;
    bool anyMatched = false;
    for (const std::string& name : names) {
        // A listed name is never trusted as a path: it must stay inside the destination.
        if (!IsSafeRemoteFileName(name)) continue;
        if (!MatchFileTemplate(Utf8ToUtf16(name), s.remoteFile)) continue;
        anyMatched = true;

        const std::string remotePath = FtpRemotePath(remoteDir, name);
        std::int64_t unixTime = -1;
        r = client.ModificationTime(remotePath, unixTime);
        if (r == FtpResult::kNetwork || r == FtpResult::kCancelled) return Stopped(r, client);
        if (r != FtpResult::kOk) continue;
        const std::int32_t remoteTime = UnixToCalendar(unixTime);
        if (remoteTime == kUnknownTime) continue;

        const std::filesystem::path localPath = destination / name;
        const std::string remotePathAnsi = Utf8ToAnsi(remotePath);
        const std::string localPathAnsi = Utf8ToAnsi(localPath.string());
        FetchHistoryRecord* record = nullptr;
        for (auto& h : history) {
            if (h.remotePath == remotePathAnsi && h.host == hostAnsi) {
                record = &h;
                break;
            }
        }
        const bool wanted =
            !record ||
            static_cast<std::uint32_t>(record->remoteTime) < static_cast<std::uint32_t>(remoteTime) ||
            record->localPath != localPathAnsi;
        if (!wanted) continue;

        r = client.Download(remotePath, localPath, observer);
        if (r == FtpResult::kNetwork || r == FtpResult::kCancelled) return Stopped(r, client);
        if (r != FtpResult::kOk) continue; // refused or not writable: the next file
        outcome.downloaded.push_back(localPath);
        if (record) {
            record->remoteTime = remoteTime;
            record->localPath = localPathAnsi;
        } else {
            history.push_back({hostAnsi, remotePathAnsi, remoteTime, -1, localPathAnsi});
        }
    }

    AgeFetchHistory(history, request.now != -1 ? request.now : FetchHistoryNow());
    if (!WriteFetchHistory(historyFile, history)) outcome.reason = "the fetch history could not be written";
    client.LogOff();

    if (!outcome.downloaded.empty()) {
        outcome.status = FtpFetchStatus::kDownloaded;
        return outcome;
    }
    return Message(anyMatched ? "The remote file hasn't changed since the last time that you fetched "
                                "it. Nothing was done"
                              : "No file on the server did match the criterias that you defined with "
                                "the template or either your directory is wrongly defined.");
}
} // namespace

} // namespace quarn
