#include <gtest/gtest.h>

#include "ScriptedMessages.h"
#include "WebFixture.h"
#include "clickpath/HttpExchanges.h"
#include "clickpath/SearchPosition.h"
#include "clickpath/SearchPositionCommand.h"

namespace quarn::test {
namespace {

// A result page whose links lead to the hosts given, in order, as the engine writes them.
std::string GooglePage(std::initializer_list<const char*> hosts,
                       const std::string& marker = kDefaultGoogleLinkMarker) {
    std::string page = "<html><body>  <b>Results</b>\n";
    for (const char* h : hosts)
        page += "<li><a " + marker + h + "/page\">A    <B>title</B></a></li>\n";
    return page + "</body></html>";
}

class SearchPosition : public WebFixture {
  protected:
    std::int16_t Rank(const std::string& keyword, const std::string& site = "google.com") {
        return GetGoogleRank(keyword, "example.org", site, 0, 0, hosts, useHosts);
    }
    std::vector<std::string> SearchRequests() const {
        std::vector<std::string> lines;
        for (const auto& r : server.Received())
            if (r.find("/search") != std::string::npos) lines.push_back(r.substr(0, r.find("\r\n")));
        return lines;
    }
    std::size_t MarkerRequests() const {
        std::size_t n = 0;
        for (const auto& r : server.Received())
            n += r.rfind("GET /eng/images/google.txt ", 0) == 0;
        return n;
    }

    ScriptedMessages messages;
    VirtualHostMap hosts;
    bool useHosts = false;
};

TEST_F(SearchPosition, ThirdLinkOfSecondPageIs13) {
    server.Route("start=10&", "page2.html", GooglePage({"other.net", "www.third.com", "www.example.org"}));
    server.Route("/search?", "page1.html", GooglePage({"a.com", "b.com", "c.com", "d.com"}));
    EXPECT_EQ(Rank("blue shoes"), 13);
    const auto requests = SearchRequests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0],
              "GET "
              "/engine/www.google.com/"
              "search?hl=en&source=hp&q=blue+shoes&btnG=Google&aq=f&aqi=&aql=&oq=&gs_rfai= HTTP/1.0");
    EXPECT_EQ(requests[1], "GET /engine/www.google.com/search?q=blue+shoes&hl=en&start=10&sa=N HTTP/1.0");
    EXPECT_TRUE(messages.shown().empty());
}

TEST_F(SearchPosition, LinksOnOnePage) {
    struct Case {
        const char* name;
        std::string page;
        bool useHosts;
        std::int16_t place;
    } cases[] = {
        {"www. form before the plain one", GooglePage({"example.org", "x.com", "www.example.org"}), false, 3},
        {"plain form", GooglePage({"x.com", "EXAMPLE.ORG"}), false, 2},
        {"virtual host", GooglePage({"x.com", "y.com", "shopexample.org"}), true, 3},
        {"virtual hosts off", GooglePage({"x.com", "shopexample.org"}), false, -1},
        {"absent", GooglePage({"x.com"}), false, -1},
    };
    hosts = {{"a", "shop."}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ParseGoogleResultPage(c.page, "Example.org", 0, hosts, c.useHosts), c.place);
    }
}

TEST_F(SearchPosition, NotFoundAfterNineRequests) {
    server.Route("/search?", "page.html", GooglePage({"a.com", "b.com"}));
    EXPECT_EQ(Rank("shoes"), -1);
    EXPECT_EQ(SearchRequests().size(), 9u);

    // A failed request or an empty page ends the look-up with 0.
    TempDir emptyRoot;
    HttpTestServer empty(emptyRoot.path());
    ASSERT_TRUE(empty.ready());
    empty.Route("/search?", "empty.html", "");
    WebServiceSettings s = CurrentWebServiceSettings();
    for (const std::string& prefix : {empty.Url("/engine/www."), std::string("http://127.0.0.1:1/www.")}) {
        SCOPED_TRACE(prefix);
        s.enginePrefix = prefix;
        SetWebServiceSettings(s);
        EXPECT_EQ(Rank("shoes"), 0);
    }
    EXPECT_EQ(empty.Received().size(), 1u);
}

TEST_F(SearchPosition, KeywordIsPercentEncoded) {
    server.Route("/search?", "page.html", GooglePage({"www.example.org"}));
    EXPECT_EQ(Rank("a&b \"c\"", "google.de"), 1);
    const auto requests = SearchRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0],
              "GET /engine/www.google.de/search?hl=de&source=hp&q=a%26b+%22c%22&btnG=Google-Suche HTTP/1.0");

    struct Case {
        const char* site;
        int page;
        const char* url;
    } cases[] = {
        {"google.es", 1, "google.es/search?hl=es&source=hp&q=k&btnG=Buscar+con+Google"},
        {"google.it", 1, "google.it/search?hl=it&source=hp&q=k&btnG=Cerca+con+Google"},
        {"google.com.br", 1, "google.com.br/search?hl=pt-BR&source=hp&q=k&btnG=Pesquisa+Google"},
        {"google.fr", 1, "google.fr/search?hl=fr&source=hp&q=k&btnG=Recherche+Google"},
        {"google.co.uk", 1,
         "google.co.uk/search?hl=en&source=hp&q=k&btnG=Google&aq=f&aqi=&aql=&oq=&gs_rfai="},
        {"google.ca", 3, "google.ca/search?q=k&hl=en&start=20&sa=N"},
        {"google.nl", 1, "google.nl/search?hl=en&source=hp&q=k&btnG=Google&aq=f&aqi=&aql=&oq=&gs_rfai="},
        {"google.it", 9, "google.it/search?q=k&hl=it&start=80&sa=N"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(GoogleResultPageUrl(c.site, "k", c.page), server.Url("/engine/www.") + c.url);
    }
    EXPECT_EQ(EncodeKeyword("x/y?z=1#\xe9"), "x%2Fy%3Fz%3D1%23%E9");
}

TEST_F(SearchPosition, MarkerFileFetchedOncePerProcess) {
    const std::string learned = "<a class=\"l\" href=\"http://";
    server.Route("/eng/images/google.txt", "google.txt", "st1=" + learned);
    server.Route("/search?", "page.html", GooglePage({"a.com", "www.example.org"}, learned));
    EXPECT_EQ(Rank("shoes"), 2);
    EXPECT_EQ(Rank("boots"), 2);
    EXPECT_EQ(MarkerRequests(), 1u);
    EXPECT_TRUE(messages.shown().empty());

    // A marker file that does not fit the page: one message in the process, the page still read
    // with the marker in force.
    TheGoogleMarkerState().Reset();
    TempDir otherRoot;
    HttpTestServer other(otherRoot.path());
    ASSERT_TRUE(other.ready());
    other.Route("/eng/images/google.txt", "google.txt", "no marker here");
    other.Route("/search?", "page.html", GooglePage({"www.example.org"}, learned));
    WebServiceSettings s = CurrentWebServiceSettings();
    s.serviceAddress = other.Url();
    s.enginePrefix = other.Url("/engine/www.");
    SetWebServiceSettings(s);
    EXPECT_EQ(Rank("shoes"), -1);
    EXPECT_EQ(Rank("boots"), -1);
    ASSERT_EQ(messages.shown().size(), 1u);
    EXPECT_EQ(messages.shown()[0].text, kUnrecognizedGoogleFormat);

    // A marker is taken up to its line's end, and a long one not at all.
    struct Case {
        std::string file;
        const char* marker;
    } cases[] = {
        {"x st1=<a href=\"\r\n", "<a href=\""},
        {"st1=" + std::string(256, 'm'), "before"},
        {"no marker", "before"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.substr(0, 20));
        TempDir markerRoot;
        HttpTestServer service(markerRoot.path());
        ASSERT_TRUE(service.ready());
        service.Route("/eng/images/google.txt", "google.txt", c.file);
        s.serviceAddress = service.Url();
        SetWebServiceSettings(s);
        std::string marker = "before";
        EXPECT_EQ(FetchResultMarker(marker), 0);
        EXPECT_EQ(marker, c.marker);
    }
}

TEST_F(SearchPosition, YahooPlaces) {
    const std::string title = "<a class=\"yschttl spt\" href=\"r/**http%3a//";
    struct Case {
        const char* name;
        std::string page;
        std::int16_t place;
    } cases[] = {
        {"second title", title + "other.com/\">x</a>" + title + "example.org/\">y</a>", 2},
        {"title with www.", title + "www.example.org/\">x</a>", 1},
        {"bold tags removed", title + "<b>example</b>.org/\">x</a>", 1},
        {"link too far from its title",
         "<a class=\"yschttl spt\"" + std::string(200, ' ') + "**http%3a//example.org", -1},
        {"direct marker after two titles",
         title + "a.com\">" + title + "b.com\"><span class=url>example.org/</span>", 2},
        {"direct marker without titles", "<span class=yschurl>example.org</span>", 1},
        {"nothing", title + "a.com\">", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ParseYahooResultPage(c.page, "example.org"), c.place);
    }

    server.Route("b=11", "yahoo2.html", title + "a.com\">" + title + "example.org\">");
    server.Route("/search", "yahoo1.html", title + "a.com\">");
    EXPECT_EQ(GetYahooRank("red shoes", "example.org", "yahoo.com", 0, false), 12);
    EXPECT_EQ(GetYahooRank("red shoes", "example.org", "fr.yahoo.com", 0, true), 12);
    const auto requests = SearchRequests();
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[0], "GET /engine/www.yahoo.com/search;_ylt=Rq8ZtWmLc2.pVn5HsXe7dJf3KbYo?p=red+shoes"
                           "&fr=yfp-t-501&toggle=1&cop=mss&ei=UTF-8 HTTP/1.0");
    EXPECT_EQ(requests[1],
              "GET /engine/www.yahoo.com/search?p=red+shoes&ei=UTF-8&fr=yfp-t-501&pstart=1&b=11 HTTP/1.0");
    EXPECT_EQ(YahooResultPageUrl("fr.yahoo.com", "k", 1, false),
              server.Url("/engine/www.fr.yahoo.com/search?p=k&fr=yfp-t-501&ei=UTF-8&rd=r1"));
    EXPECT_EQ(
        YahooResultPageUrl("fr.yahoo.com", "k", 2, true),
        server.Url("/engine/www.fr.yahoo.com/search?p=k&ei=UTF-8&rd=r2&fr=yfp-t-501&xargs=0&pstart=1&b=11"));
}

TEST_F(SearchPosition, CommandResultsAndMessages) {
    struct Case {
        std::int16_t rank;
        std::int16_t result;
        const char* message;
    } cases[] = {
        {-1, -2,
         "Your website is not listed among the top 100 sites for the keywords \"caf\xc3\xa9 noir\" on "
         "google.de"},
        {0, -1, kSearchRequestFailed},
        {100, 100,
         "Your website position on google.de for the keywords:\"caf\xc3\xa9 noir\"  is 100 \n(search done "
         "for the default option) "},
        {101, -2,
         "Your website is not listed among the top 100 sites for the keywords \"caf\xc3\xa9 noir\" on "
         "google.de"},
        {7, 7,
         "Your website position on google.de for the keywords:\"caf\xc3\xa9 noir\"  is 7 \n(search done for "
         "the default option) "},
    };
    std::string phrase;
    ASSERT_TRUE(SearchPhraseText(u"caf\u00e9 noir", phrase));
    EXPECT_EQ(phrase, "caf\xe9 noir");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rank);
        const std::int16_t result = SearchPositionResult(c.rank);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(SearchPositionMessage(result, phrase, "google.de"), c.message);
    }
    // Beyond Latin-1: only the western-characters message.
    for (const std::u16string cell : {u"\u0416\u0430\u0440", u"\u0645\u0631\u062d\u0628\u0627 shoes"}) {
        messages.Clear();
        phrase = "unchanged";
        EXPECT_FALSE(SearchPhraseText(cell, phrase));
        EXPECT_EQ(phrase, "unchanged");
        ASSERT_EQ(messages.shown().size(), 1u);
        EXPECT_EQ(messages.shown()[0].text, kWesternCharactersOnly);
    }
    ASSERT_TRUE(SearchPhraseText(std::u16string(2000, u'a'), phrase));
    EXPECT_EQ(phrase.size(), kMaxSearchPhraseBytes);

    // The menu's sites, and one look-up through the command.
    EXPECT_EQ(std::size(kEngineSites), 6u);
    EXPECT_STREQ(FindEngineSite(32840)->site, "google.com.br");
    EXPECT_EQ(FindEngineSite(32831), nullptr);
    server.Route("/search?", "page.html", GooglePage({"a.com", "b.com", "www.example.org"}));
    SearchPositionQuery query{"shoes", "example.org", {}, false};
    EXPECT_EQ(LookUpSearchPosition(query, *FindEngineSite(32836)), 3);
    std::atomic<bool> cancel{true};
    EXPECT_EQ(LookUpSearchPosition(query, *FindEngineSite(32836), &cancel), kSearchFailed);
}

} // namespace
} // namespace quarn::test
