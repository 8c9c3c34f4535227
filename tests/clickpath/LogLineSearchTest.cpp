#include <gtest/gtest.h>

#include <ctime>

#include "ScriptedMessages.h"
#include "TempDir.h"
#include "clickpath/LogLineSearch.h"
#include "platform/Ansi.h"
#include "scan/input/DataLog.h"

namespace quarn::test {
namespace {

const std::string kNcsa =
    "10.0.0.12 - - [10/Oct/2011:13:55:36 +0000] \"GET /a.html HTTP/1.1\" 200 10 \"-\" \"AgentTwelve\"\n"
    "10.0.0.1 - - [10/Oct/2011:13:56:00 +0000] \"GET /b.html HTTP/1.1\" 200 10 \"-\" \"AgentOne\"\n"
    "10.0.0.1 - - [10/Oct/2011:14:00:00 +0000] \"GET /c.html HTTP/1.1\" 200 10 \"-\" \"AgentOneLater\"\n";
// The user agent is field 5 of this header.
const std::string kW3cFields = "#Fields: date time c-ip cs-method cs-uri-stem cs(User-Agent)\n";
const std::string kW3cLines = "2011-10-10 13:55:36 10.0.0.12 GET /a.html AgentTwelveW\n"
                              "2011-10-10 13:56:00 10.0.0.1 GET /b.html AgentOneW\n";
// The reader's own W3C test log layout.
const std::string kW3cFull =
    "#Fields: date time s-ip cs-method cs-uri-stem cs-uri-query c-ip cs-username cs(User-Agent) cs(Referer) "
    "sc-status sc-bytes\n"
    "2011-10-10 13:55:36 10.1.1.1 GET /a.html - 10.0.0.12 - AgentTwelveW - 200 10\n"
    "2011-10-10 13:56:00 10.1.1.1 GET /b.html - 10.0.0.1 - AgentOneW - 200 10\n";
// No c-ip field: the address may stand in any field, but whole.
const std::string kW3cNoClient = "#Fields: date time s-ip cs(User-Agent)\n"
                                 "2011-10-10 13:55:36 10.0.0.12 AgentTwelveS\n"
                                 "2011-10-10 13:56:00 10.0.0.1 AgentOneS\n";

// The time the analysis gives the record of line.
std::int32_t RecordTime(const std::string& line) {
    DataLog reader(std::vector<std::string>{line}, LogReaderSettings{});
    int order = -1;
    EXPECT_TRUE(reader.DetectLogFormat(order, -1));
    bool complete = true;
    EXPECT_EQ(reader.ParseNextRecord(complete), kParseRecord);
    return reader.MarkLastRecordTime();
}
const std::string kLineC =
    "10.0.0.1 - - [10/Oct/2011:14:00:00 +0000] \"GET /c.html HTTP/1.1\" 200 10 \"-\" \"AgentOneLater\"";

class ListPicker final : public LogFilePicker {
  public:
    bool PickLogFiles(std::vector<std::filesystem::path>& files) override {
        ++calls;
        if (cancel) return false;
        files = list;
        return true;
    }
    std::vector<std::filesystem::path> list;
    bool cancel = false;
    int calls = 0;
};

class LogLineSearch : public ::testing::Test {
  protected:
    // An opened-logs entry as the document writes it.
    void Open(std::int32_t key, const std::filesystem::path& path, int code = 32) {
        opened.emplace(key, Utf8ToUtf16(std::to_string(code) + "-" + path.string()));
    }
    LogSearchContext Context() {
        LogSearchContext c;
        c.openedLogs = &opened;
        c.picker = &picker;
        return c;
    }
    std::string AgentFromPicked(const std::string& text, const std::string& address) {
        picker.list = {dir.Write("picked-" + std::to_string(++files) + ".log", text)};
        opened.clear();
        UserAgentSearch search(Context());
        return search.FindUserAgentSegment(address);
    }

    ScriptedMessages messages;
    TempDir dir;
    std::multimap<std::int32_t, std::u16string> opened;
    ListPicker picker;
    int files = 0;
};

TEST_F(LogLineSearch, AddressMatchesWholeField) {
    std::string lateHeader;
    for (int i = 1; i < 50; ++i)
        lateHeader += "#Remark " + std::to_string(i) + "\n";
    lateHeader += kW3cFields + kW3cLines;
    struct Case {
        const char* name;
        std::string text;
        const char* address;
        const char* agent;
    } cases[] = {
        {"NCSA, prefix of another address", kNcsa, "10.0.0.1", "AgentOne"},
        {"NCSA, longer address", kNcsa, "10.0.0.12", "AgentTwelve"},
        {"NCSA, absent", kNcsa, "10.0.0.2", ""},
        {"W3C field 5", kW3cFields + kW3cLines, "10.0.0.1", "AgentOneW"},
        {"W3C, longer address", kW3cFields + kW3cLines, "10.0.0.12", "AgentTwelveW"},
        {"W3C without c-ip", kW3cNoClient, "10.0.0.1", "AgentOneS"},
        // Line 50 is too late for a header: the file is read as NCSA, where no line starts
        // with the address.
        {"W3C header on line 50", lateHeader, "10.0.0.1", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AgentFromPicked(c.text, c.address), c.agent);
    }

    // The record search compares the record's whole client address.
    picker.calls = 0;
    const auto ncsa = dir.Write("opened.log", kNcsa);
    const auto w3c = dir.Write("opened-w3c.log", kW3cFull);
    for (const auto& path : {ncsa, w3c}) {
        SCOPED_TRACE(path.string());
        opened.clear();
        Open(1, path);
        std::string line, agent;
        ASSERT_TRUE(FindVisitorLogLine(Context(), "10.0.0.1", -1, line, false, true, &agent));
        EXPECT_NE(line.find("/b.html"), std::string::npos) << line;
        EXPECT_EQ(agent, path == ncsa ? "AgentOne" : "AgentOneW");
        UserAgentSearch search(Context());
        EXPECT_EQ(search.FindUserAgentSegment("10.0.0.12"), path == ncsa ? "AgentTwelve" : "AgentTwelveW");
        EXPECT_EQ(picker.calls, 0);
    }
}

TEST_F(LogLineSearch, OpenedFilesByTime) {
    const auto first = dir.Write("first.log", kNcsa);
    const auto second = dir.Write(
        "second.log", "10.0.0.1 - - [10/Oct/2011:15:00:00 +0000] \"GET /d.html HTTP/1.1\" 200 10 \"-\" "
                      "\"AgentSecond\"\n");
    Open(10, first);
    struct Case {
        std::int32_t time;
        bool found;
        const char* page;
    } cases[] = {
        {-1, true, "/b.html"},                 // any time: the file's first record of the address
        {RecordTime(kLineC), true, "/c.html"}, // an exact time: that record only
        {RecordTime(kLineC) + 1, false, "unchanged"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.time);
        std::string line = "unchanged";
        EXPECT_EQ(FindVisitorLogLine(Context(), "10.0.0.1", c.time, line, false, false), c.found);
        EXPECT_NE(line.find(c.page), std::string::npos) << line;
    }
    // Every opened file is read; the later one's match wins.
    Open(20, second);
    std::string line, agent;
    EXPECT_TRUE(FindVisitorLogLine(Context(), "10.0.0.1", -1, line, false, false, &agent));
    EXPECT_NE(line.find("/d.html"), std::string::npos);
    EXPECT_EQ(agent, "AgentSecond");
    EXPECT_EQ(picker.calls, 0);
}

TEST_F(LogLineSearch, PickedFilesMatchExactTimeOnly) {
    Open(1, dir.Write("opened.log", kNcsa));
    picker.list = {dir.Write("picked.log", kNcsa)};
    std::string line = "unchanged";
    EXPECT_FALSE(FindVisitorLogLine(Context(), "10.0.0.1", -1, line, true, false));
    EXPECT_EQ(line, "unchanged");
    EXPECT_TRUE(FindVisitorLogLine(Context(), "10.0.0.1", RecordTime(kLineC), line, true, false));
    EXPECT_NE(line.find("/c.html"), std::string::npos);
    picker.cancel = true;
    EXPECT_FALSE(FindVisitorLogLine(Context(), "10.0.0.1", RecordTime(kLineC), line, true, false));
    EXPECT_EQ(picker.calls, 3);
}

TEST_F(LogLineSearch, UnknownFormatEndsTheFile) {
    Open(1, dir.Write("noise.log", "this is no log\nnor is this line\n"));
    Open(2, dir / "gone.log");
    std::string line = "unchanged";
    EXPECT_FALSE(FindVisitorLogLine(Context(), "10.0.0.1", -1, line, false, true));
    EXPECT_EQ(line, "unchanged");
    // The files after them are still read.
    Open(3, dir.Write("good.log", kNcsa));
    EXPECT_TRUE(FindVisitorLogLine(Context(), "10.0.0.1", -1, line, false, true));
}

TEST_F(LogLineSearch, AgentSearchRefusesCompressedAndAsksOnce) {
    const auto plain = dir.Write("plain.log", kNcsa);
    picker.list = {dir.Write("old.log.gz", "x"), dir.Write("older.zip", "x"), plain};
    UserAgentSearch search(Context());
    EXPECT_EQ(search.FindUserAgentSegment("10.0.0.12"), "AgentTwelve");
    EXPECT_EQ(search.PickedFiles(), std::vector<std::filesystem::path>{plain});
    int refused = 0;
    for (const auto& m : messages.shown())
        refused += m.text == kCompressedLogRefused;
    EXPECT_EQ(refused, 2);
    // A second look-up reads the same files without asking again.
    EXPECT_EQ(search.FindUserAgentSegment("10.0.0.1"), "AgentOne");
    EXPECT_EQ(search.FindUserAgentSegment("10.9.9.9"), "");
    EXPECT_EQ(picker.calls, 1);

    UserAgentSearch cancelled(Context());
    picker.cancel = true;
    EXPECT_EQ(cancelled.FindUserAgentSegment("10.0.0.1"), "");
    EXPECT_FALSE(cancelled.FilesPicked());
}

TEST(W3cFieldNumbers, FromTheHeader) {
    struct Case {
        const char* fields;
        int agent;
        int client;
    } cases[] = {
        {" date time c-ip cs-method cs-uri-stem cs(User-Agent)", 5, 2},
        {"  date   time cs(User-Agent) c-ip", 2, 3},
        {" date time s-ip", -1, -1},
        {"", -1, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fields);
        const W3cFieldNumbers n = ReadW3cFieldNumbers(c.fields);
        EXPECT_EQ(n.userAgent, c.agent);
        EXPECT_EQ(n.clientAddress, c.client);
    }
}

} // namespace
} // namespace quarn::test
