// The short (host) form of an external referrer, under which the external-referrer statistics
// and the short-referrer dictionary know it.
#pragma once

#include <string>
#include <string_view>

namespace quarn {

// Reduces a referrer URL to its host: "http://" dropped, "www." put in front when the host does
// not begin with "www", "https://" kept. False for "-", an empty text or a text without a host;
// out is then unchanged. Reads at most the first 254 characters.
bool ShortReferrer(std::string_view referrer, std::string& out);

} // namespace quarn
