#include "util/UrlFunctions.h"

#include <gtest/gtest.h>

#include "util/SiteContext.h"

namespace quarn {
namespace {

TEST(UrlFunctions, EquivalentUrls) {
    struct Case {
        const char* a;
        const char* b;
        bool iis;
        const char* defaultPage;
        bool expected;
    } cases[] = {
        {"/shop/", "/shop", false, "", true},
        {"/shop/", "/shop/index.html", false, "", true},
        {"/shop/", "/shop/index.htm", false, "", true},
        {"/shop/", "/shop/INDEX.HTML", false, "", false},
        {"/shop/", "/shop/default.aspx", false, "", false},
        {"/shop/", "/shop/default.aspx", true, "", true},
        {"/shop/", "/shop/Default.asp", true, "", true},
        {"/shop/", "/shop/DEFAULT.ASP", true, "", false},
        {"/Shop/", "/shop/", false, "", true},
        {"/a/", "/b/", false, "", false},
        {"", "", false, "", false},
        {"", "/", false, "", false},
        {"/shop", "/shop/index.html", false, "",
         false}, // neither ends... only one ends with '/'? no: both not
        {"/shop/", "/shop/home.php", false, "/home.php", true},
        {"/shop/", "/shop/index.html", false, "/home.php", true}, // built-ins still count
        {"/shop/", "/shop/other.php", false, "/home.php", false},
        {"/shop/", "/shopx", false, "", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isEquivalentURL(c.a, c.b, c.iis, c.defaultPage), c.expected) << c.a << " | " << c.b;
        EXPECT_EQ(isEquivalentURL(c.b, c.a, c.iis, c.defaultPage), c.expected) << c.b << " | " << c.a;
    }
}

TEST(UrlFunctions, NormalizeDefaultPage) {
    struct Case {
        const char* url;
        bool iis;
        const char* defaultPage;
        const char* expected;
    } cases[] = {
        {"/index.htm", false, "", "/"},
        {"/a/index.html", false, "", "/a/"},
        {"/a/index.html?x=1", false, "", "/a/?x=1"},
        {"/a/xindex.html", false, "", "/a/xindex.html"},
        {"/a/default.asp", false, "", "/a/default.asp"},
        {"/a/default.asp", true, "", "/a/"},
        {"/a/Default.aspx?q", true, "", "/a/?q"},
        {"/index.h", false, "", "/index.h"}, // shorter than 10
        {"", false, "", ""},
        {"/shop/home.php?x=1", false, "/home.php", "/shop/?x=1"},
        {"/shop/index.html", false, "/home.php", "/shop/index.html"},
        {"/home.php", false, "/home.php", "/"},
        {"home.php", false, "/home.php", "home.php"},
    };
    for (const Case& c : cases) {
        std::string url = c.url;
        NormalizeDefaultPage(url, c.iis, c.defaultPage);
        EXPECT_EQ(url, c.expected) << c.url;
    }
}

TEST(UrlFunctions, SiteContextDefaultPageAndDomain) {
    SiteContext site;
    EXPECT_EQ(site.siteDomain, "xxx");
    EXPECT_EQ(site.savedSiteDomain, "shon");
    site.SetSiteDomain("example.com");
    EXPECT_EQ(site.siteDomain, "example.com");
    EXPECT_EQ(site.savedSiteDomain, "example.com");
    site.siteDomain = "listed.org";
    site.RestoreSiteDomain();
    EXPECT_EQ(site.siteDomain, "example.com");
    site.SetDefaultPageName("home.php");
    EXPECT_EQ(site.siteDefaultPage, "/home.php");
    site.SetDefaultPageName("/Start.PHP");
    EXPECT_EQ(site.siteDefaultPage, "/Start.PHP");
    site.SetDefaultPageName("INDEX.HTML");
    EXPECT_EQ(site.siteDefaultPage, "");
    site.SetDefaultPageName("Default.aspx");
    EXPECT_EQ(site.siteDefaultPage, "");
}

struct SplitCase {
    const char* url;
    const char* expectedUrl;
    const char* expectedQuery;
};

void CheckSplit(const SplitCase* begin, const SplitCase* end, int policy, const QueryExtensionList* list,
                bool unicode = false) {
    for (const SplitCase* c = begin; c != end; ++c) {
        std::string url = c->url;
        std::string query = "stale";
        SplitPageAndQuery(url, false, query, list, policy, unicode);
        EXPECT_EQ(url, c->expectedUrl) << c->url;
        EXPECT_EQ(query, c->expectedQuery) << c->url;
    }
}

TEST(UrlFunctions, SplitPageAndQueryKeepAndDiscard) {
    const SplitCase keep[] = {{"/a.asp?x=1", "/a.asp?x=1", ""}};
    CheckSplit(std::begin(keep), std::end(keep), kQueryKeep, nullptr);
    const SplitCase discard[] = {
        {"/a.asp?x=1&y=2", "/a.asp", "x=1&y=2"},
        {"/a.asp#top", "/a.asp", "top"},
        {"/a.asp?x#y", "/a.asp", "x#y"},
        {"?x=1", "?x=1", "x=1"},
        {"/plain", "/plain", ""},
        {"-", "-", ""},
    };
    CheckSplit(std::begin(discard), std::end(discard), kQueryDiscard, nullptr);

    std::string url = "/a.asp?" + std::string(600, 'q');
    std::string query;
    SplitPageAndQuery(url, false, query, nullptr, kQueryDiscard, false);
    EXPECT_EQ(query.size(), 255u);
    url = "/a.asp?" + std::string(600, 'q');
    SplitPageAndQuery(url, false, query, nullptr, kQueryDiscard, true);
    EXPECT_EQ(query.size(), 508u);

    url = "/a.asp?x=1";
    SplitPageAndQuery(url, true, query, nullptr, kQueryDiscard, false); // secondary flag: nothing happens
    EXPECT_EQ(url, "/a.asp?x=1");
    EXPECT_EQ(query, "");
}

TEST(UrlFunctions, SplitPageAndQueryDiscardListed) {
    const QueryExtensionList list = {{"*", {"sid"}}};
    const SplitCase cases[] = {
        {"/A.asp?x=1&SID=9&y=2", "/a.asp?x=1&y=2", "sid=9"},
        {"/a.asp?sid=9", "/a.asp", "sid=9"},
        {"/a.asp?x=1&sid=9", "/a.asp?x=1", "sid=9"},
        {"/a.asp?pagesid=4", "/a.asp?pagesid=4", ""}, // a longer name is another parameter
        {"/a.asp?pagesid=4&sid=5", "/a.asp?pagesid=4", "sid=5"},
        {"/a.asp?x=1", "/a.asp?x=1", ""},
        {"/a.asp?sidx=1", "/a.asp?sidx=1", ""},
    };
    CheckSplit(std::begin(cases), std::end(cases), kQueryDiscardListed, &list);

    // Several matching entries: each cuts from what is left, and the query text keeps them all.
    const QueryExtensionList two = {{"*", {"sid"}}, {"/a.asp", {"ref"}}};
    const SplitCase both[] = {{"/a.asp?sid=1&ref=2&x=3", "/a.asp?x=3", "sid=1&ref=2"},
                              {"/b.asp?sid=1&ref=2", "/b.asp?ref=2", "sid=1"}};
    CheckSplit(std::begin(both), std::end(both), kQueryDiscardListed, &two);
}

TEST(UrlFunctions, SplitPageAndQueryKeepListed) {
    const QueryExtensionList list = {{"/a.asp", {"id", "cat"}}};
    const SplitCase cases[] = {
        {"/a.asp?cat=3&x=1&id=5", "/a.asp?id=5&cat=3", ""},
        {"/a.asp?x=1", "/a.asp", "x=1"},
        {"/b.asp?id=5", "/b.asp", "id=5"},
        {"/A.ASP?ID=5", "/a.asp?id=5", ""},
        {"/a.asp?xid=5&cat=1", "/a.asp?cat=1", ""}, // "xid" is not "id"
    };
    CheckSplit(std::begin(cases), std::end(cases), kQueryKeepListed, &list);
}

TEST(UrlFunctions, ExternalReferrers) {
    const std::string domain = "example.com";
    struct Case {
        const char* referrer;
        bool queryFlag;
        bool expected;
    } cases[] = {
        {"-", false, false},
        {"http://www.example.com/page", false, false}, // domain at 11
        {"http://example.com/", false, false},
        {"http://search.other.org/?q=example.com", false, true},
        {"http://search.other.org/?q=example.com", true, true},
        {"http://other.org/links/example.com/", false, true},
        {"http://other.org/links/example.com/", true, false},
        {"http://other.org/", false, true},
        {"http://other.org/", true, true},
        {"http://www.EXAMPLE.com/", false, true}, // case-sensitive
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsExternalReferrer(c.referrer, c.queryFlag, domain), c.expected) << c.referrer;

    SiteContext& site = CurrentSite();
    const SiteContext saved = site;
    site.SetSiteDomain("example.com");
    EXPECT_FALSE(IsExternalReferrer("http://www.example.com/", false));
    site = saved;
}

TEST(UrlFunctions, QuotesBlanksAndCase) {
    std::string s = "it's";
    EscapeSqlQuotes(s);
    EXPECT_EQ(s, "it''s");
    s = "''";
    EscapeSqlQuotes(s);
    EXPECT_EQ(s, "''''");
    std::u16string w = u"a'b'";
    EscapeSqlQuotesW(w);
    EXPECT_EQ(w, u"a''b''");

    s = "  new   york  ";
    CollapseSpaces(s);
    EXPECT_EQ(s, "new york");
    s = "    ";
    CollapseSpaces(s);
    EXPECT_EQ(s, "");
    s = "a\t\tb";
    CollapseSpaces(s);
    EXPECT_EQ(s, "a\t\tb");
    w = u"  x  y ";
    CollapseSpacesW(w);
    EXPECT_EQ(w, u"x y");

    s = "AbC\xC9z";
    MakeUpper(s);
    EXPECT_EQ(s, "ABC\xC9Z");
    MakeLower(s);
    EXPECT_EQ(s, "abc\xC9z");
    s = "/A/B.HTML?Q=X";
    MakeLowerBeforeQuery(s);
    EXPECT_EQ(s, "/a/b.html?Q=X");
}

// Lower-casing starts at the first capital letter: what lies before it, and texts without one,
// stay as they are; the query part keeps its case.
TEST(UrlFunctions, LowerCasingFromTheFirstCapital) {
    struct Case {
        const char* text;
        const char* lower;
        const char* lowerBeforeQuery;
    } cases[] = {
        {"", "", ""},
        {"/plain/page.html", "/plain/page.html", "/plain/page.html"},
        {"/last/letteR", "/last/letter", "/last/letter"},
        {"Z", "z", "z"},
        {"/a?B", "/a?b", "/a?B"},
        {"?ABC", "?abc", "?ABC"},
        {"/x\xC9Y/z?Q", "/x\xC9y/z?q", "/x\xC9y/z?Q"},
        {"/@[`{AZ", "/@[`{az", "/@[`{az"},
        // Texts read eight bytes a step: a capital in each place of a word and past it, bytes
        // with the high bit set whose low bits fall in A-Z, and the bounds around A and Z.
        {"/1234567A/b", "/1234567a/b", "/1234567a/b"},
        {"/123456/A", "/123456/a", "/123456/a"},
        {"/abcdefghijklmnoP", "/abcdefghijklmnop", "/abcdefghijklmnop"},
        {"/\xC1\xDA\xC1\xDA\xC1\xDA\xC1\xDA/x", "/\xC1\xDA\xC1\xDA\xC1\xDA\xC1\xDA/x",
         "/\xC1\xDA\xC1\xDA\xC1\xDA\xC1\xDA/x"},
        {"@@@@[[[[````{{{{\x7F\x7F\x7F\x7F"
         "B",
         "@@@@[[[[````{{{{\x7F\x7F\x7F\x7F"
         "b",
         "@@@@[[[[````{{{{\x7F\x7F\x7F\x7F"
         "b"},
        {"/page/eight?QUERYSTR", "/page/eight?querystr", "/page/eight?QUERYSTR"},
        {"/seven?/8/ABCDEFGH", "/seven?/8/abcdefgh", "/seven?/8/ABCDEFGH"},
    };
    for (const Case& k : cases) {
        std::string s = k.text;
        MakeLower(s);
        EXPECT_EQ(s, k.lower) << k.text;
        s = k.text;
        MakeLowerBeforeQuery(s);
        EXPECT_EQ(s, k.lowerBeforeQuery) << k.text;
    }
}

TEST(UrlFunctions, LowerCasingTellsEveryByteValueInEveryPlaceOfAWord) {
    for (std::size_t size : {1, 7, 8, 9, 16, 17})
        for (int value = 1; value < 256; ++value)
            for (std::size_t at = 0; at < size; ++at) {
                std::string text(size, 'a');
                text[at] = static_cast<char>(value);
                std::string expected = text;
                if (value >= 'A' && value <= 'Z') expected[at] = static_cast<char>(value + 32);
                MakeLower(text);
                ASSERT_EQ(text, expected) << value << " at " << at << " of " << size;
            }
}

TEST(UrlFunctions, EscapedLineBreaks) {
    struct Case {
        const char* caption;
        const char* expected;
    } cases[] = {
        {"Number of unique visitors", "Number of \\nunique visitors"},
        {"Short title", "Short title"},              // 11 characters
        {"Averagevisittime", "Averagevisittime\\n"}, // one word: cut at its end
        {"Pages per visit", "Pages \\nper visit"},   // start of "per" nearest the middle
    };
    for (const Case& c : cases) {
        std::string s = c.caption;
        InsertEscapedLineBreak(s);
        EXPECT_EQ(s, c.expected) << c.caption;
    }
    std::string s = "Number of \\nunique visitors";
    EXPECT_EQ(RemoveEscapedLineBreak(s), 10);
    EXPECT_EQ(s, "Number of unique visitors");
    EXPECT_EQ(RemoveEscapedLineBreak(s), -1);
    EXPECT_EQ(s, "Number of unique visitors");

    std::string many;
    for (int i = 0; i < 40; ++i)
        many += "ab ";
    InsertEscapedLineBreak(many); // more words than the caption table ever held: still one break
    EXPECT_EQ(RemoveEscapedLineBreak(many), 60);
}

TEST(UrlFunctions, SortLabelsByValue) {
    const std::map<std::string, std::int32_t> counts = {{"a", 3}, {"b", 5}, {"c", 3}, {"d", -1}};
    EXPECT_EQ(SortLabelsByValue(counts), (std::vector<std::string>{"b", "c", "a", "d"}));
    EXPECT_TRUE(SortLabelsByValue({}).empty());
}

} // namespace
} // namespace quarn
