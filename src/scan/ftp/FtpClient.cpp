#include "scan/ftp/FtpClient.h"
#include "platform/AtomicFile.h"

#include "platform/Curl.h"

#include "platform/Request.h"

#include <cstdio>
#include <mutex>
#include <system_error>

namespace quarn {

namespace {

using Clock = std::chrono::steady_clock;

// Letters, digits and the characters of host names and IP literals only: anything else
// could change what the URL means.
bool IsPlainHost(const std::string& host) {
    if (host.empty()) return false;
    for (const char c : host) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                        c == '.' || c == '-' || c == '_' || c == ':';
        if (!ok) return false;
    }
    return true;
}

void AppendEscaped(std::string& url, std::string_view text) {
    static const char kHex[] = "0123456789ABCDEF";
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
        if (plain) {
            url += c;
        } else {
            url += '%';
            url += kHex[u >> 4];
            url += kHex[u & 15];
        }
    }
}

size_t WriteToString(char* data, size_t size, size_t count, void* target) {
    static_cast<std::string*>(target)->append(data, size * count);
    return size * count;
}

size_t WriteToFile(char* data, size_t size, size_t count, void* target) {
    return std::fwrite(data, 1, size * count, static_cast<std::FILE*>(target));
}

} // namespace

struct FtpClient::Transfer {
    FtpClient* client = nullptr;
    FtpProgressObserver* observer = nullptr;
    std::int64_t lastBytes = -1;
    Clock::time_point lastChange = Clock::now();
    bool stalled = false;
    bool cancelled = false;
    bool watchStall = false;
};

FtpClient::FtpClient(FtpLogon logon, FtpTimeouts timeouts, const std::atomic<bool>* cancel)
    : logon_(std::move(logon)), timeouts_(timeouts), cancel_(cancel) {
    InitCurlOnce();
    curl_ = curl::EasyInit();
    if (logon_.host.size() > 2 && logon_.host.front() == '[' && logon_.host.back() == ']')
        logon_.host = logon_.host.substr(1, logon_.host.size() - 2);
    hostValid_ = IsPlainHost(logon_.host);
}

FtpClient::~FtpClient() {
    if (curl_) curl::EasyCleanup(static_cast<CURL*>(curl_));
}

std::filesystem::path FtpClient::PartialPath(const std::filesystem::path& localPath) {
    return localPath.parent_path() / ("." + localPath.filename().string() + ".part");
}

std::string FtpClient::UrlFor(const std::string& remotePath, bool folder) const {
    std::string url = "ftp://";
    if (logon_.host.find(':') != std::string::npos)
        url += "[" + logon_.host + "]";
    else
        url += logon_.host;
    const int port = logon_.firewallType == 1 ? logon_.firewall.port : logon_.port;
    url += ":" + std::to_string(port) + "/";
    std::string_view path = remotePath;
    if (!path.empty() && (path.front() == '/' || path.front() == '\\')) {
        url += "%2F"; // an absolute folder, not one below the log-on folder
        path.remove_prefix(1);
    }
    AppendEscaped(url, path);
    if (folder && url.back() != '/') url += '/';
    return url;
}

int FtpClient::OnXferInfo(void* self, std::int64_t dlTotal, std::int64_t dlNow, std::int64_t, std::int64_t) {
    auto& t = *static_cast<Transfer*>(self);
    if (t.client->cancel_ && t.client->cancel_->load()) {
        t.cancelled = true;
        return 1;
    }
    const auto now = Clock::now();
    if (dlNow != t.lastBytes) {
        t.lastBytes = dlNow;
        t.lastChange = now;
        if (t.observer) t.observer->OnTransferProgress(dlNow, dlTotal > 0 ? dlTotal : -1);
    } else if (t.watchStall && now - t.lastChange >= t.client->timeouts_.stall) {
        t.stalled = true;
        return 1;
    }
    return 0;
}

void FtpClient::Prepare(const std::string& url, Transfer& transfer) {
    CURL* c = static_cast<CURL*>(curl_);
    // The reset keeps the open control connection, so the log-on happens once.
    curl::EasyReset(c);
    transfer.client = this;
    curl::SetOption(c, CURLOPT_URL, url.c_str());
    curl::SetOption(c, CURLOPT_PROTOCOLS_STR, "ftp");
    const bool viaFirewall = logon_.firewallType == 1;
    curl::SetOption(c, CURLOPT_USERNAME, viaFirewall ? logon_.firewall.user.c_str() : logon_.user.c_str());
    curl::SetOption(c, CURLOPT_PASSWORD,
                    viaFirewall ? logon_.firewall.password.c_str() : logon_.password.c_str());
    if (!logon_.account.empty()) curl::SetOption(c, CURLOPT_FTP_ACCOUNT, logon_.account.c_str());
    curl::SetOption(c, CURLOPT_FTPPORT, logon_.passive ? nullptr : "-");
    curl::SetOption(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeouts_.connect.count()));
    curl::SetOption(c, CURLOPT_ACCEPTTIMEOUT_MS, static_cast<long>(timeouts_.connect.count()));
    const long responseSeconds =
        std::max<long>(1, static_cast<long>((timeouts_.response.count() + 999) / 1000));
    curl::SetOption(c, CURLOPT_SERVER_RESPONSE_TIMEOUT, responseSeconds);
    // Back-stop of the stall watch: libcurl's own low-speed limit.
    const long stallSeconds = std::max<long>(1, static_cast<long>((timeouts_.stall.count() + 999) / 1000));
    curl::SetOption(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl::SetOption(c, CURLOPT_LOW_SPEED_TIME, stallSeconds + 1);
    curl::SetOption(c, CURLOPT_NOSIGNAL, 1L);
    curl::SetOption(c, CURLOPT_NOPROGRESS, 0L);
    curl::SetOption(c, CURLOPT_XFERINFOFUNCTION, &FtpClient::OnXferInfo);
    curl::SetOption(c, CURLOPT_XFERINFODATA, &transfer);
    curl::SetOption(c, CURLOPT_TRANSFERTEXT, 0L);
}

FtpResult FtpClient::Perform(Transfer& transfer) {
    CURL* c = static_cast<CURL*>(curl_);
    char errorText[CURL_ERROR_SIZE] = {0};
    curl::SetOption(c, CURLOPT_ERRORBUFFER, errorText);
    const CURLcode rc = curl::Perform(c);
    curl::SetOption(c, CURLOPT_ERRORBUFFER, nullptr);
    lastError_ = errorText[0] ? errorText : curl::StrError(rc);
    if (rc == CURLE_OK) {
        lastError_.clear();
        return FtpResult::kOk;
    }
    if (transfer.cancelled) return FtpResult::kCancelled;
    if (transfer.stalled) {
        lastError_ = "the transfer stalled";
        return FtpResult::kNetwork;
    }
    switch (rc) {
    case CURLE_LOGIN_DENIED:
        return FtpResult::kLoginDenied;
    case CURLE_REMOTE_ACCESS_DENIED:
    case CURLE_REMOTE_FILE_NOT_FOUND:
    case CURLE_FTP_COULDNT_RETR_FILE:
    case CURLE_FTP_COULDNT_SET_TYPE:
    case CURLE_QUOTE_ERROR:
    case CURLE_URL_MALFORMAT:
        return FtpResult::kRefused;
    case CURLE_WRITE_ERROR:
        return FtpResult::kLocalFile;
    case CURLE_ABORTED_BY_CALLBACK:
        return FtpResult::kCancelled;
    default:
        return FtpResult::kNetwork;
    }
}

FtpResult FtpClient::LogOn() {
    if (!curl_) return FtpResult::kNetwork;
    if (!hostValid_) {
        lastError_ = "the server name is not a host name";
        return FtpResult::kRefused;
    }
    Transfer t;
    Prepare(UrlFor("", true), t);
    curl::SetOption(static_cast<CURL*>(curl_), CURLOPT_NOBODY, 1L);
    return Perform(t);
}

FtpResult FtpClient::List(const std::string& remoteDir, std::vector<std::string>& names) {
    names.clear();
    if (!curl_ || !hostValid_) return FtpResult::kNetwork;
    Transfer t;
    std::string body;
    Prepare(UrlFor(remoteDir, true), t);
    CURL* c = static_cast<CURL*>(curl_);
    curl::SetOption(c, CURLOPT_DIRLISTONLY, 1L);
    curl::SetOption(c, CURLOPT_WRITEFUNCTION, &WriteToString);
    curl::SetOption(c, CURLOPT_WRITEDATA, &body);
    t.watchStall = true;
    const FtpResult r = Perform(t);
    if (r != FtpResult::kOk) return r;
    size_t start = 0;
    while (start < body.size()) {
        size_t end = body.find('\n', start);
        if (end == std::string::npos) end = body.size();
        std::string name = body.substr(start, end - start);
        if (!name.empty() && name.back() == '\r') name.pop_back();
        if (!name.empty()) names.push_back(std::move(name));
        start = end + 1;
    }
    return r;
}

FtpResult FtpClient::ModificationTime(const std::string& remotePath, std::int64_t& unixTime) {
    unixTime = -1;
    if (!curl_ || !hostValid_) return FtpResult::kNetwork;
    Transfer t;
    Prepare(UrlFor(remotePath, false), t);
    CURL* c = static_cast<CURL*>(curl_);
    curl::SetOption(c, CURLOPT_NOBODY, 1L);
    curl::SetOption(c, CURLOPT_FILETIME, 1L);
    const FtpResult r = Perform(t);
    if (r != FtpResult::kOk) return r;
    curl_off_t time = -1;
    if (curl::GetInfo(c, CURLINFO_FILETIME_T, &time) != CURLE_OK || time < 0) {
        lastError_ = "the server gave no modification time";
        return FtpResult::kRefused;
    }
    unixTime = time;
    return r;
}

FtpResult FtpClient::Download(const std::string& remotePath, const std::filesystem::path& localPath,
                              FtpProgressObserver* observer) {
    if (!curl_ || !hostValid_) return FtpResult::kNetwork;
    const std::filesystem::path partial = PartialPath(localPath);
    std::FILE* file = std::fopen(partial.c_str(), "wb");
    if (!file) {
        lastError_ = "cannot write " + partial.string();
        return FtpResult::kLocalFile;
    }
    Transfer t;
    t.observer = observer;
    t.watchStall = true;
    Prepare(UrlFor(remotePath, false), t);
    CURL* c = static_cast<CURL*>(curl_);
    curl::SetOption(c, CURLOPT_WRITEFUNCTION, &WriteToFile);
    curl::SetOption(c, CURLOPT_WRITEDATA, file);
    if (observer) observer->OnTransferStart(remotePath, -1);
    FtpResult r = Perform(t);
    if (std::fclose(file) != 0 && r == FtpResult::kOk) {
        r = FtpResult::kLocalFile;
        lastError_ = "cannot write " + partial.string();
    }
    std::error_code ec;
    if (r == FtpResult::kOk) {
        if (!CommitReplacement(partial, localPath)) {
            r = FtpResult::kLocalFile;
            lastError_ = "cannot rename " + partial.string();
        }
    }
    if (r != FtpResult::kOk) std::filesystem::remove(partial, ec);
    if (observer) observer->OnTransferEnd(r == FtpResult::kOk);
    return r;
}

void FtpClient::LogOff() {
    if (curl_) {
        // Cleaning the handle sends QUIT on the open connection; a new handle stays usable.
        curl::EasyCleanup(static_cast<CURL*>(curl_));
        curl_ = curl::EasyInit();
    }
}

} // namespace quarn
