// Format and date-order detection: date codes, the verifier's tokens, the refusals with their
// messages, the date-order question, and the date check of fetched logs.
#include <gtest/gtest.h>

#include <map>

#include "LogTestFiles.h"
#include "ScriptedMessages.h"
#include "TempDir.h"
#include "scan/input/CheckFetchedLogDates.h"
#include "scan/input/DataLog.h"
#include "scan/input/LogFormatVerificator.h"

namespace quarn {
namespace {

using test::ScriptedMessages;
using test::TempDir;

TEST(LogFormatDetectTest, DateCodes) {
    struct Case {
        const char* token;
        int code;
        bool timeFollows;
    } cases[] = {
        {"10/Oct/2011:13:55:36", 1, true},
        {"10/Oct/2011", 2, false},
        {"10-Sept-2011", 2, false},
        {"2011/25/12", 4, false},
        {"2011-11-19", 8, false},
        {"2011-05-06", 128, false},
        {"05/06/2011", 16, false},
        {"06/13/2011", 32, false},
        {"13/06/2011", 64, false},
        {"05/06/11", 256, false},
        {"06/13/11", 512, false},
        {"13/06/11", 1024, false},
        {"  13/06/2011 x", 64, false},
        {"10/Oct/2000:13:55:36", -1, true},
        {"10/Oct/2500", -1, false},
        {"2000-11-19", -1, false},
        {"13-06-11", -1, false},
        {"05/06-2011", -1, false},
        {"1/2/3/4", -1, false},
        {"10/October/2011", -1, false},
        {"32/06/2011", -1, false},
        {"13/13/2011", -1, false},
        {"2011-13-12", 4, false},
        {"2011-13-32", -1, false},
        {"/06/2011", -1, false},
        {"", -1, false},
        {"10:00:00", -1, true},
    };
    for (const auto& c : cases) {
        int slashes = 0, dashes = 0;
        bool follows = false;
        EXPECT_EQ(CLogFormatVerificator::DateCode(c.token, slashes, dashes, follows), c.code) << c.token;
        EXPECT_EQ(follows, c.timeFollows) << c.token;
    }
}

TEST(LogFormatDetectTest, AddressAndTimeTokens) {
    struct Case {
        const char* token;
        bool ip, time;
    } cases[] = {
        {"192.168.0.1", true, false}, {"2001:db8::1", true, false}, {"::ffff:10.0.0.1", true, false},
        {"10.0..1", false, false},    {"10.0.0", false, false},     {"a.b.c.d", false, false},
        {"13:55:36", true, true},     {"13::36", true, false},      {"13:55", false, false},
        {"1a.2.3.4", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CLogFormatVerificator::IsIp(c.token), c.ip) << c.token;
        EXPECT_EQ(CLogFormatVerificator::IsTime(c.token), c.time) << c.token;
    }
}

const char* const kUnrecognized = "Unrecognized log format.";
const char* const kNonCombined = "non combined NCSA format";
const char* const kNonExtended = "non extended IISformat";
const char* const kNoFields = "There seems to be no field definition in an IIS log";
const char* const kNoReferrerField =
    "W3C extended log file format, but its '#Fields' line has no cs(Referer) field";

TEST(LogFormatDetectTest, AcceptsCombinedAndExtendedLogsAndRefusesTheOthers) {
    const std::string combined = "192.168.0.1 - jo [10/Oct/2011:13:55:36 -0700] \"GET /a.html HTTP/1.1\" 200 "
                                 "2326 \"-\" \"Mozilla/4.08\"";
    const std::string w3cFields = "#Fields: date time c-ip cs-method cs-uri-stem sc-status cs(Referer)";
    using Columns = W3cColumnList;
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        bool ok;
        const char* message; // nullptr: none
        bool w3c = false;
        int order = -1;
        int clientColumn = 0;
        Columns columns = {};
        char separator = ' ';
    } cases[] = {
        {"combined", {"", combined}, true, nullptr, false, 1, 0},
        {"combined, year 2000",
         {"192.168.0.1 - - [10/Oct/2000:13:55:36 -0700] \"GET / HTTP/1.1\" 200 1 \"-\" \"UA\""},
         false,
         kUnrecognized},
        {"common",
         {"192.168.0.1 - jo [10/Oct/2011:13:55:36 -0700] \"GET /a.html HTTP/1.1\" 200 2326"},
         false,
         kNonCombined},
        {"leading virtual host",
         {"www.example.com " + combined + " \"id=1\""},
         true,
         nullptr,
         false,
         1,
         1,
         {{0, kColVirtualHost}, {4, kColDate}, {4, kColTime}, {1, kColClientIp}, {5, kColMethod}}},
        {"trailing virtual host",
         {combined + " \"www.example.com\""},
         true,
         nullptr,
         false,
         1,
         0,
         {{9, kColVirtualHost}, {3, kColDate}, {3, kColTime}, {0, kColClientIp}, {4, kColMethod}}},
        {"w3c",
         {"#Software: x", w3cFields, "2011-11-19 10:00:00 10.0.0.1 GET /a.html 200 -"},
         true,
         nullptr,
         true,
         8,
         2,
         {{0, kColDate},
          {1, kColTime},
          {2, kColClientIp},
          {3, kColMethod},
          {4, kColUriStem},
          {5, kColStatus},
          {6, kColReferrer}}},
        {"w3c, commas",
         {w3cFields, "2011-11-19,10:00:00,10.0.0.1,GET,/a.html,200,-"},
         true,
         nullptr,
         true,
         8,
         2,
         {},
         ','},
        {"w3c, semicolons",
         {w3cFields, "2011-11-19;10:00:00;10.0.0.1;GET;/a.html;200;-"},
         true,
         nullptr,
         true,
         8,
         2,
         {},
         ';'},
        {"w3c, slash dates",
         {w3cFields, "2011/11/19 10:00:00 10.0.0.1 GET /a.html 200 -"},
         true,
         nullptr,
         true,
         8,
         2},
        {"w3c, tabs",
         {w3cFields, "2011-11-19\t10:00:00\t10.0.0.1\tGET\t/a.html\t200\t-"},
         false,
         kUnrecognized},
        {"w3c without referrer",
         {"#Fields: date time c-ip cs-method cs-uri-stem sc-status",
          "2011-11-19 10:00:00 10.0.0.1 GET /a.html 200 -"},
         false,
         kNoReferrerField},
        {"w3c without fields line", {"2011-11-19 10:00:00 10.0.0.1 GET /a.html 200 -"}, false, kNonExtended},
        {"old comma-separated IIS",
         {"192.168.0.1, -, 11/19/2011, 10:00:00, W3SVC1, SERVER, 10.0.0.1, 15, 300, 2000, 200, 0, GET, "
          "/a.html, -,"},
         false,
         kNonExtended},
        {"no field definition", {"a.example b.example 2011-11-19 x"}, false, kNoFields},
        {"fields line but neither format",
         {"#Fields: date time", "a.example b.example 2011-11-19 x"},
         false,
         kUnrecognized},
        {"only comments", {"#Software: x", w3cFields}, false, kUnrecognized},
        {"twenty damaged lines, then a record",
         [&] {
             std::vector<std::string> lines(20, "garbage");
             lines.push_back(combined);
             return lines;
         }(),
         false, kUnrecognized},
        {"empty", {}, false, kUnrecognized},
        {"bracket-less NCSA style",
         {"192.168.0.1 - - 10/Oct/2011:13:55:36 \"GET / HTTP/1.1\" 200 1 \"-\" \"UA\""},
         false,
         kUnrecognized},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedMessages messages;
        DataLog log(c.lines, {});
        int order = -1;
        EXPECT_EQ(log.DetectLogFormat(order, -1), c.ok);
        if (c.message) {
            ASSERT_EQ(messages.shown().size(), 1u);
            EXPECT_NE(messages.shown()[0].text.find(c.message), std::string::npos)
                << messages.shown()[0].text;
        } else {
            EXPECT_TRUE(messages.shown().empty());
        }
        if (!c.ok) {
            // A refused reader reads no record: no parser is left half set.
            EXPECT_FALSE(log.IsNcsa() || log.IsW3c());
            continue;
        }
        EXPECT_EQ(log.IsW3c(), c.w3c);
        EXPECT_EQ(log.IsNcsa(), !c.w3c);
        EXPECT_EQ(order, c.order);
        EXPECT_EQ(log.DateOrder(), c.order);
        EXPECT_EQ(log.ClientColumn(), c.clientColumn);
        if (!c.columns.empty()) EXPECT_EQ(log.Columns(), c.columns);
        EXPECT_EQ(log.W3cSeparator(), c.separator);
        // Detection leaves the input at its start: the first line is read again.
        bool complete = true;
        EXPECT_EQ(log.ParseNextRecord(complete), c.lines[0].empty() ? kParseSkip : kParseRecord);
        EXPECT_EQ(log.LineNumber(), c.w3c ? static_cast<std::int64_t>(c.lines.size()) : 1);
    }
}

// A first data line the verifier does not recognise (an IIS WebDAV request, a damaged line)
// gives way to the lines after it; the log is read from its start all the same.
TEST(LogFormatDetectTest, AnUnrecognisedFirstDataLineGivesWayToTheNextOnes) {
    const std::string combined = "192.168.0.1 - jo [10/Oct/2011:13:55:36 -0700] \"GET /a.html HTTP/1.1\" 200 "
                                 "2326 \"-\" \"Mozilla/4.08\"";
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        bool w3c;
        int order;
    } cases[] = {
        {"IIS 8.5, WebDAV request first",
         {"#Software: Microsoft Internet Information Services 8.5", "#Version: 1.0",
          "#Fields: date time s-ip cs-method cs-uri-stem cs-uri-query s-port cs-username c-ip cs(User-Agent) "
          "cs(Referer) sc-status sc-substatus sc-win32-status time-taken",
          "2015-03-22 08:00:01 10.0.0.2 OPTIONS / - 80 - 10.0.0.1 Microsoft-WebDAV-MiniRedir/6.1.7601 - 200 "
          "0 0 15",
          "2015-03-22 08:00:01 10.0.0.2 PROPFIND /docs - 80 - 10.0.0.1 Microsoft-WebDAV-MiniRedir/6.1.7601 - "
          "207 0 0 3",
          "2015-03-22 08:00:02 10.0.0.2 GET /a.html - 80 - 10.0.0.1 Mozilla/5.0 - 200 0 0 31"},
         true,
         8},
        {"damaged first line", {"\x01\x02\x03 garbage", combined}, false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedMessages messages;
        DataLog log(c.lines, {});
        int order = -1;
        ASSERT_TRUE(log.DetectLogFormat(order, -1));
        EXPECT_TRUE(messages.shown().empty());
        EXPECT_EQ(log.IsW3c(), c.w3c);
        EXPECT_EQ(order, c.order);
        // Detection leaves the input at its start; the good record is still read.
        bool complete = true;
        int records = 0;
        for (int r; (r = log.ParseNextRecord(complete)) != kParseEnd;)
            records += r == kParseRecord;
        EXPECT_GE(records, 1);
    }
}

TEST(LogFormatDetectTest, AmbiguousDatesAreAskedThroughTheMessageInterface) {
    struct Case {
        const char* date;
        MsgAnswer answer;
        int preselected;
        int order;
        const char* choices;
    } cases[] = {
        {"05/06/2011", MsgAnswer::Yes, -1, 32, "Yes: MM/DD/YYYY\nNo: DD/MM/YYYY"},
        {"05/06/2011", MsgAnswer::No, 32, 64, "Yes: MM/DD/YYYY\nNo: DD/MM/YYYY"},
        {"05/06/2011", MsgAnswer::Cancel, 32, 64, "Yes: MM/DD/YYYY"},
        {"2011-05-06", MsgAnswer::Yes, -1, 4, "Yes: YYYY/DD/MM\nNo: YYYY/MM/DD"},
        {"2011-05-06", MsgAnswer::No, -1, 8, "Yes: YYYY/DD/MM\nNo: YYYY/MM/DD"},
        {"2011-05-06", MsgAnswer::Cancel, 8, 4, "YYYY/DD/MM"},
        {"05/06/11", MsgAnswer::Yes, -1, 512, "Yes: MM/DD/YY\nNo: DD/MM/YY"},
        {"05/06/11", MsgAnswer::Cancel, -1, 1024, "Yes: MM/DD/YY"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.date) + " " + std::to_string(static_cast<int>(c.answer)));
        ScriptedMessages messages;
        messages.Answer(c.answer);
        const std::string data = std::string(c.date) + " 10:00:00 10.0.0.1 GET /a.html 200 -";
        DataLog log(
            std::vector<std::string>{"#Fields: date time c-ip cs-method cs-uri-stem sc-status cs(Referer)",
                                     data},
            {});
        int order = -1;
        ASSERT_TRUE(log.DetectLogFormat(order, c.preselected));
        EXPECT_EQ(order, c.order);
        EXPECT_EQ(log.DateOrder(), c.order);
        ASSERT_EQ(messages.shown().size(), 1u);
        EXPECT_EQ(messages.shown()[0].caption, "Log Format");
        EXPECT_NE(messages.shown()[0].text.find(data), std::string::npos);
        EXPECT_NE(messages.shown()[0].text.find(c.choices), std::string::npos);
        // The code kept with the log is used as it stands: no second question.
        DataLog again(
            std::vector<std::string>{"#Fields: date time c-ip cs-method cs-uri-stem sc-status cs(Referer)",
                                     data},
            {});
        int kept = order;
        ASSERT_TRUE(again.DetectLogFormat(kept, -1));
        EXPECT_EQ(again.DateOrder(), c.order);
        EXPECT_EQ(messages.shown().size(), 1u);
    }
}

TEST(LogFormatDetectTest, SampleLineLongerThanTheLineBuffer) {
    ScriptedMessages messages;
    std::string sample =
        "10.0.0.1 - - [10/Oct/2011:13:55:36 -0700] \"GET /a.html HTTP/1.1\" 200 1 \"-\" \"UA\" \"id=" +
        std::string(12000, '7') + "\"";
    DataLog log(DataLog::OneLine{}, "");
    int order = -1;
    EXPECT_TRUE(log.DetectLogFormat(order, -1, &sample));
    EXPECT_TRUE(log.IsNcsa());
    EXPECT_EQ(order, 1);
    std::string nul = std::string("10.0.0.1 - - [10/Oct/2011:13:55:36 -0700] \"GET /a", 49) + '\0' +
                      "\" 200 1 \"-\" \"UA\"";
    order = -1;
    EXPECT_FALSE(log.DetectLogFormat(order, -1, &nul)); // the sample ends at its NUL
}

class FakeDocument final : public FetchedLogsDocument {
  public:
    std::int32_t lastProcessed = -1; // records at or before it conflict
    std::vector<std::string> list;
    std::vector<std::string> started;
    std::int64_t startedSize = -1;
    int starts = 0;
    bool CheckCumulDateRange(std::int32_t first) override {
        return lastProcessed < 0 || first > lastProcessed;
    }
    std::string LastProcessedText() override { return "2011/10/10 12:0:0"; }
    void ClearLogFiles() override { list.clear(); }
    void AddLogFile(const std::string& entry) override { list.push_back(entry); }
    void StartLogAnalysis(const std::vector<std::string>& entries, std::int64_t size) override {
        started = entries;
        startedSize = size;
        ++starts;
    }
};

std::string NcsaAt(const char* date) {
    return std::string("10.0.0.1 - - [") + date + " +0000] \"GET /a.html HTTP/1.1\" 200 5 \"-\" \"agent\"\n";
}

std::int32_t TimeOf(const char* date) {
    DataLog log(std::vector<std::string>{NcsaAt(date)}, {});
    int order = -1;
    log.DetectLogFormat(order, -1);
    bool complete = true;
    log.ParseNextRecord(complete);
    return log.GetRecordTime();
}

TEST(LogFormatDetectTest, FetchedLogsAreOrderedByFirstRecordAndAllKept) {
    ScriptedMessages messages;
    TempDir dir;
    const auto late = dir.Write("late.log", NcsaAt("12/Oct/2011:00:00:00"));
    const auto early = dir.Write("early.log", NcsaAt("10/Oct/2011:00:00:00"));
    const auto twin = dir.Write("twin.log", NcsaAt("10/Oct/2011:00:00:00"));
    const auto junk = dir.Write("junk.log", "not a log at all\n");
    FakeDocument doc;
    doc.list = {"old entry"};
    DateConflictChoices choices{true, true};
    CheckFetchedLogDates({late, early, twin, junk}, {}, false, 64, doc, choices);
    const std::vector<std::string> expected = {"1-" + early.string(), "1-" + twin.string(),
                                               "1-" + late.string()};
    EXPECT_EQ(doc.list, expected);
    EXPECT_EQ(doc.started, expected);
    EXPECT_EQ(doc.startedSize, static_cast<std::int64_t>(3 * NcsaAt("10/Oct/2011:00:00:00").size()));
    EXPECT_FALSE(choices.acceptOverlap || choices.skipProcessed);
    EXPECT_TRUE(messages.Saw(kUnrecognized)); // the junk log, refused on its own
}

TEST(LogFormatDetectTest, FetchedLogsOverlappingACumulativeProject) {
    TempDir dir;
    const auto a = dir.Write("a.log", NcsaAt("09/Oct/2011:00:00:00"));
    const auto b = dir.Write("b.log", NcsaAt("10/Oct/2011:06:00:00"));
    const auto c = dir.Write("c.log", NcsaAt("11/Oct/2011:00:00:00"));
    struct Case {
        std::vector<MsgAnswer> answers;
        int questions;
        std::vector<std::string> kept;
        bool accept, skip;
    } cases[] = {
        {{MsgAnswer::No}, 1, {"a", "b", "c"}, true, false},               // insert all: asked once
        {{MsgAnswer::Yes}, 1, {"a", "b", "c"}, false, true},              // discard older lines
        {{MsgAnswer::Cancel, MsgAnswer::No}, 2, {"b", "c"}, true, false}, // dropped, the next one asks again
        {{MsgAnswer::Cancel, MsgAnswer::Cancel}, 2, {"c"}, false, false},
    };
    for (const auto& k : cases) {
        ScriptedMessages messages;
        for (MsgAnswer m : k.answers)
            messages.Answer(m);
        FakeDocument doc;
        doc.lastProcessed = TimeOf("10/Oct/2011:12:00:00");
        DateConflictChoices choices;
        CheckFetchedLogDates({a, b, c}, {}, false, 64, doc, choices);
        std::vector<std::string> kept;
        for (const auto& e : doc.started)
            kept.push_back(std::filesystem::path(e.substr(2)).stem().string());
        EXPECT_EQ(kept, k.kept);
        EXPECT_EQ(static_cast<int>(messages.shown().size()), k.questions);
        EXPECT_NE(messages.shown()[0].text.find("Discard lines for dates older than 2011/10/10 12:0:0:"),
                  std::string::npos);
        EXPECT_NE(messages.shown()[0].text.find("Insert all records from your log"), std::string::npos);
        EXPECT_EQ(choices.acceptOverlap, k.accept);
        EXPECT_EQ(choices.skipProcessed, k.skip);
        EXPECT_EQ(doc.startedSize,
                  static_cast<std::int64_t>(k.kept.size() * NcsaAt("09/Oct/2011:00:00:00").size()));
    }
}

} // namespace
} // namespace quarn
