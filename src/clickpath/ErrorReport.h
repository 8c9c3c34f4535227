// The error report to the maker's web service.
#pragma once

#include <atomic>
#include <string_view>

namespace quarn {

// Sends text (8-bit, percent-encoded on the way) as an error report on a thread of its own and
// returns at once; the outcome is not reported. Without a service address nothing is sent.
void SendErrorReport(std::string_view text);

// The same exchange on the caller's thread: true when the service answered.
bool SendErrorReportNow(std::string_view text, const std::atomic<bool>* cancel = nullptr);

} // namespace quarn
