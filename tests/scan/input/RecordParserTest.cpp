// The record parsers: NCSA combined (with its fallback, a leading virtual host and trailing
// cookie fields), W3C extended in each separator, dates by order code, the hour offset, the
// cookie modes, URL kinds and the proxy ranges.
#include <gtest/gtest.h>

#include "LogTestFiles.h"
#include "ScriptedMessages.h"
#include "scan/input/DataLog.h"
#include "scan/input/ReaderCookieNames.h"
#include "util/FileTypeClassifier.h"

namespace quarn {
namespace {

using test::RecordSummary;
using test::ScriptedMessages;

const std::string kCombined = "192.168.0.1 - jo [10/Oct/2011:13:55:36 -0700] \"GET /a.html HTTP/1.1\" 200 "
                              "2326 \"-\" \"Mozilla/4.08 [en] (Win98)\"";
const std::string kWithHost = "www.example.com " + kCombined + " \"id=5\"";

struct Parsed {
    int result;
    std::string summary;
    std::string virtualHost;
};

// Detects on the sample line, then parses line with the parser the detection chose, fallback included.
Parsed ParseNcsa(const std::string& line, const std::string& sample = kCombined,
                 LogReaderSettings settings = {}, const ReaderCookieNames* cookies = nullptr) {
    DataLog log(std::vector<std::string>{line}, settings);
    log.SetScanLinks(cookies, nullptr);
    int order = -1;
    EXPECT_TRUE(log.DetectLogFormat(order, -1, &sample));
    bool complete = true;
    int r = log.ParseNCSALine(complete);
    if (r == kParseFallback) r = log.ParseFallbackLine() ? 10 + kParseRecord : 10 + kParseSkip;
    return {r, RecordSummary(log.Hit()), log.Hit().virtualHost};
}

TEST(RecordParserTest, NcsaRecords) {
    const std::string tail = " \"GET /a.html HTTP/1.1\" 200 2326 \"-\" \"UA\"";
    struct Case {
        const char* name;
        std::string line;
        int result; // 10 + r: through the fallback parser
        std::string summary;
        const std::string* sample = &kCombined;
    } cases[] = {
        {"full", kCombined, kParseRecord,
         "192.168.0.1|jo|2011-10-10 13:55:36|/a.html|200|2326|-|Mozilla/4.08 [en] (Win98)|"},
        {"no referrer or agent",
         "192.168.0.1 - jo [10/Oct/2011:13:55:36 -0700] \"GET /a.html HTTP/1.1\" 200 2326", kParseRecord,
         "192.168.0.1|jo|2011-10-10 13:55:36|/a.html|200|2326|-||"},
        {"letters before the address", "x10.1.2.3 - - [10/Oct/2011:13:55:36 -0700]" + tail, kParseRecord,
         "10.1.2.3|-|2011-10-10 13:55:36|/a.html|200|2326|-|UA|"},
        {"no digit in the client", "host.example.com - - [10/Oct/2011:13:55:36 -0700]" + tail, kParseSkip,
         ""},
        {"too short", "1\n", kParseSkip, ""},
        {"escaped quote in the referrer",
         "10.0.0.1 - - [10/Oct/2011:13:55:36 -0700] \"GET /a.html HTTP/1.1\" 200 1 \"http://e.com/?q=\\\"x\" "
         "\"UA\"",
         kParseRecord, "10.0.0.1|-|2011-10-10 13:55:36|/a.html|200|1|http://e.com/?q=\\\"x|UA|"},
        {"empty referrer",
         "10.0.0.1 - - [10/Oct/2011:13:55:36 -0700] \"GET /a.html HTTP/1.1\" 200 1 \" \" \"UA\"",
         kParseRecord, "10.0.0.1|-|2011-10-10 13:55:36|/a.html|200|1|-|UA|"},
        {"bad status, fallback",
         "10.0.0.1 - - [10/Oct/2011:13:55:36 -0700] \"GET /x.html HTTP/1.0\" - - \"-\" \"U A\"",
         10 + kParseRecord, "10.0.0.1|-|2011-10-10 13:55:36|/x.html|-|0|-|U A|"},
        {"address list, fallback",
         "1.2.3.4, 5.6.7.8 - - [10/Oct/2011:13:55:36 -0700] \"GET /x.html HTTP/1.0\" - - \"-\" \"UA\"",
         10 + kParseRecord, "5.6.7.8|-|2011-10-10 13:55:36|/x.html|-|0|-|UA|"},
        {"leading virtual host", kWithHost, kParseRecord,
         "192.168.0.1|jo|2011-10-10 13:55:36|/a.html|200|2326|-|Mozilla/4.08 [en] (Win98)|id=5", &kWithHost},
        {"leading virtual host, fallback",
         "www.example.com 10.0.0.1 - - [10/Oct/2011:13:55:36 -0700] \"GET /x.html HTTP/1.0\" - - \"-\" "
         "\"UA\"",
         10 + kParseRecord, "10.0.0.1|-|2011-10-10 13:55:36|/x.html|-|0|-|UA|", &kWithHost},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Parsed p = ParseNcsa(c.line, *c.sample);
        EXPECT_EQ(p.result, c.result);
        if (!c.summary.empty()) EXPECT_EQ(p.summary, c.summary);
    }
    EXPECT_EQ(ParseNcsa(kWithHost, kWithHost).virtualHost, "example.com");
}

TEST(RecordParserTest, AFallbackRecordTakesNothingFromTheLineBefore) {
    // Each line follows a combined one whose url the scan has since cleaned: a field the line
    // lacks stays empty, and a line without a date of its own is no record.
    struct Case {
        const char* name;
        std::string line;
        int result;
        std::string summary;
    } cases[] = {
        {"no request", "10.1.1.1 [x y] [11/Oct/2011:09:00:00 -0700]", kParseRecord,
         "10.1.1.1|y]|2011-10-11 09:00:00|||0|-||"},
        {"no date", "10.1.1.1 [11/Oct/2011:09:00:00 -0700]", kParseSkip, ""},
        {"bad status", "10.0.0.1 - - [11/Oct/2011:09:00:00 -0700] \"GET /x.html HTTP/1.0\" - - \"-\" \"U A\"",
         kParseRecord, "10.0.0.1|-|2011-10-11 09:00:00|/x.html|-|0|-|U A|"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DataLog log(std::vector<std::string>{kCombined, c.line}, {});
        int order = -1;
        ASSERT_TRUE(log.DetectLogFormat(order, -1, &kCombined));
        bool complete = true;
        ASSERT_EQ(log.ParseNextRecord(complete), kParseRecord);
        log.MutableHit().url = "/cleaned";
        EXPECT_EQ(log.ParseNextRecord(complete), c.result);
        if (c.result == kParseRecord) EXPECT_EQ(RecordSummary(log.Hit()), c.summary);
    }
}

TEST(RecordParserTest, SubDomainsFromTrailingFieldsAndTheHostColumn) {
    LogReaderSettings sub;
    sub.analyseSubDomains = true;
    sub.siteDomain = "example.com";
    struct Case {
        const char* field;
        bool analysed;
        const char* host;
    } ncsa[] = {
        {"http://www.shop.example.com ", true, "shop.example.com"},
        {"shop.example.com", false, ""},
        {"other.org", true, ""},
    };
    for (const auto& c : ncsa) {
        SCOPED_TRACE(c.field);
        LogReaderSettings settings = sub;
        settings.analyseSubDomains = c.analysed;
        EXPECT_EQ(ParseNcsa(kCombined + " \"" + c.field + "\"", kCombined, settings).virtualHost, c.host);
    }
    DataLog log(
        std::vector<std::string>{
            "#Fields: date time c-ip cs-method cs-uri-stem sc-status cs(Referer) cs-host",
            "2011-11-19 10:00:00 10.0.0.1 GET / 200 - http://shop.example.com",
            "2011-11-19 10:00:01 10.0.0.1 GET / 200 - www.example.com",
            "2011-11-19 10:00:02 10.0.0.1 GET / 200 - example.com"},
        sub);
    int order = 8;
    ASSERT_TRUE(log.DetectLogFormat(order, -1));
    std::vector<std::string> hosts;
    bool complete = true;
    while (log.ParseNextRecord(complete) == kParseRecord)
        hosts.push_back(log.Hit().virtualHost);
    EXPECT_EQ(hosts, (std::vector<std::string>{"shop.example.com", "", ""}));
}

TEST(RecordParserTest, NcsaCookieFieldsInEachCookieMode) {
    const std::string line = kCombined + " \"a=1; __utma=12.34.56.78.90.1; b=2\"";
    struct Case {
        const char* name;
        int mode;
        const char* field1;
        int field2;
        const char* cookieName;
        const char* identity; // empty: no identity cookie
        bool newVisitor;
    } cases[] = {
        {"whole value", 0, "", 0, "b", "2", true},
        {"by separator", 1, ".", 1, "__utma", "34", true},
        {"by separator, third part", 3, ".", 3, "__utma", "78", true},
        {"by position", 2, "2", 5, "__utma", "12.34", false}, // its visit count reads "12.34" too
        {"absent name", 0, "", 0, "zz", "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LogReaderSettings settings;
        settings.specCookMode = c.mode;
        settings.specCookField1 = c.field1;
        settings.specCookField2 = c.field2;
        ReaderCookieNames cookies{c.cookieName, "", false};
        DataLog log(std::vector<std::string>{line}, settings);
        log.SetScanLinks(&cookies, nullptr);
        int order = -1;
        ASSERT_TRUE(log.DetectLogFormat(order, -1, &kCombined));
        bool complete = true;
        ASSERT_EQ(log.ParseNextRecord(complete), kParseRecord);
        EXPECT_EQ(log.Hit().identityCookie, c.identity);
        EXPECT_EQ(log.Hit().hasCookie, *c.identity != '\0');
        if (*c.identity) EXPECT_EQ(log.Hit().cookie, std::string(c.cookieName) + "=" + c.identity);
        EXPECT_EQ(log.Hit().newVisitor, c.newVisitor);
    }
    // The visit count of "__utma" (its sixth part) tells a returning visitor.
    ReaderCookieNames utma{"__utma", "", false};
    LogReaderSettings bySeparator;
    bySeparator.specCookMode = 1;
    bySeparator.specCookField1 = ".";
    bySeparator.specCookField2 = 1;
    DataLog log(std::vector<std::string>{kCombined + " \"__utma=12.34.56.78.90.3\""}, bySeparator);
    log.SetScanLinks(&utma, nullptr);
    int order = -1;
    ASSERT_TRUE(log.DetectLogFormat(order, -1, &kCombined));
    bool complete = true;
    ASSERT_EQ(log.ParseNextRecord(complete), kParseRecord);
    EXPECT_FALSE(log.Hit().newVisitor);
    EXPECT_FALSE(log.AlphanumericCookie());

    // Without a manager no cookie is taken; a second (session) cookie alone is noted as such.
    EXPECT_EQ(ParseNcsa(line).summary.substr(ParseNcsa(line).summary.rfind('|')),
              "|a=1; __utma=12.34.56.78.90.1; b=2");
    ReaderCookieNames withSession{"id", "sess", true};
    DataLog session(std::vector<std::string>{kCombined + " \"sess=abc; other=1\""}, {});
    session.SetScanLinks(&withSession, nullptr);
    ASSERT_TRUE(session.DetectLogFormat(order = -1, -1, &kCombined));
    ASSERT_EQ(session.ParseNextRecord(complete), kParseRecord);
    EXPECT_FALSE(session.Hit().hasCookie);
    EXPECT_TRUE(session.Hit().sessionCookieSeen);
    EXPECT_EQ(session.Hit().sessionCookie, "abc");
}

// A W3C log of one header and its records; the header and the records in the given separator.
std::vector<std::string> W3cRecords(const std::string& fields, const std::vector<std::string>& rows, char sep,
                                    int order = -1, LogReaderSettings settings = {},
                                    const ReaderCookieNames* cookies = nullptr, char headerSep = ' ') {
    auto with = [](std::string s, char c) {
        for (char& ch : s)
            if (ch == ' ') ch = c;
        return s;
    };
    std::vector<std::string> lines{"#Software: test", "#Fields: " + with(fields, headerSep)};
    for (const auto& r : rows)
        lines.push_back(with(r, sep));
    DataLog log(lines, settings);
    log.SetScanLinks(cookies, nullptr);
    int code = order;
    if (!log.DetectLogFormat(code, -1)) return {"refused"};
    EXPECT_EQ(log.W3cSeparator(), sep);
    std::vector<std::string> out;
    bool complete = true;
    for (int r; (r = log.ParseNextRecord(complete)) != kParseEnd;)
        out.push_back(r == kParseRecord ? RecordSummary(log.Hit()) : "skip");
    return out;
}

TEST(RecordParserTest, W3cFieldsInEverySeparator) {
    const std::string fields =
        "date time s-ip cs-method cs-uri-stem cs-uri-query c-ip cs-username sc-status sc-bytes "
        "cs-bytes cs(User-Agent) cs(Referer) cs(Cookie)";
    const std::vector<std::string> rows = {
        "2011-11-19 10:00:01 10.1.1.1 GET /a.asp x=1&y=2 192.168.1.20 bob 200 1024 300 Mozilla/5.0 - -",
        "2011-11-19 10:00:02 10.1.1.1 POST /b.asp - ... - 302 0 300 Mozilla/5.0 http://e.com/a.asp id=9",
        "2011-13-19 10:00:03 10.1.1.1 GET /c.asp - 10.0.0.3 - 200 1 1 UA - -", // no such month: refused
    };
    const std::vector<std::string> expected = {
        "192.168.1.20|bob|2011-11-19 10:00:01|/a.asp?x=1&y=2|200|1024|-|Mozilla/5.0|-",
        "10.1.1.1|-|2011-11-19 10:00:02|/b.asp|302|0|http://e.com/a.asp|Mozilla/5.0|id=9",
        "skip",
    };
    for (char sep : {' ', ',', ';'}) {
        for (char headerSep : {' ', sep}) {
            SCOPED_TRACE(std::string("separator '") + sep + "' header '" + headerSep + "'");
            ScriptedMessages messages;
            EXPECT_EQ(W3cRecords(fields, rows, sep, -1, {}, nullptr, headerSep), expected);
            EXPECT_EQ(messages.shown().size(), 1u); // the month above 12, once
            EXPECT_TRUE(messages.Saw("Error, month cannot be greater than 12!"));
        }
    }
    // An empty field between two commas keeps the columns after it in place.
    EXPECT_EQ(
        W3cRecords("date time c-ip cs-method cs-uri-stem sc-status cs(Referer)",
                   {"2011-11-19,10:00:01,10.0.0.1,GET,,200,-,", "2011-11-19,10:00:02,10.0.0.1,GET,/b,404,-,"},
                   ','),
        (std::vector<std::string>{"10.0.0.1|-|2011-11-19 10:00:01||200|0|-||",
                                  "10.0.0.1|-|2011-11-19 10:00:02|/b|404|0|-||"}));
    // A proxy chain gives its first address; the cookie of the W3C form is split at '+' and ';'.
    ReaderCookieNames cookies{"id", "", false};
    EXPECT_EQ(W3cRecords("date time c-ip cs-method cs-uri-stem sc-status cs(Referer) cs(Cookie)",
                         {"2011-11-19 10:00:01 unknown,+10.0.0.1,+10.0.0.2 GET /a 200 - x=1;+id=abc;+y=2"},
                         ' ', -1, {}, &cookies),
              (std::vector<std::string>{"10.0.0.1|-|2011-11-19 10:00:01|/a|200|0|-||id=abc"}));
}

TEST(RecordParserTest, DatesByOrderCode) {
    struct Case {
        int code;
        const char* date;
        const char* expected;
    } cases[] = {
        {2, "10/Oct/2011", "2011-10-10"},  {2, "10/June/2011", "2011-06-10"},
        {2, "10/Juni/2011", "2011-06-10"}, {4, "2011/25/12", "2011-12-25"},
        {4, "2011-25-12", "2011-12-25"},   {8, "2011-11-19", "2011-11-19"},
        {8, "2011/02/03", "2011-02-03"},   {32, "02/03/2011", "2011-02-03"},
        {32, "12-31-2011", "2011-12-31"},  {64, "02/03/2011", "2011-03-02"},
        {64, "31-12-2011", "2011-12-31"},  {512, "12/31/11", "2011-12-31"},
        {1024, "31/12/11", "2011-12-31"},  {1024, "31/12/99", "2099-12-31"},
        {64, "5/6/2011", "2011-06-05"},
    };
    const std::string fields = "date time c-ip cs-method cs-uri-stem sc-status cs(Referer)";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.date);
        auto records =
            W3cRecords(fields, {std::string(c.date) + " 10:20:30 10.0.0.1 GET /a 200 -"}, ' ', c.code);
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0], "10.0.0.1|-|" + std::string(c.expected) + " 10:20:30|/a|200|0|-||");
    }
    // A month 0 or a date cut short is no date: the record is refused, not filed in January 1992.
    EXPECT_EQ(
        W3cRecords(fields,
                   {"2011-11-19 10:20:30 10.0.0.1 GET /a 200 -", "2011-00-19 10:20:30 10.0.0.1 GET /a 200 -",
                    "2011-11 10:20:30 10.0.0.1 GET /a 200 -"},
                   ' ', 8),
        (std::vector<std::string>{"10.0.0.1|-|2011-11-19 10:20:30|/a|200|0|-||", "skip", "skip"}));
}

TEST(RecordParserTest, UnknownMonthIsAskedOncePerScanAndTheLineRefused) {
    const std::string tail = " \"GET /a.html HTTP/1.1\" 200 5 \"-\" \"UA\"";
    const std::vector<std::string> lines = {"10.0.0.1 - - [10/Foo/2011:13:55:36 +0000]" + tail,
                                            "10.0.0.1 - - [11/Oct/2011:13:55:36 +0000]" + tail,
                                            "10.0.0.1 - - [12/Bar/2011:13:55:36 +0000]" + tail};
    for (MsgAnswer answer : {MsgAnswer::Yes, MsgAnswer::No}) {
        ScriptedMessages messages;
        messages.Answer(answer);
        ScanQuestionState scan;
        LogReaderSettings settings;
        settings.scanQuestions = &scan;
        std::vector<int> results;
        for (int file = 0; file < 2; ++file) {
            DataLog log(lines, settings);
            int order = -1;
            ASSERT_TRUE(log.DetectLogFormat(order, -1, &kCombined));
            bool complete = true;
            for (int r; (r = log.ParseNextRecord(complete)) != kParseEnd;)
                results.push_back(r);
        }
        EXPECT_EQ(results, (std::vector<int>{kParseSkip, kParseRecord, kParseSkip, kParseSkip, kParseRecord,
                                             kParseSkip}));
        ASSERT_EQ(messages.shown().size(), 1u);
        EXPECT_NE(messages.shown()[0].text.find("Unrecognized month:Foo, line 0 in the log file."),
                  std::string::npos);
        EXPECT_EQ(scan.stopRequested, answer == MsgAnswer::No);
    }
}

TEST(RecordParserTest, HourOffsetMovesAtMostOneDay) {
    struct Case {
        int offset;
        const char* in;
        const char* out;
    } cases[] = {
        {3, "2008-02-28 22:30:00", "2008-02-29 01:30:00"},
        {3, "2009-02-28 22:30:00", "2009-03-01 01:30:00"},
        {3, "2009-12-31 23:00:00", "2010-01-01 02:00:00"},
        {3, "2010-04-30 23:00:00", "2010-05-01 02:00:00"},
        {3, "2010-01-31 21:00:00", "2010-02-01 00:00:00"},
        {-2, "2008-03-01 01:00:00", "2008-02-29 23:00:00"},
        {-2, "2010-01-01 01:00:00", "2009-12-31 23:00:00"},
        {-2, "2010-05-01 00:30:00", "2010-04-30 22:30:00"},
        {-2, "2009-03-01 01:00:00", "2009-02-28 23:00:00"},
        {0, "2009-03-01 01:00:00", "2009-03-01 01:00:00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        LogReaderSettings settings;
        settings.hourOffset = c.offset;
        auto w3c = W3cRecords("date time c-ip cs-method cs-uri-stem sc-status cs(Referer)",
                              {std::string(c.in) + " 10.0.0.1 GET /a 200 -"}, ' ', 8, settings);
        ASSERT_EQ(w3c.size(), 1u);
        EXPECT_EQ(w3c[0].substr(11, 19), c.out);
    }
    // NCSA: the written zone plays no part, the program's offset does.
    LogReaderSettings minusTwo;
    minusTwo.hourOffset = -2;
    DataLog log(
        std::vector<std::string>{
            "10.0.0.1 - - [01/Mar/2008:01:00:00 +0500] \"GET / HTTP/1.1\" 200 5 \"-\" \"UA\""},
        minusTwo);
    int order = -1;
    ASSERT_TRUE(log.DetectLogFormat(order, -1, &kCombined));
    bool complete = true;
    ASSERT_EQ(log.ParseNextRecord(complete), kParseRecord);
    EXPECT_EQ(RecordSummary(log.Hit()).substr(11, 19), "2008-02-29 23:00:00");
}

TEST(RecordParserTest, UrlKindsAndPagePaths) {
    FileTypeClassifier& types = TheFileTypeClassifier();
    types.Clear();
    types.AddFileType("html", "PAGE");
    types.AddFileType("gif", "RESOURCE");
    types.AddFileType("zip", "FILE");
    struct Case {
        const char* url;
        int kind;
        const char* pagePath;
        bool tracking;
    } cases[] = {
        {"/a/b.html", 1, "/a/b.html", false},
        {"/dir/", 1, "/dir/", false},
        {"https://www.example.com/a.html", 1, "https://www.example.com/a.html", false},
        {"http://www.example.com/a/b.html", 1, "/a/b.html", false},
        {"www.example.com/x.html", 1, "/x.html", false},
        {"/pics/a.gif", 3, "", false},
        {"/img/quarntim.gif?ref=http://e.com/", 3, "", true},
        {"/dl/a.zip", 2, "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        DataLog log(DataLog::OneLine{}, "");
        log.MutableHit().url = c.url;
        EXPECT_EQ(log.ClassifyHitUrl(), c.kind == 1);
        EXPECT_EQ(log.Hit().hitKind, c.kind);
        EXPECT_EQ(log.Hit().pagePath, c.pagePath);
        EXPECT_EQ(log.Hit().trackingImage, c.tracking);
        if (c.tracking) EXPECT_EQ(log.Hit().trackingImageUrl, "/img/quarntim.gif");
    }
    DataLog log(DataLog::OneLine{}, "");
    EXPECT_FALSE(log.ClassifyUrlKind("-"));
    EXPECT_TRUE(log.ClassifyUrlKind("/x.HTML"));
    EXPECT_EQ(log.Hit().fileExtension, "html");
    types.Clear();
}

TEST(RecordParserTest, ProxyRangesAndIpv6) {
    LogReaderSettings settings;
    settings.aolRanges = {"152.163.0 152.163.255", "64.12.96 64.12.111", "205.188.0"};
    DataLog log(DataLog::OneLine{}, "", settings);
    struct Case {
        const char* address;
        bool aol;
        int ipv6;
    } cases[] = {
        {"152.163.7.1", true, 0},           {"64.12.100.9", true, 0},  {"64.12.95.9", false, 0},
        {"64.12.112.1", false, 0},          {"205.188.3.4", true, 0},  {"10.0.0.1", false, 0},
        {"cache-1.proxy.aol.com", true, 0}, {"2001:db8::1", false, 1}, {"host.example.com", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        log.MutableHit().aol = false;
        log.CheckAolClient(c.address);
        EXPECT_EQ(log.Hit().aol, c.aol);
        EXPECT_EQ(log.Hit().ipv6, c.ipv6);
        bool aol = !c.aol;
        log.MutableHit().aol = false;
        log.IsAolAddress(c.address, aol);
        EXPECT_EQ(aol, c.aol);
        EXPECT_FALSE(log.Hit().aol); // the reader's own flag is left as it was
    }
}

} // namespace
} // namespace quarn
