#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

#include "WebFixture.h"
#include "clickpath/ErrorReport.h"
#include "clickpath/HttpExchanges.h"
#include "clickpath/WebServices.h"
#include "platform/Request.h"

namespace quarn::test {
namespace {

using std::chrono::milliseconds;

class HttpExchanges : public WebFixture {
  protected:
    int Get(const std::string& target, HttpReply& reply, const HttpLimits& limits = TestLimits(1000000)) {
        return Request::SendRequest(server.Url(target), nullptr, nullptr, reply, limits);
    }
};

TEST_F(HttpExchanges, SilentServerEndsWithinTimeOut) {
    struct Case {
        const char* target;
        HttpLimits limits;
    } cases[] = {
        // Never answers: the total bound ends it even with a long stall limit.
        {"/silent", HttpLimits{.total = milliseconds(800), .stall = milliseconds(60000)}},
        // Answers, then stops sending mid-body: the stall limit ends it.
        {"/stall", HttpLimits{.total = milliseconds(60000), .stall = milliseconds(500)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        HttpReply reply;
        EXPECT_EQ(Get(c.target, reply, c.limits), 1);
        EXPECT_FALSE(reply.error.empty());
        EXPECT_TRUE(reply.body.empty());
    }
}

TEST_F(HttpExchanges, ReplyIsCutAtItsCap) {
    server.Route("/chunked", "post-chunked", std::string(40, 'c'));
    struct Case {
        const char* target;
        bool post;
        std::size_t cap;
        std::string body;
        bool cut;
    } cases[] = {
        {"/big?n=5000", false, 1000, std::string(1000, 'a'), true},
        {"/big?n=5000", false, 5000, std::string(5000, 'a'), false},
        {"/big?n=0", false, 10, "", false},
        // Decoded before the cap is applied: callers see plain text.
        {"/gzip", false, 100, "compressed hello", false},
        {"/gzip", false, 10, "compressed", true},
        // A chunked reply on a kept-alive connection ends at its last chunk.
        {"/chunked", true, 100, std::string(40, 'c'), false},
        {"/chunked", true, 30, std::string(30, 'c'), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.target) + " cap " + std::to_string(c.cap));
        HttpReply reply;
        const std::string form = "a=1";
        EXPECT_EQ(Request::SendRequest(server.Url(c.target), nullptr, c.post ? &form : nullptr, reply,
                                       TestLimits(c.cap)),
                  0);
        EXPECT_EQ(reply.body, c.body);
        EXPECT_EQ(reply.cut, c.cut);
        EXPECT_EQ(reply.status, 200);
    }
}

TEST_F(HttpExchanges, RedirectsAreBounded) {
    struct Case {
        std::string url;
        int result;
    } cases[] = {
        {server.Url("/hops?n=5"), 0},
        {server.Url("/hops?n=6"), 1},
        {server.Url("/loop"), 1},
        {server.Url("/tofile"), 1},
        {server.Url("/toftp"), 1},
        {"file:///etc/passwd", 1},
        {"ftp://127.0.0.1:" + std::to_string(server.port()) + "/", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        HttpReply reply;
        EXPECT_EQ(Request::SendRequest(c.url, nullptr, nullptr, reply, TestLimits(1000)), c.result);
        if (c.result == 0) {
            EXPECT_EQ(reply.body, "arrived");
        }
        EXPECT_EQ(reply.body.find("root:"), std::string::npos);
    }
}

TEST_F(HttpExchanges, UntrustedCertificateIsRefused) {
    const std::string cert = (dir / "cert.pem").string();
    const std::string key = (dir / "key.pem").string();
    const std::string command = "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 "
                                "-addext subjectAltName=IP:127.0.0.1 -keyout '" +
                                key + "' -out '" + cert + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    TempDir root;
    HttpTestServer https(root.path(), {cert, key});
    ASSERT_TRUE(https.ready());
    HttpReply reply;
    const std::string url = "https://127.0.0.1:" + std::to_string(https.port()) + "/big?n=10";
    EXPECT_EQ(Request::SendRequest(url, nullptr, nullptr, reply, TestLimits(1000)), 1);
    EXPECT_TRUE(reply.body.empty());
    EXPECT_FALSE(reply.error.empty());
    EXPECT_TRUE(https.Received().empty());
}

TEST_F(HttpExchanges, RequestLines) {
    const std::string host = "Host: 127.0.0.1:" + std::to_string(server.port()) + "\r\n";
    HttpReply reply;
    ASSERT_EQ(Get("/big?n=3", reply), 0);
    const std::string form = "value=a%20b";
    std::map<std::string, std::int32_t> scores;
    EXPECT_EQ(PostDisplayNetworkData(form, scores, "/display_nw.php"), -1);
    EXPECT_TRUE(SendErrorReportNow("disk \"C:\" & more\n"));

    const auto received = server.Received();
    ASSERT_EQ(received.size(), 3u);
    const std::string& get = received[0];
    EXPECT_EQ(get.rfind("GET /big?n=3 HTTP/1.0\r\n", 0), 0u) << get;
    for (const std::string line :
         {"Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, application/vnd.ms-excel, "
          "application/msword, application/vnd.ms-powerpoint, */*\r\n",
          "Accept-Encoding: gzip, deflate\r\n", "User-Agent: Mozilla/4.0\r\n", host.c_str()})
        EXPECT_NE(get.find(line), std::string::npos) << line;
    EXPECT_EQ(reply.requestText.rfind("GET /big?n=3 HTTP/1.0\r\n", 0), 0u);

    const std::string& post = received[1];
    EXPECT_EQ(post.rfind("POST /display_nw.php HTTP/1.1\r\n", 0), 0u) << post;
    for (const std::string line :
         {"User-Agent: Mozilla/4.0\r\n", "Accept: */*\r\n",
          "Content-Type: application/x-www-form-urlencoded\r\n", "Content-Length: 11\r\n", host.c_str()})
        EXPECT_NE(post.find(line), std::string::npos) << line;
    EXPECT_EQ(post.substr(post.size() - form.size()), form);

    // The report cannot add query keys or break the request line.
    EXPECT_EQ(received[2].rfind("GET /error_vista.php?id=disk%20%22C%3A%22%20%26%20more%0A HTTP/1.0\r\n", 0),
              0u)
        << received[2];

    // Without a service address nothing leaves the machine.
    WebServiceSettings none = CurrentWebServiceSettings();
    none.serviceAddress.clear();
    SetWebServiceSettings(none);
    std::string marker = "kept", list = "kept";
    EXPECT_EQ(FetchResultMarker(marker), -1);
    EXPECT_EQ(marker, "kept");
    EXPECT_EQ(UpdateProxyList(list, dir / "ids.txt"), -1);
    EXPECT_EQ(PostDisplayNetworkData(form, scores, "/display_nw.php"), -1);
    EXPECT_FALSE(SendErrorReportNow("text"));
    SendErrorReport("text");
    EXPECT_TRUE(scores.empty());
    EXPECT_EQ(server.Received().size(), 3u);
}

TEST_F(HttpExchanges, BetweenMarkers) {
    server.Route("/once", "once.html", "<p>one</p> text");
    server.Route("/title", "title.html", "<html><TITLE>Home</TITLE><title>Two</title></html>");
    server.Route("/open", "open.html", "<body>start<DIV>rest of page");
    struct Case {
        const char* target;
        const char* start;
        const char* end;
        std::int16_t n;
        int result;
        const char* text;
    } cases[] = {
        {"/once", "<p>", "</p>", 1, 0, "one"},
        {"/once", "<p>", "</p>", 2, 0, ""},
        {"/title", "<title>", "</title>", 1, 0, "home"},
        {"/title", "<TITLE>", "</TITLE>", 2, 0, "two"},
        {"/open", "<div>", "</div>", 1, 0, "rest of page"},
        {"/missing", "<p>", "</p>", 1, 0, ""},
        // The end marker found inside the start marker gives no text.
        {"/open", "<body>", "dy", 1, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.target) + " " + c.start + " " + std::to_string(c.n));
        std::string out = "old";
        EXPECT_EQ(FetchUrlBetweenMarkers(server.Url(c.target), c.start, c.end, c.n, out), c.result);
        EXPECT_EQ(out, c.text);
    }
    std::string out = "old";
    EXPECT_EQ(FetchUrlBetweenMarkers("ftp://127.0.0.1/x", "<p>", "</p>", 1, out), -1);
    EXPECT_EQ(out, "");
}

TEST_F(HttpExchanges, ProxyListIds) {
    const std::string piece(33, 'p'); // three pieces: 99 characters
    struct Case {
        const char* name;
        std::string first;  // reply to id=999
        std::string second; // reply to the newer id
        int result;
        std::size_t requests;
        const char* idFileAfter;
        std::string list;
    } cases[] = {
        {"same id", "x varIdToUse=3 y", "", 3, 1, "3\n", "kept"},
        {"99 characters", "varIdToUse=7", piece + "<br>" + piece + "<br>" + piece + "<br>tail", 1, 2, "3\n",
         piece + piece + piece},
        {"100 characters", "varIdToUse=7", piece + "<br>" + piece + "<br>" + piece + "x<br>", 0, 2, "7\n",
         piece + piece + piece + "x"},
        {"30 digits", "varIdToUse=123456789012345678901234567890", "", -1, 1, "3\n", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir root;
        HttpTestServer service(root.path());
        ASSERT_TRUE(service.ready());
        WebServiceSettings s = CurrentWebServiceSettings();
        s.serviceAddress = service.Url();
        SetWebServiceSettings(s);
        service.Route("id=999", "first.txt", c.first);
        service.Route("id=7", "second.txt", c.second);
        const auto idFile = root / "proxies_query_id.txt";
        std::ofstream(idFile) << "3\n";
        std::string list = "kept";
        EXPECT_EQ(UpdateProxyList(list, idFile), c.result);
        EXPECT_EQ(list, c.list);
        EXPECT_EQ(service.Received().size(), c.requests);
        EXPECT_EQ(ReadFileBytes(idFile), c.idFileAfter);
    }
    // An id file that is there but cannot be read: nothing is asked for.
    WebServiceSettings s = CurrentWebServiceSettings();
    s.serviceAddress = server.Url();
    SetWebServiceSettings(s);
    std::filesystem::create_directory(dir / "unreadable");
    std::string list = "kept";
    EXPECT_EQ(UpdateProxyList(list, dir / "unreadable"), -1);
    EXPECT_EQ(server.Received().size(), 0u);
}

TEST_F(HttpExchanges, DisplayNetworkReply) {
    const std::string longName(10000, 'n');
    struct Case {
        const char* name;
        std::string reply;
        std::map<std::string, std::int32_t> scores;
    } cases[] = {
        {"two names",
         "<html><body>OKsite.one{3}\nsite.two{-1}</body></html>",
         {{"site.one", 3}, {"site.two", -1}}},
        {"20 characters", "<html><body>OKab{1}", {}},
        {"not OK", "<html><body>NOsite.one{3}</body>", {}},
        {"name cut", "<html><body>OK" + longName + "{5}</body>", {{std::string(255, 'n'), 5}}},
        {"first score wins", "<html><body>OKa{1}b{2}a{9}</body>", {{"a", 1}, {"b", 2}}},
        {"pending name", "<html><body>OKa{1}tail{4", {{"a", 1}, {"tail", 4}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::map<std::string, std::int32_t> scores;
        ReadDisplayNetworkReply(c.reply, scores);
        EXPECT_EQ(scores, c.scores);
    }
    // At most 10,000 names are taken from one reply.
    std::string many = "<html><body>OK";
    for (int i = 0; i < 10005; ++i)
        many += "n" + std::to_string(i) + "{1}";
    std::map<std::string, std::int32_t> scores;
    ReadDisplayNetworkReply(many, scores);
    EXPECT_EQ(scores.size(), kMaxDisplayNetworkNames);

    // The post itself: the reply arrives chunked on a kept-alive connection.
    server.Route("/display_nw.php", "post-display", cases[0].reply);
    scores.clear();
    EXPECT_EQ(PostDisplayNetworkData("value=x", scores, "/display_nw.php"), -1);
    EXPECT_EQ(scores, cases[0].scores);
}

// The program's stored addresses are used unless the environment names its own (tests and
// scripts point the look-ups at local servers that way); the exchanges' bounds stay.
TEST(WebServiceSettings, StoredAddressesGiveWayToTheEnvironment) {
    const WebServiceSettings saved = CurrentWebServiceSettings();
    std::optional<std::string> env[2];
    const char* names[] = {"QUARN_WEB_SERVICE", "QUARN_SEARCH_ENGINE_PREFIX"};
    for (int i = 0; i < 2; ++i) {
        if (const char* v = std::getenv(names[i])) env[i] = v;
        unsetenv(names[i]);
    }
    WebServiceSettings bounded = saved;
    bounded.page.cap = 7;
    SetWebServiceSettings(bounded);

    UseStoredWebServiceAddresses("http://stored.example", "");
    WebServiceSettings now = CurrentWebServiceSettings();
    EXPECT_EQ(now.serviceAddress, "http://stored.example");
    EXPECT_EQ(now.enginePrefix, "https://www.");
    EXPECT_EQ(now.page.cap, 7u);

    setenv(names[0], "", 1); // set but empty: no service, whatever is stored
    setenv(names[1], "http://127.0.0.1:9/www.", 1);
    UseStoredWebServiceAddresses("http://stored.example", "http://stored.example/www.");
    now = CurrentWebServiceSettings();
    EXPECT_EQ(now.serviceAddress, "");
    EXPECT_EQ(now.enginePrefix, "http://127.0.0.1:9/www.");

    for (int i = 0; i < 2; ++i) {
        if (env[i])
            setenv(names[i], env[i]->c_str(), 1);
        else
            unsetenv(names[i]);
    }
    SetWebServiceSettings(saved);
}

} // namespace
} // namespace quarn::test
