// Text made safe for the keyword-exclusion pages: HTML escaping, percent-encoded link targets,
// the Arabic form of a percent-escaped UTF-8 text, and the file-name form of a word.
#pragma once

#include <string>
#include <string_view>

namespace quarn {

// '&', '<', '>', '"' and '\'' as character references; other bytes unchanged.
std::string HtmlEscaped(std::string_view text);
// Every byte that keep refuses as %XX (upper-case hex digits).
std::string PercentEscaped(std::string_view text, bool (*keep)(unsigned char));
// Every byte outside the unreserved set (letters, digits, "-._~") and '/' as %XX.
std::string PercentEncodedPath(std::string_view text);
// HTML for right-to-left scripts: Arabic letters as their windows-1256 bytes, other letters
// above U+0100 as "&#NNNNN;", and the plain bytes escaped; wrapped in <SPAN lang=ar-sa> when
// an Arabic letter occurred.
std::string EncodeArabicHtml(std::string_view text);

} // namespace quarn
