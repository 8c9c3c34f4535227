// The error report to the maker's web service.
#pragma once

#include <string_view>

namespace quarn {

// Sends text (8-bit) as an error report. Failures are not reported to the caller. Until the
// HTTP exchanges exist this sends nothing: no text leaves the machine.
void SendErrorReport(std::string_view text);

} // namespace quarn
