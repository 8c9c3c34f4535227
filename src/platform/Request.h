// The small HTTP client every exchange of the program goes through: one request per call over
// libcurl, http and https only, certificates checked, every wait bounded, the reply capped.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <string>

namespace quarn {

// The bounds of one exchange. Callers pick the cap; tests make the times small.
struct HttpLimits {
    std::chrono::milliseconds connect{10000}; // TCP and TLS set-up
    std::chrono::milliseconds total{30000};   // the whole exchange, redirects included
    std::chrono::milliseconds stall{15000};   // no byte received for this long ends it
    std::size_t cap = 1000000;                // body bytes kept (after decoding)
    long maxRedirects = 5;
};

struct HttpReply {
    std::string requestText; // the request as sent (last one when redirected)
    std::string headerText;  // status line and header lines of the final reply
    std::string body;        // decoded body, at most the cap
    long status = 0;         // HTTP status of the final reply; 0 when none came
    bool cut = false;        // the body reached the cap and the rest was not read
    std::string error;       // why the request failed; empty on success
};

// Loads the network library and makes its process-wide set-up once; every user calls it before
// its first handle.
void InitCurlOnce();

class Request {
  public:
    // GET (body null) or POST of body to url. extraHeaders: header lines separated by CR LF, or
    // null. cancel (may be null) is polled while waiting and ends the exchange when raised.
    // 0 when a reply was read (any status; a body cut at the cap counts as read), 1 otherwise.
    static int SendRequest(const std::string& url, const std::string* extraHeaders, const std::string* body,
                           HttpReply& reply, const HttpLimits& limits = {},
                           const std::atomic<bool>* cancel = nullptr);
};

} // namespace quarn
