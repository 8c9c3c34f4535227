#include "ppc/VisitRows.h"

#include <gtest/gtest.h>

namespace quarn {
namespace {

std::vector<ClickAbuseRecord> Clicks(std::vector<std::int32_t> times) {
    std::vector<ClickAbuseRecord> out;
    for (std::int32_t t : times) {
        ClickAbuseRecord r;
        r.address = "10.0.0.1";
        r.cookie = "ck";
        r.clickTime = t;
        out.push_back(r);
    }
    return out;
}

TEST(VisitRows, ClickBots) {
    struct Case {
        std::vector<std::int32_t> times;
        bool bot;
    } cases[] = {
        {{0, 100, 201, 300}, true},     {{0, 50, 100, 150}, false},
        {{0, 100, 200, 305}, false},    {{0, 100, 200}, false},
        {{0, 58, 118, 178}, true},      {{0, 58, 116, 174}, false},
        {{0, 10, 110, 210, 310}, true}, {{}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsClickBot(Clicks(c.times)), c.bot) << c.times.size();
}

TEST(VisitRows, MarksInPrecedence) {
    SharedDialupRanges shared;
    shared.Load({"10.20"});
    const ProxyAddresses proxies{{"10.20.0.1", 1}, {"10.0.0.2", 0}, {"10.0.0.3", 2}, {"10.0.0.4", 1}};
    struct Case {
        const char* address;
        bool spider;
        bool bot;
        const char* specificity;
        const char* text;
        const char* html;
    } cases[] = {
        {"10.20.0.1", true, true, "x", "AOL shared IP", "AOL sharedIP"},
        {"10.0.0.2", true, true, "x", "spider", "spider"},
        {"10.0.0.2", false, true, "x", "tranp. proxy", "transp. proxy"},
        {"10.0.0.3", false, true, "x", "anon. proxy", "anon. proxy"},
        {"10.0.0.9", false, true, "x", " click bot ", " click bot "},
        {"10.0.0.9", false, false, "translator", "translator", "translator"},
        {"10.0.0.9", false, false, "", "   -----  ", "   -----  "},
    };
    for (const Case& c : cases) {
        auto clicks =
            Clicks(c.bot ? std::vector<std::int32_t>{0, 100, 201, 300} : std::vector<std::int32_t>{0});
        for (auto& r : clicks) {
            r.address = c.address;
            r.spider = c.spider;
            r.specificity = c.specificity;
        }
        SectionTexts out;
        WriteVisitRows(clicks, {&shared, &proxies, {}, false, false}, out);
        EXPECT_NE(out.text.find(std::string("\t") + c.text + "\t"), std::string::npos) << c.address << c.text;
        EXPECT_NE(out.html.find(std::string("<FONT size=2>") + c.html + "</FONT>"), std::string::npos)
            << c.html;
        EXPECT_NE(out.csv.find(std::string(",\"") + c.html + "\","), std::string::npos) << c.html;
    }
}

TEST(VisitRows, FieldFormsAndCuts) {
    ClickAbuseRecord r;
    r.clickTime = 86400 + 3661;
    r.pageId = 4;
    struct Case {
        std::string address, cookie, country, referrer, phrase, clickId;
        bool unicode;
        std::string line;
    } cases[] = {
        {"", "", "", "", "", "", false,
         "-\t 1992/01/02 01:01:01\tno cookie\t-\t   -----  \t-\t/p    \t       No gclid available\n"},
        {"10.0.0.1", "c", "France", "http://r.test", "blue", "G1", false,
         "10.0.0.1\t 1992/01/02 01:01:01\tc   \tFrance\t   -----  \thttp://r.test?q=blue\t/p    \tG1\n"},
        {std::string(40, 'a'), std::string(40, 'b'), std::string(30, 'c'), std::string(300, 'd'), "", "G",
         false,
         std::string(31, 'a') + "\t 1992/01/02 01:01:01\t" + std::string(29, 'b') + "\t" +
             std::string(25, 'c') + "\t   -----  \t" + std::string(67, 'd') + "\t/p    \tG\n"},
        {"x", "yy", "z", std::string(300, 'd'), "", "G", true,
         "x\t 1992/01/02 01:01:01\tyy\tz\t   -----  \t" + std::string(240, 'd') + "\t/p    \tG\n"},
    };
    for (const Case& c : cases) {
        r.address = c.address;
        r.cookie = c.cookie;
        r.country = c.country;
        r.referrer = c.referrer;
        r.phrase = c.phrase;
        r.clickId = c.clickId;
        SectionTexts out;
        EXPECT_FALSE(WriteVisitRows(
            {r}, {nullptr, nullptr, [](std::int32_t id) { return id == 4 ? "/p" : ""; }, false, c.unicode},
            out));
        EXPECT_EQ(out.text, c.line);
    }
    // An unknown page shows as a blank; the HTML and CSV forms leave a missing click id empty.
    r.pageId = 5;
    r.clickId.clear();
    SectionTexts out;
    WriteVisitRows({r}, {}, out);
    EXPECT_NE(out.text.find("\t      \t"), std::string::npos);
    EXPECT_NE(out.html.find("<TD align=right ><FONT size=2></FONT></TD></TR>\n "), std::string::npos);
    EXPECT_EQ(out.csv.substr(out.csv.size() - 4), ",\"\"\n");
}

TEST(VisitRows, LogTextsCannotBreakTheForms) {
    ClickAbuseRecord r;
    r.address = "10.0.0.1";
    r.cookie = "=cmd|' /C calc'!A0";
    r.referrer = "http://x.test/<script>alert(1)</script>";
    r.clickId = "a\"b";
    r.quickClicks = true;
    SectionTexts out;
    EXPECT_TRUE(WriteVisitRows({r}, {}, out));
    EXPECT_EQ(out.html.find("<script>"), std::string::npos);
    EXPECT_NE(out.html.find("&lt;script&gt;alert(1)&lt;/script&gt;"), std::string::npos);
    EXPECT_EQ(out.html.rfind("<TR><TD align=left><FONT size=2>[NC?]</FONT></TD> ", 0), 0u);
    EXPECT_EQ(out.csv.rfind("[NC?] \"10.0.0.1\",", 0), 0u);
    EXPECT_NE(out.csv.find(",\"'=cmd|' /C calc'!A0'\","), std::string::npos);
    EXPECT_NE(out.csv.find(",\"a\"\"b\"\n"), std::string::npos);
    EXPECT_EQ(out.text.rfind("[NC?] 10.0.0.1\t", 0), 0u);

    // Grouped by cookie, the cookie leads in all three forms.
    SectionTexts byCookie;
    WriteVisitRows({r}, {nullptr, nullptr, {}, true, false}, byCookie);
    EXPECT_EQ(byCookie.csv.rfind("[NC?] \"'=cmd", 0), 0u);
    EXPECT_NE(byCookie.csv.find(",\"'10.0.0.1'\","), std::string::npos);
    EXPECT_NE(byCookie.html.find("<TD align=left><FONT size=2>=cmd"), std::string::npos);
    EXPECT_EQ(byCookie.text.rfind("=cmd|' /C calc'!A0\t 1992", 0), 0u);
    EXPECT_NE(byCookie.text.find("\t[NC?] 10.0.0.1\t"), std::string::npos);
}

// The rows are UTF-8; a Unicode project's text lines show its percent-escaped UTF-8 decoded,
// while the CSV and HTML forms keep the escapes as logged.
TEST(VisitRows, UnicodeProjectsDecodeTheTextLines) {
    ClickAbuseRecord r;
    r.address = "10.0.0.1";
    r.cookie = "caf\xe9";
    r.referrer = "http://www.search.test/search";
    r.phrase = "%D0%96%D0%96+%D8%A7";
    r.pageId = 4;
    const auto page = [](std::int32_t) { return std::string("/%D0%96.html"); };
    struct Case {
        bool unicode;
        const char* text; // what the text line holds
        const char* absent;
    } cases[] = {
        {true, "\xD0\x96\xD0\x96+", "%D0%96"},
        {true, "\t/\xD0\x96.html", "%D8%A7"},
        {false, "?q=%D0%96%D0%96+%D8%A7\t/%D0%96.html", "\xD0\x96"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        SectionTexts out;
        WriteVisitRows({r}, {nullptr, nullptr, page, false, c.unicode}, out);
        EXPECT_NE(out.text.find(c.text), std::string::npos) << out.text;
        EXPECT_EQ(out.text.find(c.absent), std::string::npos) << out.text;
        EXPECT_NE(out.text.find("caf\xC3\xA9"), std::string::npos);
        EXPECT_NE(out.csv.find("'caf\xC3\xA9'"), std::string::npos);
        EXPECT_NE(out.csv.find("?q=%D0%96%D0%96+%D8%A7"), std::string::npos);
        EXPECT_NE(out.html.find("/%D0%96.html"), std::string::npos);
    }
}

} // namespace
} // namespace quarn
