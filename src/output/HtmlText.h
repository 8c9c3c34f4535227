// The texts of the HTML report pages: escaping, the 60-character wrap, link targets, the
// Arabic (windows-1256) form of cells, page aliases and header line breaks. Every text that comes
// from a log, an imported file or a setting reaches a page only through these functions.
#pragma once

#include <string>
#include <string_view>

namespace quarn {

inline constexpr std::size_t kHtmlWrapWidth = 60;

// & < > " ' as character entities; every other byte as it is.
std::string HtmlEscape(std::string_view raw);
// Escapes the text; texts longer than 60 characters are cut into 60-character chunks of the raw
// text first, joined by "<br>" (an entity is never split).
std::string WrapHtmlText(std::string_view raw);
// A link target fit for an attribute: bytes that may not stand in a URL (controls, blanks,
// quotes, angle brackets, bytes above 127 and a '%' not followed by two hex digits) are
// percent-encoded, then the result is escaped.
std::string HtmlLinkTarget(std::string_view target);

// What the pages' cell encoding depends on.
struct HtmlTextMode {
    bool arabic = false; // the program-wide Arabic (windows-1256) setting
};

// A cell shown in the first column or in a detail row: with the Arabic setting, percent-escaped
// UTF-8 is shown as windows-1256 bytes and character references (a "<SPAN lang=ar-sa>" around
// Arabic text); otherwise, or when that gives no reference nor Arabic byte, WrapHtmlText.
std::string FormatHtmlCell(std::string_view raw, const HtmlTextMode& mode);
// The anchor text of a link to the analysed site: cut at 60 characters, with the Arabic
// setting each chunk in the link form of the windows-1256 encoding.
std::string FormatHtmlLinkText(std::string_view raw, const HtmlTextMode& mode);

// A page alias: characters below 256 as escaped bytes, the others as "&#%5.5d;"; with wrap, cut
// into 60-character chunks joined by "<br>".
std::string HtmlAliasText(std::u16string_view alias, bool wrap);

// A column header: the first backslash-n pair becomes "<br>", the rest is escaped; "%%" shows "%".
std::string HeaderLineBreakToHtml(std::string_view header);

} // namespace quarn
