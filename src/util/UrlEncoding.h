// Percent-encoding of texts that go into a URL's query.
#pragma once

#include <string>
#include <string_view>

namespace quarn {

// Every byte but letters, digits and "-._~" as %XX; with plusForBlank a blank becomes "+".
std::string PercentEncode(std::string_view text, bool plusForBlank = false);

} // namespace quarn
