#include "clickpath/ErrorReport.h"

#include <string>
#include <thread>

#include "clickpath/HttpExchanges.h"
#include "clickpath/WebServices.h"
#include "platform/Request.h"
#include "util/UrlEncoding.h"

namespace quarn {

namespace {

bool Send(const std::string& url, const HttpLimits& limits, const std::atomic<bool>* cancel) {
    HttpReply reply;
    return Request::SendRequest(url, nullptr, nullptr, reply, limits, cancel) == 0;
}

} // namespace

bool SendErrorReportNow(std::string_view text, const std::atomic<bool>* cancel) {
    const std::string url = ServiceUrl("/error_vista.php?id=" + PercentEncode(text));
    return !url.empty() && Send(url, CurrentWebServiceSettings().errorReport, cancel);
}

void SendErrorReport(std::string_view text) {
    const std::string url = ServiceUrl("/error_vista.php?id=" + PercentEncode(text));
    if (url.empty()) return;
    InitCurlOnce();
    // The thread owns copies of everything it uses, so it may outlive its caller.
    std::thread([url, limits = CurrentWebServiceSettings().errorReport] {
        Send(url, limits, nullptr);
    }).detach();
}

} // namespace quarn
