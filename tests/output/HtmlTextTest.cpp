#include "output/HtmlText.h"

#include <gtest/gtest.h>

#include <string>

namespace quarn {
namespace {

TEST(HtmlText, EscapesEveryMarkupCharacter) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"<script>alert(1)</script>", "&lt;script&gt;alert(1)&lt;/script&gt;"},
        {"say \"hi\" & 'bye'", "say &quot;hi&quot; &amp; &#39;bye&#39;"},
        {"</a>", "&lt;/a&gt;"},
        {"%00", "%00"},
        {"&amp;", "&amp;amp;"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HtmlEscape(c.in), c.out) << c.in;
}

TEST(HtmlText, WrapCutsTheRawTextAt60Characters) {
    const std::string sixty(60, 'a');
    EXPECT_EQ(WrapHtmlText(sixty), sixty);
    EXPECT_EQ(WrapHtmlText(sixty + "b"), sixty + "<br>b");
    EXPECT_EQ(WrapHtmlText(sixty + sixty + "c"), sixty + "<br>" + sixty + "<br>c");
    // The cut is made in the raw text, so an entity is never split.
    const std::string ampAt60 = std::string(59, 'a') + "&";
    EXPECT_EQ(WrapHtmlText(ampAt60), std::string(59, 'a') + "&amp;");
    EXPECT_EQ(WrapHtmlText(ampAt60 + "<"), std::string(59, 'a') + "&amp;<br>&lt;");
}

TEST(HtmlText, LinkTargetsArePercentEncodedThenEscaped) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"http://www.example.com/a b.html", "http://www.example.com/a%20b.html"},
        {"/x\"><script>", "/x%22%3E%3Cscript%3E"},
        {"/p?a=1&b=2", "/p?a=1&amp;b=2"},
        {"/q%20r%00", "/q%20r%00"},
        {"/100%", "/100%25"},
        {"/o'k", "/o%27k"},
        {"/caf\xE9", "/caf%E9"},
        {"javascript:x", "javascript:x"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HtmlLinkTarget(c.in), c.out) << c.in;
}

TEST(HtmlText, HeaderLineBreaksAndPercentHeaders) {
    EXPECT_EQ(HeaderLineBreakToHtml("Nb\\nVisitors"), "Nb<br>Visitors");
    EXPECT_EQ(HeaderLineBreakToHtml("a\\nb\\nc"), "a<br>b\\nc");
    EXPECT_EQ(HeaderLineBreakToHtml("%%"), "%");
    EXPECT_EQ(HeaderLineBreakToHtml("%"), "%");
    EXPECT_EQ(HeaderLineBreakToHtml("<b>Sales</b>"), "&lt;b&gt;Sales&lt;/b&gt;");
}

TEST(HtmlText, AliasesShowWideCharactersAsReferences) {
    EXPECT_EQ(HtmlAliasText(u"Home <1>", false), "Home &lt;1&gt;");
    EXPECT_EQ(HtmlAliasText(u"\u0627\u00e9", false), "&#01575;\xE9");
    const std::u16string longAlias(61, u'x');
    EXPECT_EQ(HtmlAliasText(longAlias, true), std::string(60, 'x') + "<br>x");
    EXPECT_EQ(HtmlAliasText(longAlias, false), std::string(61, 'x'));
}

TEST(HtmlText, ArabicCellsUseTheirCodePageBytesAndReferences) {
    const HtmlTextMode arabic{true};
    // Alef alone: its windows-1256 byte, inside the Arabic span.
    EXPECT_EQ(FormatHtmlCell("%d8%a7", arabic), "<SPAN lang=ar-sa>\xC7</SPAN>");
    // The ligature as its reference.
    EXPECT_EQ(FormatHtmlCell("%ef%b7%b2", arabic), "&#65010;");
    // Cyrillic (decoded, not Arabic) as a reference; markup characters around it stay escaped.
    EXPECT_EQ(FormatHtmlCell("<%d0%b1>", arabic), "&lt;&#01073;&gt;");
    // Nothing special decoded: the raw text wrapped and escaped.
    EXPECT_EQ(FormatHtmlCell("<b>%41", arabic), "&lt;b&gt;%41");
    EXPECT_EQ(FormatHtmlCell("%d8%a7", HtmlTextMode{false}), "%d8%a7");
    // A link's anchor keeps its markup escaped in the Arabic link form too.
    EXPECT_EQ(FormatHtmlLinkText("/\"%d8%a7", arabic), "<SPAN lang=ar-sa>/&quot;\xC7</SPAN>");
}

} // namespace
} // namespace quarn
