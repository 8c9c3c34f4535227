// The browser text of a user agent: the family and version a person's browser announces
// (MSIE 8.0, Firefox/3.6.3, Chrome/12.0, Opera/9.80), or a short form of an agent of a W3C
// extended log, where spaces are written as '+'.
#pragma once

#include <string>
#include <string_view>

namespace quarn {

// Replaces the agent by its browser text; an empty agent stays empty. Only the first 997
// characters are examined.
void ExtractBrowserName(std::string& agent);

// The '+'-based reduction of an agent read from a W3C extended log ("-" when nothing remains).
std::string ReducePlusAgent(std::string_view agent);

} // namespace quarn
