// The log reader: containers (plain, gzip, zip), encodings, long lines, damaged archives,
// rewinding and pushing back, first and last record months, visit numbers, field values.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <functional>

#include "LogTestFiles.h"
#include "ScriptedMessages.h"
#include "TempDir.h"
#include "scan/input/DataLog.h"
#include "scan/input/LineSource.h"
#include "util/Calendar.h"

namespace fs = std::filesystem;

namespace quarn {
namespace {

using test::ReadRecords;
using test::ReadTestLog;
using test::ScriptedMessages;
using test::TempDir;
using test::Utf16Bytes;
using test::WithCrLf;
using test::WriteGzip;
using test::WriteZip;

std::u16string Widen(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

// Every physical piece ReadLine gives, in order.
std::vector<std::string> Pieces(DataLog& log) {
    std::vector<std::string> out;
    std::string_view piece;
    while (log.ReadLine(piece))
        out.emplace_back(piece);
    return out;
}

TEST(LogReaderTest, SameRecordsFromEveryContainerAndEncoding) {
    for (const char* name : {"combined.log", "w3c.log"}) {
        SCOPED_TRACE(name);
        ScriptedMessages messages;
        TempDir dir;
        const std::string lf = ReadTestLog(name);
        DataLog reference(dir.Write("ref.log", lf), {});
        const auto expected = ReadRecords(reference);
        ASSERT_FALSE(expected.empty());

        WriteGzip(dir / "crlf.log.gz", WithCrLf(lf));
        WriteGzip(dir / "members.log.gz", lf, 3);
        WriteZip(dir / "crlf.zip", {{"logs/crlf.log", WithCrLf(lf)}});
        WriteGzip(dir / "le.log.gz", Utf16Bytes(Widen(WithCrLf(lf)), false, true));
        WriteZip(dir / "be.zip", {{"be.log", Utf16Bytes(Widen(lf), true, true)}});
        const std::vector<fs::path> variants = {
            dir.Write("crlf.log", WithCrLf(lf)),
            dir / "crlf.log.gz",
            dir / "members.log.gz",
            dir / "crlf.zip",
            dir.Write("le.log", Utf16Bytes(Widen(lf), false, false)),
            dir.Write("le-bom.log", Utf16Bytes(Widen(WithCrLf(lf)), false, true)),
            dir.Write("be-bom.log", Utf16Bytes(Widen(lf), true, true)),
            dir / "le.log.gz",
            dir / "be.zip",
        };
        for (const auto& path : variants) {
            SCOPED_TRACE(path.filename().string());
            DataLog log(path, {});
            EXPECT_EQ(ReadRecords(log), expected);
        }
        EXPECT_TRUE(messages.shown().empty());
    }
}

TEST(LogReaderTest, KnownRecordsOfTheHandWrittenLogs) {
    TempDir dir;
    DataLog ncsa(dir.Write("c.log", ReadTestLog("combined.log")), {});
    auto records = ReadRecords(ncsa);
    ASSERT_EQ(records.size(), 5u);
    EXPECT_EQ(records[0],
              "192.168.0.1|jo|2011-10-10 13:55:36|/a.html|200|2326|-|Mozilla/4.08 [en] (Win98; I ;Nav)|");
    EXPECT_EQ(records[4], "172.16.5.9|anna|2011-10-12 23:59:59|/robots.txt|404|0|-|curl/7.88.1|");

    DataLog w3c(dir.Write("w.log", ReadTestLog("w3c.log")), {});
    records = ReadRecords(w3c);
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[1], "192.168.1.20|-|2011-11-19 00:00:05|/shop/list.asp?cat=4&page=2|200|8000|"
                          "http://www.example.com/default.htm|Mozilla/4.0+(compatible;+MSIE+6.0)|");
    // The repeated "#Fields:" line is skipped; a proxy chain gives its first address.
    EXPECT_EQ(records[3], "10.0.0.1|-|2011-11-20 08:00:00|/img/a.gif|304|0|-|Mozilla/5.0|");
}

// What a line source gives up to `limit` lines: each line with its input bytes, then the damage.
std::vector<std::string> Drain(LineSource& source, std::size_t limit = SIZE_MAX) {
    std::vector<std::string> out;
    std::string_view line;
    std::int64_t raw = 0;
    while (out.size() < limit && source.Next(line, raw, 4997))
        out.push_back(std::to_string(raw) + ":" + std::string(line));
    if (out.size() < limit) out.push_back("damage:" + source.TakeDamageMessage());
    return out;
}

// The compressed logs are decompressed on a thread of their own ahead of the parsing: the lines,
// their byte counts, each entry's end and the damage of a cut file are those of reading in turn,
// also across a restart in the middle.
TEST(LogReaderTest, ReadingAheadGivesWhatReadingInTurnGives) {
    TempDir dir;
    std::string content;
    for (int i = 0; i < 60000; ++i)
        content += "10.0.0." + std::to_string(i % 250) + " - - [10/Oct/2011:10:00:00 +0000] \"GET /p" +
                   std::string(static_cast<std::size_t>(i % 97), 'x') + " HTTP/1.1\" 200 " +
                   std::to_string(i) + "\n";
    WriteGzip(dir / "big.log.gz", content, 2);
    dir.Write("cut.log.gz",
              test::ReadFileBytes(dir / "big.log.gz").substr(0, fs::file_size(dir / "big.log.gz") / 2));
    WriteZip(dir / "three.zip",
             {{"a.log", content.substr(0, 900000)}, {"b.log", "short\n"}, {"c.log", content}});
    struct Case {
        const char* name;
        std::function<std::unique_ptr<ByteStream>()> open;
    };
    const Case cases[] = {
        {"two members", [&] { return OpenGzipStream(dir / "big.log.gz"); }},
        {"cut", [&] { return OpenGzipStream(dir / "cut.log.gz"); }},
        {"three entries", [&] { return OpenZipStream(dir / "three.zip"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LineSource inTurn(c.open(), true), ahead(ReadAhead(c.open), true);
        const auto expected = Drain(inTurn);
        ASSERT_GT(expected.size(), 10000u);
        EXPECT_EQ(Drain(ahead), expected);
        EXPECT_EQ(ahead.Damaged(), inTurn.Damaged());
        EXPECT_EQ(expected.back() != "damage:", std::string(c.name) == "cut");
        // Halfway, back to the start: everything again, in the same order.
        LineSource restarted(ReadAhead(c.open), true);
        const auto half = Drain(restarted, expected.size() / 2);
        EXPECT_TRUE(std::equal(half.begin(), half.end(), expected.begin()));
        ASSERT_TRUE(restarted.Restart());
        EXPECT_EQ(Drain(restarted), expected);
    }
    // Closed in the middle: the thread is stopped and nothing is left running.
    {
        LineSource early(ReadAhead([&] { return OpenGzipStream(dir / "big.log.gz"); }), true);
        EXPECT_EQ(Drain(early, 5).size(), 5u);
    }
}

// What the scan reads after each ParseNextRecord: the result, every field the parsers write, the
// reader's counts and cookie state, and how many messages the user has seen by then.
std::string ParseStep(DataLog& log, int r, const ScriptedMessages& messages) {
    const LogHit& h = log.Hit();
    return std::to_string(r) + "|" + test::RecordSummary(h) + "|" + h.lineText + "|" + h.virtualHost + "|" +
           h.dateText + "|" + h.identityCookie + "|" + h.sessionCookie + "|" + std::to_string(h.newVisitor) +
           std::to_string(h.hasCookie) + std::to_string(h.sessionCookieSeen) + std::to_string(h.head) +
           std::to_string(h.post) + std::to_string(h.aol) + std::to_string(h.ipv6) + "|" + h.pagePath + "|" +
           std::to_string(log.LineNumber()) + "|" + std::to_string(log.BytesConsumed()) + "|" +
           std::to_string(log.FileSize()) + "|" + std::to_string(log.FirstRecordTime()) + "|" +
           std::to_string(log.AlphanumericCookie()) + log.CookieNameInUse() + "|" +
           std::to_string(log.CrLf()) + "|" + std::to_string(messages.shown().size()) + "|" +
           std::to_string(log.GetRecordTime());
}

// Reads the log as the scan does (the hit's URL classified and changed in place), with pushes
// back at a few records and a rewind at one of them; parsed in turn (threads 0) or ahead by that
// many parsing threads.
std::vector<std::string> ScanSteps(const fs::path& path, int threads, std::size_t rewindAt) {
    const bool ahead = threads > 0;
    ScriptedMessages messages;
    messages.Answer(MsgAnswer::Yes); // the unknown month: skip the line and go on
    ReaderCookieNames names;
    names.cookieName = "uid";
    names.secondCookieName = "sid";
    names.secondCookieEnabled = true;
    LogReaderSettings settings;
    settings.parseThreads = threads;
    DataLog log(path, settings);
    log.SetScanLinks(&names, nullptr);
    int order = -1;
    EXPECT_TRUE(log.DetectLogFormat(order, -1));
    std::vector<std::string> steps;
    bool rewound = false;
    bool pushedBack = false;
    for (std::size_t n = 0;; ++n) {
        if (ahead) log.StartParsingAhead();
        bool complete = true;
        const int r = log.ParseNextRecord(complete);
        steps.push_back(ParseStep(log, r, messages));
        if (r == kParseEnd) {
            // Read on past the end: still the end, with the last record's time.
            steps.push_back(std::to_string(log.ParseNextRecord(complete)) + "|" +
                            std::to_string(log.MarkLastRecordTime()));
            break;
        }
        // Now and then the URL changes before it is first classified, or the record is never
        // classified: the kind and tracking image then are the ones the record before left.
        if (n % 11 == 4) log.MutableHit().url = n % 2 ? "/Changed/index.html" : "/t/quarntim.gif?changed=1";
        if (n % 13 != 6) log.ClassifyHitUrl();
        if (n % 5 == 0) log.ClassifyHitUrl(); // again, on the URL as the first one left it
        steps.push_back(log.Hit().url + "|" + log.Hit().pagePath + "|" + log.Hit().fileExtension + "|" +
                        std::to_string(log.Hit().hitKind) + std::to_string(log.Hit().trackingImage) +
                        log.Hit().trackingImageUrl);
        log.MutableHit().url += "#seen";
        log.MutableHit().referrer = "changed";
        const bool again = pushedBack;
        pushedBack = false;
        if (!again && (n % 1500 == 700 || n == 3 || steps.back().find("/fallback") != std::string::npos)) {
            pushedBack = true;
            log.PushBackRecord();
            steps.push_back(ParseStep(log, -2, messages));
        }
        if (n == rewindAt && !rewound) {
            rewound = true;
            log.Rewind();
        }
    }
    return steps;
}

// Parsing ahead, by one parsing thread or by several at once, gives the scan what parsing in turn
// gives, record by record: fields, counts, cookie state and the messages the user sees at each
// line, with the lines the plain parse does not take (a question, a message, a fallback record,
// short lines, the damaged end of a gzip file) among thousands of records, pushes back and a
// rewind; in 8-bit and UTF-16 text, and in a W3C log whose columns change in the middle.
TEST(LogReaderTest, ParsingAheadGivesWhatParsingInTurnGives) {
    TempDir dir;
    std::string content;
    for (int i = 0; i < 9000; ++i) {
        const std::string client =
            i % 500 == 3 ? "proxy.aol.com" : "10.0." + std::to_string(i % 7) + "." + std::to_string(i % 250);
        std::string cookie = i % 3 == 0 ? "uid=" + std::to_string(i / 40) + "; sid=s" + std::to_string(i / 9)
                             : i % 3 == 1 ? "sid=only" + std::to_string(i / 11)
                                          : "-";
        if (i == 0) cookie = "uid=abc; sid=first"; // the first cookie checked is not a number
        std::string month = "Oct";
        if (i == 2500) month = "Okt";
        if (i == 2600) month = "13";
        std::string line = client + " - " + (i % 13 == 0 ? "user" + std::to_string(i % 5) : "-") + " [1" +
                           std::to_string(i % 9) + "/" + month + "/2011:" + std::to_string(10 + i % 12) +
                           ":00:0" + std::to_string(i % 10) + " +0000] \"" + (i % 17 == 0 ? "HEAD" : "GET") +
                           " /p" + std::to_string(i % 300) + (i % 4 ? "/index.html" : ".gif") +
                           (i % 7 == 0 ? "/quarntim.gif?x=" + std::to_string(i) : "") + " HTTP/1.1\" 200 " +
                           std::to_string(i) + " \"http://r" + std::to_string(i % 11) +
                           ".example/\" \"agent " + std::to_string(i % 23) + "\" \"" + cookie + "\"";
        if (i % 1000 == 999)
            line = "10.1.1.1 [10/Oct/2011:10:00:00 +0000] \"GET /fallback" + std::to_string(i) + "\" 200 5";
        if (i % 2000 == 1500) line = "x";
        content += line + (i % 2 ? "\r\n" : "\n");
    }
    WriteGzip(dir / "a.log.gz", content);
    dir.Write("cut.log.gz",
              test::ReadFileBytes(dir / "a.log.gz").substr(0, fs::file_size(dir / "a.log.gz") * 3 / 4));
    std::string w3c = "#Software: log writer 1.0\n#Version: 1.0\n#Date: 2011-10-10 00:00:00\n";
    for (int i = 0; i < 3000; ++i) {
        if (i == 0 || i == 1400)
            w3c += i ? "#Fields: date time s-ip cs-method cs-uri-stem cs-uri-query c-ip sc-status\n"
                     : "#Fields: date time s-ip cs-method cs-uri-stem cs-uri-query c-ip cs-username "
                       "cs(User-Agent) cs(Referer) cs(Cookie) sc-status sc-bytes\n";
        w3c += "2011-10-1" + std::to_string(i % 9) + " 10:00:0" + std::to_string(i % 10) +
               " 10.1.1.1 GET /w" + std::to_string(i % 40) + ".html q=" + std::to_string(i) + " 10.0.0." +
               std::to_string(i % 250) +
               (i < 1400 ? " - Mozilla/5.0 - uid=" + std::to_string(i / 30) + " 200 " + std::to_string(i)
                         : " 404") +
               "\n";
    }
    const std::vector<fs::path> logs = {dir.Write("a.log", content), dir / "a.log.gz", dir / "cut.log.gz",
                                        dir.Write("le.log", Utf16Bytes(Widen(content), false, true)),
                                        dir.Write("w3c.log", w3c)};
    for (const fs::path& path : logs) {
        SCOPED_TRACE(path.filename().string());
        const auto inTurn = ScanSteps(path, 0, 6000);
        ASSERT_GT(inTurn.size(), 3000u);
        for (int threads : {1, 3}) {
            SCOPED_TRACE(threads);
            EXPECT_EQ(ScanSteps(path, threads, 6000), inTurn);
        }
    }
}

// Logs of a few lines, and of lines just around a block of records, come out whole; a reader that
// stops early (a cancelled scan, a half-read file) is left at once, and one rewound there reads
// everything again.
TEST(LogReaderTest, ParsingAheadStopsAndStartsOverAnywhere) {
    TempDir dir;
    const auto lines = [](int n) {
        std::string text;
        for (int i = 0; i < n; ++i)
            text += i % 700 == 699 ? std::string("x\n") // a line the plain parse leaves to the reader
                                   : "10.0.0." + std::to_string(i % 250) +
                                         " - - [10/Oct/2011:10:00:00 +0000] "
                                         "\"GET /p" +
                                         std::to_string(i) + " HTTP/1.1\" 200 " + std::to_string(i) +
                                         " \"-\" \"agent\"\n";
        return text;
    };
    for (int n : {0, 1, 2, 255, 256, 257, 700, 20000}) {
        SCOPED_TRACE(n);
        const fs::path path = dir.Write("n.log", lines(n));
        LogReaderSettings threeThreads;
        threeThreads.parseThreads = 3;
        std::vector<std::string> inTurn;
        {
            DataLog log(path, {});
            int order = 1;
            ASSERT_TRUE(n == 0 || log.DetectLogFormat(order, 1));
            bool complete = true;
            for (int r; (r = log.ParseNextRecord(complete)) != kParseEnd;)
                inTurn.push_back(std::to_string(r) + test::RecordSummary(log.Hit()) +
                                 std::to_string(log.BytesConsumed()));
        }
        for (std::size_t stopAt : {std::size_t{0}, std::size_t{1}, std::size_t{256}, std::size_t{699},
                                   std::size_t{5000}, inTurn.size()}) {
            if (stopAt > inTurn.size()) continue;
            SCOPED_TRACE(stopAt);
            for (bool rewind : {false, true}) {
                DataLog log(path, threeThreads);
                int order = 1;
                if (n > 0) ASSERT_TRUE(log.DetectLogFormat(order, 1));
                log.StartParsingAhead();
                bool complete = true;
                std::vector<std::string> got;
                for (std::size_t i = 0; i < stopAt; ++i) {
                    const int r = log.ParseNextRecord(complete);
                    got.push_back(std::to_string(r) + test::RecordSummary(log.Hit()) +
                                  std::to_string(log.BytesConsumed()));
                }
                EXPECT_TRUE(std::equal(got.begin(), got.end(), inTurn.begin()));
                if (!rewind) continue; // left in the middle: its threads stop with it
                log.Rewind();
                log.StartParsingAhead();
                got.clear();
                for (int r; (r = log.ParseNextRecord(complete)) != kParseEnd;)
                    got.push_back(std::to_string(r) + test::RecordSummary(log.Hit()) +
                                  std::to_string(log.BytesConsumed()));
                EXPECT_EQ(got, inTurn);
            }
        }
    }
}

// Detecting the format again restarts the input: a reader that was parsing ahead reads from the
// first line on, not on from the records its thread had parsed before.
TEST(LogReaderTest, DetectingAgainWhileParsingAheadStartsOver) {
    TempDir dir;
    std::string content;
    for (int i = 0; i < 3000; ++i)
        content += "10.0.0.1 - - [10/Oct/2011:10:00:00 +0000] \"GET /p" + std::to_string(i) +
                   " HTTP/1.1\" 200 " + std::to_string(i) + " \"-\" \"agent\"\n";
    DataLog log(dir.Write("a.log", content), {});
    int order = -1;
    ASSERT_TRUE(log.DetectLogFormat(order, -1));
    log.StartParsingAhead();
    bool complete = true;
    for (int i = 0; i < 10; ++i)
        ASSERT_EQ(log.ParseNextRecord(complete), kParseRecord);
    ASSERT_TRUE(log.DetectLogFormat(order, -1));
    ASSERT_EQ(log.ParseNextRecord(complete), kParseRecord);
    EXPECT_EQ(log.Hit().url, "/p0");
}

TEST(LogReaderTest, LongLineIsSplitAlikeInEveryContainer) {
    TempDir dir;
    const std::string longLine(10000, 'x');
    const std::string content = "first line of the log\n" + longLine + "\nlast line of the log\n";
    WriteGzip(dir / "l.log.gz", content);
    WriteZip(dir / "l.zip", {{"l.log", content}});
    const std::vector<std::string> expected = {"first line of the log\n", std::string(4997, 'x'),
                                               std::string(4997, 'x'), std::string(6, 'x') + "\n",
                                               "last line of the log\n"};
    for (const auto& path : {dir.Write("l.log", content), dir / "l.log.gz", dir / "l.zip"}) {
        SCOPED_TRACE(path.filename().string());
        DataLog log(path, {});
        EXPECT_EQ(Pieces(log), expected);
    }
    // Two members, the last one tiny: the size read from the trailer is far too small.
    WriteGzip(dir / "tail.gz", "one more line at the end\n");
    dir.Write("m.log.gz", test::ReadFileBytes(dir / "l.log.gz") + test::ReadFileBytes(dir / "tail.gz"));
    DataLog members(dir / "m.log.gz", {});
    auto withTail = expected;
    withTail.push_back("one more line at the end\n");
    EXPECT_EQ(Pieces(members), withTail);
    EXPECT_EQ(members.FileSize(), static_cast<std::int64_t>(content.size() + 25));
    // UTF-16: no piece outgrows the buffer and no escape is cut in two.
    std::u16string wide = u"first line of the log\n" + std::u16string(3000, u'\u20AC') + u"\nend of it all\n";
    DataLog utf16(dir.Write("w.log", Utf16Bytes(wide, false, true)), {});
    auto pieces = Pieces(utf16);
    std::string joined;
    for (const auto& p : pieces) {
        EXPECT_LE(p.size(), 4997u);
        if (&p == &pieces.front() || &p == &pieces.back()) continue;
        EXPECT_EQ(p.size() % 9, p.back() == '\n' ? 1u : 0u) << p.size();
        joined += p;
    }
    std::string escaped;
    for (int i = 0; i < 3000; ++i)
        escaped += "%e2%82%ac";
    EXPECT_EQ(joined, escaped + "\n");
    EXPECT_EQ(pieces.back(), "end of it all\n");
}

TEST(LogReaderTest, Utf16CharactersFromU0100UpAreEscapedAndNeverEndTheLine) {
    struct Case {
        std::u16string text;
        std::string line;
    } cases[] = {
        {u"caf\u00e9 ok", "caf\xe9 ok"},
        {u"a\u0100b", "a%c4%80b"}, // low byte 0
        {u"x\u010dy", "x%c4%8dy"},
        {u"\u20ac10", "%e2%82%ac10"},
        {u"\u4e00\u4e8c end", "%e4%b8%80%e4%ba%8c end"},
        {u"\u1a1a|\u3f00|", "%e1%a8%9a|%e3%bc%80|"}, // low bytes 0x1A and 0
        {u"\U0001F600!", "%f0%9f%98%80!"},
    };
    TempDir dir;
    for (const auto& c : cases) {
        for (bool be : {false, true}) {
            const std::string bytes =
                Utf16Bytes(u"GET " + c.text + u"\r\nsecond line, no terminator", be, be);
            WriteZip(dir / "u.zip", {{"u.log", bytes}});
            for (const auto& path : {dir.Write("u.log", bytes), dir / "u.zip"}) {
                SCOPED_TRACE(path.filename().string() + (be ? " BE" : " LE") + " " + c.line);
                DataLog log(path, {});
                EXPECT_EQ(log.Encoding(), be ? ReaderEncoding::Utf16Be : ReaderEncoding::Utf16Le);
                // The last line is kept although no line feed ends it.
                EXPECT_EQ(Pieces(log),
                          (std::vector<std::string>{"GET " + c.line + "\n", "second line, no terminator"}));
            }
        }
    }
}

TEST(LogReaderTest, OpeningByNameAndSize) {
    ScriptedMessages messages;
    TempDir dir;
    const std::string lf = ReadTestLog("combined.log");
    // Only the exact lower-case extensions choose a decompressor; ".rar" is read as it stands.
    for (const char* name : {"a.RAR", "a.ZIP", "a.GZ", "a.rar"}) {
        SCOPED_TRACE(name);
        messages.Clear();
        DataLog log(dir.Write(name, lf), {});
        EXPECT_EQ(ReadRecords(log).size(), 5u);
        EXPECT_EQ(messages.Saw("rar extension"), std::string(name) == "a.rar");
    }
    DataLog tiny(dir.Write("tiny.log", std::string("\xff\x00\x41", 3)), {});
    EXPECT_EQ(tiny.Encoding(), ReaderEncoding::Ansi);

    messages.Clear();
    DataLog notZip(dir.Write("bad.zip", lf), {});
    EXPECT_TRUE(messages.Saw("Unable to open your zip file!"));
    std::string_view line;
    EXPECT_FALSE(notZip.ReadLine(line));
    int order = -1;
    EXPECT_FALSE(notZip.DetectLogFormat(order, -1));

    EXPECT_THROW(DataLog(dir / "missing.log", {}), std::exception);
    try {
        DataLog missing(dir / "missing.log.gz", {});
        FAIL();
    } catch (const std::exception& e) {
        EXPECT_EQ(std::string(e.what()), "Can't open input file:" + (dir / "missing.log.gz").string() + "\n");
    }

    // The size of a compressed log is the size of its content.
    WriteGzip(dir / "s.log.gz", lf);
    EXPECT_EQ(DataLog(dir / "s.log.gz", {}).FileSize(), static_cast<std::int64_t>(lf.size()));
    WriteZip(dir / "s.zip", {{"one", lf}, {"two", lf}});
    EXPECT_EQ(DataLog(dir / "s.zip", {}).FileSize(), static_cast<std::int64_t>(2 * lf.size()));
}

TEST(LogReaderTest, ArchivesDropShortLinesPlainFilesKeepThem) {
    TempDir dir;
    const std::string content = "#x\r\n0123456789\r\n0123456789A\r\n\r\nshort\r\n0123456789AB\r\n";
    WriteGzip(dir / "s.log.gz", content);
    WriteZip(dir / "s.zip", {{"s.log", content}});
    const std::vector<std::string> kept = {"0123456789A\r\n", "0123456789AB\r\n"};
    EXPECT_EQ(Pieces(*std::make_unique<DataLog>(dir / "s.log.gz", LogReaderSettings{})), kept);
    EXPECT_EQ(Pieces(*std::make_unique<DataLog>(dir / "s.zip", LogReaderSettings{})), kept);
    EXPECT_EQ(Pieces(*std::make_unique<DataLog>(dir.Write("s.log", content), LogReaderSettings{})).size(),
              6u);
}

TEST(LogReaderTest, ZipEntriesAreReadInArchiveOrderAndNothingIsWritten) {
    ScriptedMessages messages;
    TempDir dir;
    const std::string lf = ReadTestLog("combined.log");
    const std::string first = lf.substr(0, lf.find('\n') + 1);
    const std::string rest = lf.substr(first.size());
    WriteZip(dir / "two.zip",
             {{"../../escape/", ""}, {"../../escape/first.log", first}, {"/abs/rest.log", rest}});
    const auto before = std::distance(fs::recursive_directory_iterator(dir.path()), {});
    for (bool probe : {false, true}) {
        DataLog log(dir / "two.zip", {}, 0, probe);
        const auto records = ReadRecords(log);
        ASSERT_EQ(records.size(), 5u) << probe;
        EXPECT_EQ(records[0].substr(0, 12), "192.168.0.1|");
    }
    EXPECT_EQ(std::distance(fs::recursive_directory_iterator(dir.path()), {}), before);
    EXPECT_FALSE(fs::exists(dir.path().parent_path().parent_path() / "escape"));
    EXPECT_TRUE(messages.shown().empty());
}

TEST(LogReaderTest, DamagedArchiveEndsTheFileWithOneMessageAndKeepsEarlierRecords) {
    TempDir dir;
    std::string lf;
    for (int i = 0; i < 3000; ++i)
        lf += "10.0.0." + std::to_string(i % 250) + " - - [10/Oct/2011:13:55:36 -0700] \"GET /p" +
              std::to_string(i * 7919) + ".html HTTP/1.1\" 200 " + std::to_string(i) + " \"-\" \"agent " +
              std::to_string(i * 31) + "\"\n";
    DataLog whole(dir.Write("w.log", lf), {});
    const auto all = ReadRecords(whole);

    WriteGzip(dir / "t.log.gz", lf);
    std::string gz = test::ReadFileBytes(dir / "t.log.gz");
    std::string corrupt = gz;
    for (std::size_t i = gz.size() / 2; i < gz.size() / 2 + 64; ++i)
        corrupt[i] = static_cast<char>(corrupt[i] ^ 0x5a);
    WriteZip(dir / "z.zip", {{"z.log", lf}});
    std::string zip = test::ReadFileBytes(dir / "z.zip");
    std::string badZip = zip;
    for (std::size_t i = zip.size() / 2; i < zip.size() / 2 + 64; ++i)
        badZip[i] = static_cast<char>(badZip[i] ^ 0x5a);

    // Cut data keeps exactly the records before the cut; garbled data keeps at least those
    // well before the damage (what inflates from garbled bytes may itself be garbled).
    struct Case {
        const char* name;
        std::string bytes;
        bool cut;
    } cases[] = {
        {"truncated.log.gz", gz.substr(0, gz.size() / 2), true},
        {"trailerless.log.gz", gz.substr(0, gz.size() - 4), true},
        {"corrupt.log.gz", corrupt, false},
        {"corrupt.zip", badZip, false},
        {"truncated.zip", zip.substr(0, zip.size() / 2), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedMessages messages;
        messages.Answer(MsgAnswer::Yes); // an unknown month in garbled text: skip those lines
        DataLog log(dir.Write(c.name, c.bytes), {});
        std::vector<std::string> records;
        int order = -1;
        if (log.DetectLogFormat(order, -1)) {
            bool complete = true;
            for (int r; (r = log.ParseNextRecord(complete)) != kParseEnd;)
                if (r == kParseRecord) records.push_back(test::RecordSummary(log.Hit()));
        }
        const std::size_t same =
            std::mismatch(records.begin(), records.end(), all.begin()).first - records.begin();
        if (c.cut) {
            EXPECT_EQ(same, records.size());
            EXPECT_GT(same, all.size() / 4);
        } else if (std::string(c.name) != "truncated.zip") {
            EXPECT_GT(same, all.size() / 4);
        }
        EXPECT_LT(records.size(), all.size() + 1);
        int damaged = 0;
        for (const auto& m : messages.shown())
            if (m.text.find("is damaged") != std::string::npos) {
                ++damaged;
                EXPECT_NE(m.text.find("records read before it are kept"), std::string::npos);
            }
        EXPECT_EQ(damaged, std::string(c.name) == "truncated.zip" ? 0 : 1);
        if (std::string(c.name) == "truncated.zip")
            EXPECT_TRUE(messages.Saw("Unable to open your zip file!"));
    }
}

TEST(LogReaderTest, RewindAndPushBackRestoreCountsAndTime) {
    TempDir dir;
    const std::string crlf = WithCrLf(ReadTestLog("combined.log"));
    for (const auto& path :
         {dir.Write("c.log", crlf), (WriteGzip(dir / "c.log.gz", crlf), dir / "c.log.gz")}) {
        SCOPED_TRACE(path.filename().string());
        DataLog log(path, {});
        int order = -1;
        ASSERT_TRUE(log.DetectLogFormat(order, -1));
        bool complete = true;
        ASSERT_EQ(log.ParseNextRecord(complete), kParseRecord);
        const std::int64_t bytesAfterFirst = log.BytesConsumed();
        EXPECT_EQ(bytesAfterFirst, static_cast<std::int64_t>(crlf.find('\n') + 1));
        const std::int32_t firstTime = log.GetRecordTime();
        ASSERT_EQ(log.ParseNextRecord(complete), kParseRecord);
        const std::string second = test::RecordSummary(log.Hit());
        EXPECT_TRUE(log.PushBackRecord());
        EXPECT_EQ(log.LineNumber(), 1);
        EXPECT_EQ(log.BytesConsumed(), bytesAfterFirst);
        EXPECT_EQ(log.GetRecordTime(), firstTime);
        ASSERT_EQ(log.ParseNextRecord(complete), kParseRecord);
        EXPECT_EQ(test::RecordSummary(log.Hit()), second);
        while (log.ParseNextRecord(complete) != kParseEnd) {
        }
        EXPECT_EQ(log.BytesConsumed(), static_cast<std::int64_t>(crlf.size()));
        EXPECT_EQ(log.LineNumber(), 5);
        log.MarkLastRecordTime();
        EXPECT_EQ(log.Rewind(), -1);
        EXPECT_EQ(log.BytesConsumed(), 0);
        EXPECT_EQ(log.LineNumber(), 0);
        EXPECT_EQ(log.FirstRecordTime(), -1);
        EXPECT_NE(log.LastMarkedTime(), -1);
        ASSERT_EQ(log.ParseNextRecord(complete), kParseRecord);
        EXPECT_EQ(log.GetRecordTime(), firstTime);
        EXPECT_EQ(log.FirstRecordTime(), firstTime);
    }
}

// The record's time follows every change of the date's clock fields, and back again.
TEST(LogReaderTest, RecordTimeFollowsEveryChangeOfTheDate) {
    TempDir dir;
    DataLog log(
        dir.Write("a.log",
                  "10.0.0.1 - - [10/Oct/2011:10:20:30 +0000] \"GET / HTTP/1.1\" 200 5 \"-\" \"agent\"\n"),
        {});
    int order = -1;
    ASSERT_TRUE(log.DetectLogFormat(order, -1));
    bool complete = true;
    ASSERT_EQ(log.ParseNextRecord(complete), kParseRecord);
    const std::tm parsed = log.Hit().dateTime;
    const std::int32_t t = log.GetRecordTime();
    ASSERT_EQ(t, DateToSeconds(parsed));
    EXPECT_EQ(log.GetRecordTime(), t);
    int std::tm::*const fields[] = {&std::tm::tm_sec,  &std::tm::tm_min, &std::tm::tm_hour,
                                    &std::tm::tm_mday, &std::tm::tm_mon, &std::tm::tm_year};
    for (int std::tm::*field : fields) {
        log.MutableHit().dateTime.*field += 1;
        EXPECT_EQ(log.GetRecordTime(), DateToSeconds(log.Hit().dateTime));
        EXPECT_NE(log.GetRecordTime(), t);
        log.MutableHit().dateTime = parsed;
        EXPECT_EQ(log.GetRecordTime(), t);
    }
    log.MutableHit().dateTime.tm_year = -1;
    EXPECT_EQ(log.GetRecordTime(), 0);
}

TEST(LogReaderTest, FirstAndLastRecordMonthAndYear) {
    TempDir dir;
    auto record = [](const char* date) {
        return std::string("10.0.0.1 - - [") + date +
               " +0000] \"GET /a.html HTTP/1.1\" 200 5 \"-\" \"agent\"\n";
    };
    std::string content = record("01/Feb/2011:00:00:00");
    while (content.size() < 20000)
        content += record("15/Mar/2011:10:00:00");
    content += record("30/Apr/2012:23:59:59");
    for (const auto& path :
         {dir.Write("m.log", content), (WriteGzip(dir / "m.log.gz", content), dir / "m.log.gz")}) {
        DataLog log(path, {});
        int order = -1;
        ASSERT_TRUE(log.DetectLogFormat(order, -1));
        EXPECT_EQ(log.ReadFirstRecordMonth(), 1);
        EXPECT_EQ(log.ReadFirstRecordYear(), 111);
        EXPECT_EQ(log.ReadLastRecordMonth(log.FileSize()), 3);
        EXPECT_EQ(log.ReadFirstRecordMonth(), 1); // each read rewinds
    }
}

TEST(LogReaderTest, LastRecordMonthReadsTheLastFiveThousandBytes) {
    // The first line fails both parsers; it is read only when the file is 5,000 bytes or less.
    const std::string bad = "1.2.3.4 [10/Oct/2011:00:00:00 +0000] \"GET /a HTTP/1.1\" 200 5 \"-\" \"UA\"\n";
    auto good = [](std::size_t pad) {
        return "10.0.0.1 - - [09/Sep/2011:00:00:00 +0000] \"GET /" + std::string(pad, 'p') +
               " HTTP/1.1\" 200 5 \"-\" \"agent\"\n";
    };
    ScriptedMessages messages; // the failing date is also an unknown month
    TempDir dir;
    for (std::size_t size : {5000u, 5001u}) {
        std::string content = bad;
        while (content.size() + 200 < size)
            content += good(100);
        content += good(size - content.size() - good(0).size());
        ASSERT_EQ(content.size(), size);
        DataLog log(dir.Write("m" + std::to_string(size) + ".log", content), {});
        int order = -1;
        ASSERT_TRUE(log.DetectLogFormat(order, -1));
        EXPECT_EQ(log.ReadLastRecordMonth(log.FileSize()), size == 5000 ? 0xffff : 8) << size;
    }
}

TEST(LogReaderTest, ReadsPastFourGibibytes) {
    TempDir dir;
    const auto path = dir / "big.log";
    const std::int64_t hole = (std::int64_t(5) << 30);
    {
        int fd = ::open(path.c_str(), O_CREAT | O_WRONLY, 0600);
        ASSERT_GE(fd, 0);
        const std::string head =
            "10.0.0.1 - - [01/Jan/2011:00:00:00 +0000] \"GET /a.html HTTP/1.1\" 200 5 \"-\" \"agent\"\n";
        ASSERT_EQ(::write(fd, head.data(), head.size()), static_cast<ssize_t>(head.size()));
        ASSERT_EQ(::ftruncate(fd, hole), 0) << "no sparse files here";
        const std::string tail =
            "\n10.0.0.1 - - [09/Sep/2011:00:00:00 +0000] \"GET /a.html HTTP/1.1\" 200 5 \"-\" \"agent\"\n";
        ASSERT_EQ(::pwrite(fd, tail.data(), tail.size(), hole), static_cast<ssize_t>(tail.size()));
        ::close(fd);
    }
    DataLog log(path, {});
    int order = -1;
    ASSERT_TRUE(log.DetectLogFormat(order, -1));
    EXPECT_EQ(log.ReadFirstRecordMonth(), 0);
    EXPECT_GT(log.FileSize(), std::int64_t(4) << 30);
    EXPECT_EQ(log.ReadLastRecordMonth(log.FileSize()), 8);
}

TEST(LogReaderTest, VisitNumbersFollowTheSixtyMinuteTimeout) {
    DataLog log(
        std::vector<std::string>{
            "10.0.0.1 - - [10/Oct/2011:10:00:00 +0000] \"GET /a.html HTTP/1.1\" 200 5 \"-\" \"agent\"",
            "10.0.0.1 - - [10/Oct/2011:10:59:00 +0000] \"GET /a.html HTTP/1.1\" 200 5 \"-\" \"agent\"",
            "10.0.0.1 - - [10/Oct/2011:11:01:00 +0000] \"GET /a.html HTTP/1.1\" 200 5 \"-\" \"agent\"",
            "10.0.0.1 - - [10/Oct/2011:12:01:00 +0000] \"GET /a.html HTTP/1.1\" 200 5 \"-\" \"agent\""},
        {});
    int order = -1;
    ASSERT_TRUE(log.DetectLogFormat(order, -1));
    std::vector<int> visits;
    bool complete = true;
    while (log.ParseNextRecord(complete) == kParseRecord)
        visits.push_back(log.GetVisitNumber());
    EXPECT_EQ(visits, (std::vector<int>{0, 0, 1, 1}));
}

TEST(LogReaderTest, FieldValuesById) {
    DataLog log(
        std::vector<std::string>{"10.0.0.1 - - [10/Oct/2011:13:55:36 +0000] \"GET /shop/ HTTP/1.1\" 200 777 "
                                 "\"-\" \"Mozilla/5.0 (X11)\""},
        {});
    int order = -1;
    ASSERT_TRUE(log.DetectLogFormat(order, -1));
    bool complete = true;
    ASSERT_EQ(log.ParseNextRecord(complete), kParseRecord);
    struct Case {
        int id;
        const char* text; // nullptr: left untouched
    } cases[] = {
        {1, "13"},
        {2, nullptr},
        {3, "777"},
        {4, "10.0.0.1"},
        {6, "1"},
        {7, "Mozilla/5.0"},
        {8, "Mozilla/5.0 (X11)"},
        {9, "1"},
        {10, "1"},
        {11, "/shop/"},
        {12, "1"},
        {13, "0"},
        {14, "10.0.0.1Mozilla/5.0 (X11)"},
        {15, nullptr},
        {16, "/shop/"},
        {17, nullptr},
        {0, nullptr},
    };
    for (const auto& c : cases) {
        std::string out = "untouched";
        EXPECT_TRUE(log.GetFieldValue(c.id, out));
        EXPECT_EQ(out, c.text ? c.text : "untouched") << c.id;
    }
    std::string seconds;
    log.GetFieldValue(5, seconds);
    EXPECT_EQ(seconds, std::to_string(log.GetRecordTime()));
}

} // namespace
} // namespace quarn
