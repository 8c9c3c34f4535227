#include "platform/Request.h"

#include "platform/Curl.h"

#include <string_view>

namespace quarn {

namespace {

using Clock = std::chrono::steady_clock;

constexpr char kGetAccept[] =
    "Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, application/vnd.ms-excel, "
    "application/msword, application/vnd.ms-powerpoint, */*";

struct Exchange {
    HttpReply* reply = nullptr;
    const HttpLimits* limits = nullptr;
    const std::atomic<bool>* cancel = nullptr;
    Clock::time_point lastProgress = Clock::now();
    curl_off_t lastBytes = -1;
    bool stalled = false;
    bool cancelled = false;
    bool responseSeen = false; // a reply header came since the last request went out
};

size_t OnBody(char* data, size_t size, size_t count, void* target) {
    auto& x = *static_cast<Exchange*>(target);
    const size_t n = size * count;
    std::string& body = x.reply->body;
    const size_t room = x.limits->cap > body.size() ? x.limits->cap - body.size() : 0;
    if (n > room) {
        // What fits is kept; a short count ends the transfer, which counts as a read reply.
        body.append(data, room);
        x.reply->cut = true;
        return room;
    }
    body.append(data, n);
    return n;
}

size_t OnHeader(char* data, size_t size, size_t count, void* target) {
    auto& x = *static_cast<Exchange*>(target);
    const std::string_view line(data, size * count);
    // Each reply of a redirect chain (and an interim 100) starts afresh.
    if (line.rfind("HTTP/", 0) == 0) x.reply->headerText.clear();
    x.responseSeen = true;
    x.reply->headerText.append(line);
    return size * count;
}

int OnDebug(CURL*, curl_infotype type, char* data, size_t size, void* target) {
    auto& x = *static_cast<Exchange*>(target);
    if (type == CURLINFO_HEADER_OUT || type == CURLINFO_DATA_OUT) {
        if (type == CURLINFO_HEADER_OUT && x.responseSeen) {
            x.reply->requestText.clear();
            x.responseSeen = false;
        }
        x.reply->requestText.append(data, size);
    }
    return 0;
}

int OnProgress(void* target, curl_off_t, curl_off_t dlNow, curl_off_t, curl_off_t ulNow) {
    auto& x = *static_cast<Exchange*>(target);
    if (x.cancel && x.cancel->load()) {
        x.cancelled = true;
        return 1;
    }
    const auto now = Clock::now();
    const curl_off_t bytes = dlNow + ulNow;
    if (bytes != x.lastBytes) {
        x.lastBytes = bytes;
        x.lastProgress = now;
    } else if (now - x.lastProgress > x.limits->stall) {
        x.stalled = true;
        return 1;
    }
    return 0;
}

// Header lines separated by CR LF (a bare LF is taken as well); empty lines are dropped.
curl_slist* AppendHeaderLines(curl_slist* list, std::string_view text) {
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (!line.empty() && line.find('\r') == std::string_view::npos)
            list = curl::SlistAppend(list, std::string(line).c_str());
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return list;
}

} // namespace

void InitCurlOnce() { curl::Library(); }

int Request::SendRequest(const std::string& url, const std::string* extraHeaders, const std::string* body,
                         HttpReply& reply, const HttpLimits& limits, const std::atomic<bool>* cancel) {
    InitCurlOnce();
    reply = HttpReply{};
    CURL* handle = curl::EasyInit();
    if (!handle) {
        reply.error = "the HTTP client could not be set up";
        return 1;
    }
    Exchange x;
    x.reply = &reply;
    x.limits = &limits;
    x.cancel = cancel;

    const bool post = body != nullptr;
    curl_slist* headers = nullptr;
    if (!post) headers = curl::SlistAppend(headers, kGetAccept);
    if (extraHeaders) headers = AppendHeaderLines(headers, *extraHeaders);
    // No "Expect: 100-continue" round trip before a large form.
    if (post) headers = curl::SlistAppend(headers, "Expect:");

    curl::SetOption(handle, CURLOPT_URL, url.c_str());
    curl::SetOption(handle, CURLOPT_DEFAULT_PROTOCOL, "http");
    curl::SetOption(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    curl::SetOption(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl::SetOption(handle, CURLOPT_FOLLOWLOCATION, 1L);
    curl::SetOption(handle, CURLOPT_MAXREDIRS, limits.maxRedirects);
    curl::SetOption(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    curl::SetOption(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    curl::SetOption(handle, CURLOPT_NOSIGNAL, 1L);
    curl::SetOption(handle, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits.connect.count()));
    curl::SetOption(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(limits.total.count()));
    curl::SetOption(handle, CURLOPT_USERAGENT, "Mozilla/4.0");
    curl::SetOption(handle, CURLOPT_HTTPHEADER, headers);
    if (post) {
        curl::SetOption(handle, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
        curl::SetOption(handle, CURLOPT_POST, 1L);
        curl::SetOption(handle, CURLOPT_POSTFIELDS, body->data());
        curl::SetOption(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->size()));
    } else {
        curl::SetOption(handle, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_0));
        curl::SetOption(handle, CURLOPT_HTTPGET, 1L);
        // Asked for and decoded here, so callers always see plain text.
        curl::SetOption(handle, CURLOPT_ACCEPT_ENCODING, "gzip, deflate");
    }
    curl::SetOption(handle, CURLOPT_WRITEFUNCTION, OnBody);
    curl::SetOption(handle, CURLOPT_WRITEDATA, &x);
    curl::SetOption(handle, CURLOPT_HEADERFUNCTION, OnHeader);
    curl::SetOption(handle, CURLOPT_HEADERDATA, &x);
    curl::SetOption(handle, CURLOPT_DEBUGFUNCTION, OnDebug);
    curl::SetOption(handle, CURLOPT_DEBUGDATA, &x);
    curl::SetOption(handle, CURLOPT_VERBOSE, 1L);
    curl::SetOption(handle, CURLOPT_NOPROGRESS, 0L);
    curl::SetOption(handle, CURLOPT_XFERINFOFUNCTION, OnProgress);
    curl::SetOption(handle, CURLOPT_XFERINFODATA, &x);
    char errorText[CURL_ERROR_SIZE] = {};
    curl::SetOption(handle, CURLOPT_ERRORBUFFER, errorText);

    const CURLcode code = curl::Perform(handle);
    curl::GetInfo(handle, CURLINFO_RESPONSE_CODE, &reply.status);
    curl::EasyCleanup(handle);
    curl::SlistFreeAll(headers);

    if (code == CURLE_OK || (code == CURLE_WRITE_ERROR && reply.cut)) return 0;
    reply.cut = false;
    reply.body.clear();
    if (x.cancelled)
        reply.error = "cancelled";
    else if (x.stalled)
        reply.error = "the server stopped sending";
    else
        reply.error = errorText[0] ? errorText : curl::StrError(code);
    return 1;
}

} // namespace quarn
