// Text made safe for the keyword-exclusion pages (escaping itself is output/HtmlText.h's):
// percent-encoded link targets and word file names, and the Arabic form of a percent-escaped
// UTF-8 text.
#pragma once

#include <string>
#include <string_view>

namespace quarn {

// Every byte that keep refuses as %XX (upper-case hex digits).
std::string PercentEscaped(std::string_view text, bool (*keep)(unsigned char));
// Every byte outside the unreserved set (letters, digits, "-._~") and '/' as %XX.
std::string PercentEncodedPath(std::string_view text);
// HTML for right-to-left scripts: Arabic letters as their windows-1256 bytes, other letters
// above U+0100 as "&#NNNNN;", and the plain bytes escaped; wrapped in <SPAN lang=ar-sa> when
// an Arabic letter occurred.
std::string EncodeArabicHtml(std::string_view text);

} // namespace quarn
