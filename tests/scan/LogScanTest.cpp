#include "scan/LogScanThread.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <stdexcept>

#include "ScanFixture.h"
#include "ScanWorkerFixture.h"
#include "ScriptedMessages.h"
#include "scan/SessionFilters.h"
#include "store/LookupCaches.h"
#include "util/FileTypeClassifier.h"
#include "visitors/SpiderCatalog.h"

namespace quarn {
namespace {

using test::FakeScanDocument;
using test::NcsaLine;
using test::RecordingHost;
using test::RecordingReports;

std::string Head(std::string line) { return line.replace(line.find("\"GET "), 5, "\"HEAD "); }

class LogScanTest : public ::testing::Test {
  protected:
    void SetUp() override {
        TheFileTypeClassifier().AddFileType("html", "PAGE");
        TheFileTypeClassifier().AddFileType("gif", "RESOURCE");
        TheScanPassState() = ScanPassState{};
        TheScanProgress().Reset();
    }
    void TearDown() override { TheScanProgress().Reset(); }
    // One pass as the document runs it: a reader on the first listed file, then the scan.
    void Pass() {
        ASSERT_TRUE(doc.OpenFirst());
        reports = RecordingReports{};
        host = RecordingHost{};
        RunLogScan(doc, host, reports);
        EXPECT_EQ(host.finished, 1);
    }
    std::filesystem::path Log(const std::string& name, const std::vector<std::string>& lines) {
        const auto path = doc.Folder() / name;
        test::WriteLines(path, lines);
        return path;
    }

    FakeScanDocument doc;
    RecordingReports reports;
    RecordingHost host;
};

TEST_F(LogScanTest, KnownVisitorsOfASmallLog) {
    const std::string bot = "Googlebot/2.1 (+http://www.google.com/bot.html)";
    doc.AddLog(
        Log("access.log",
            {
                NcsaLine("10.0.0.1", 0, "/index.html"),
                NcsaLine("10.0.0.1", 600, "/shop.html"),
                NcsaLine("10.0.0.1", 600 + 3600, "/index.html"), // after the time-out: new session
                NcsaLine("10.0.0.2", 10, "/index.html", "-", "uid=c1"),
                NcsaLine("10.0.0.3", 7200, "/shop.html", "-", "uid=c1"), // the same cookie, elsewhere, later
                NcsaLine("10.0.0.4", 20, "/index.html", "ann"),
                NcsaLine("10.0.0.5", 7300, "/shop.html", "ann"),       // the same user name, elsewhere
                NcsaLine("10.0.0.6", 30, "/index.html", "-", "", bot), // a spider by its agent
                NcsaLine("10.0.0.7", 40, "/robots.txt"),               // asks for /robots.txt
                NcsaLine("10.0.0.7", 41, "/index.html"),
                Head(NcsaLine("10.0.0.8", 50, "/index.html")), // a behavioural robot
                NcsaLine("10.0.0.9", 60, "/index.html"),       // a person with a resource
                NcsaLine("10.0.0.9", 61, "/logo.gif", "-", "", "Mozilla/5.0 (X11; Linux x86_64)",
                         "http://example.com/index.html"),
            }));
    std::set<std::string> robots;
    std::set<std::string> robotsSpiders;
    reports.onSession = [&](ClickPathSession& s) {
        if (s.spider) robotsSpiders.emplace(s.ClientAddress()); // classified by the visitor pass
        if (s.IsRobotByBehaviour()) robots.emplace(s.ClientAddress());
    };
    ASSERT_TRUE(doc.OpenFirst());
    RunLogScan(doc, host, reports);

    ASSERT_EQ(reports.sessions.size(), 10u);
    auto sessionsOf = [&](const std::string& address) {
        int n = 0;
        for (const auto& s : reports.sessions)
            n += s.address == address;
        return n;
    };
    EXPECT_EQ(sessionsOf("10.0.0.1"), 2);
    EXPECT_EQ(reports.sessions[0].hits, 2);
    // Address chaining of sessions without identity: the later one returns in the scan.
    EXPECT_TRUE(reports.sessions[1].returningInScan);
    EXPECT_EQ(reports.sessions[0].nextOfAddress, 1);
    // Returning by cookie and by user name: both sessions of each are numbered under the identity.
    const auto& cookieVisitors = doc.Cookies()->ScanCookies();
    ASSERT_EQ(cookieVisitors.count("c1"), 1u);
    EXPECT_EQ(cookieVisitors.at("c1").size(), 2u);
    ASSERT_EQ(reports.scanUsers.count("ann"), 1u);
    EXPECT_EQ(reports.scanUsers.at("ann").size(), 2u);
    // Spiders: by agent in the per-hit analysis, by "/robots.txt" in the final classification.
    EXPECT_TRUE(TheScanValues().robotsTxtRequested);
    EXPECT_EQ(robotsSpiders.count("10.0.0.6"), 1u);
    EXPECT_EQ(robotsSpiders.count("10.0.0.7"), 1u);
    EXPECT_EQ(robotsSpiders.count("10.0.0.1"), 0u);
    EXPECT_EQ(robots.count("10.0.0.8"), 1u);
    EXPECT_EQ(robots.count("10.0.0.9"), 0u);

    EXPECT_FALSE(doc.aborted);
    EXPECT_TRUE(doc.LogFiles().empty()); // a finished file leaves the list
    EXPECT_EQ(doc.Reader(), nullptr);
    EXPECT_TRUE(reports.closed);
    EXPECT_TRUE(host.cancelDisabled);
    EXPECT_EQ(host.finished, 1);
}

TEST_F(LogScanTest, SessionsOfOneAddressWithoutIdentityAreChainedInOrder) {
    doc.AddLog(Log("a.log", {
                                NcsaLine("10.0.0.1", 0, "/a.html"),
                                NcsaLine("10.0.0.1", 2000, "/b.html", "ann"), // a user name: not chained
                                NcsaLine("10.0.0.1", 3600, "/c.html"),
                                NcsaLine("10.0.0.1", 7200, "/d.html"),
                            }));
    Pass();
    ASSERT_EQ(reports.sessions.size(), 4u);
    const auto& s = reports.sessions;
    EXPECT_EQ(s[1].user, "ann");
    EXPECT_FALSE(s[0].returningInScan);
    EXPECT_FALSE(s[1].returningInScan);
    EXPECT_EQ(s[1].nextOfAddress, -1);
    EXPECT_EQ(s[0].nextOfAddress, 2);
    EXPECT_TRUE(s[2].returningInScan);
    EXPECT_EQ(s[2].nextOfAddress, 3); // the third moves the link on
    EXPECT_TRUE(s[3].returningInScan);
    EXPECT_EQ(s[3].nextOfAddress, -1);
}

// Many stretches of sessions: the chains are set behind the visitor pass, stretch by stretch,
// and each address's sessions still link in order.
TEST_F(LogScanTest, SessionsOfManyStretchesAreChainedInOrder) {
    constexpr int kAddresses = 3, kVisits = 60;
    std::vector<std::string> lines;
    for (int v = 0; v < kVisits; ++v)
        for (int a = 0; a < kAddresses; ++a)
            lines.push_back(NcsaLine("10.0.1." + std::to_string(a), v * 3600 + a, "/p.html"));
    doc.AddLog(Log("a.log", lines));
    Pass();
    const auto& s = reports.sessions;
    ASSERT_EQ(s.size(), static_cast<std::size_t>(kAddresses * kVisits));
    for (std::size_t i = 0; i < s.size(); ++i) {
        EXPECT_EQ(s[i].address, "10.0.1." + std::to_string(i % kAddresses)) << i;
        EXPECT_EQ(s[i].returningInScan, i >= kAddresses) << i;
        EXPECT_EQ(s[i].nextOfAddress, i + kAddresses < s.size() ? static_cast<int>(i + kAddresses) : -1) << i;
    }
}

TEST_F(LogScanTest, ReportRunOrderAndItsGates) {
    doc.AddLog(Log("a.log", {NcsaLine("10.0.0.1", 0, "/index.html")}));
    for (int id : {3, 5, 6, 40, 44, 2, 38})
        doc.definitions[id].ID = id;
    doc.definitions[5].discard = true; // the hourly report runs even when off
    doc.definitions[6].discard = true;
    Pass();
    using G = ReportGenerator;
    EXPECT_EQ(reports.generators,
              (std::vector<G>{G::GenerateReport3, G::ReportHourlyActivity, G::WriteLookupTables,
                              G::BuildReturningUsers, G::ReportVisitorKinds, G::GenerateUniqueVisitors}));
    // The unique visitors are counted before the page history, written at their turn after it.
    EXPECT_EQ(reports.closing,
              (std::vector<std::string>{"cookies", "unique visitors counted", "inbound history",
                                        "outbound history", "unique visitors"}));
}

TEST_F(LogScanTest, TheReferrerReportsComeBetweenTheStartAheadAndTheFirstStep) {
    doc.AddLog(Log("a.log", {NcsaLine("10.0.0.1", 0, "/index.html")}));
    for (int id : {3, 6, 37})
        doc.definitions[id].ID = id;
    Pass();
    EXPECT_EQ(reports.calls, (std::vector<std::string>{"start ahead", "referrer reports", "begin"}));
    using G = ReportGenerator;
    const std::vector<G> gated = {G::GenerateReport3, G::ReportHourlyActivity, G::GenerateReport6,
                                  G::GenerateReport37};
    EXPECT_EQ(reports.plannedAhead, gated);
    ASSERT_GE(reports.generators.size(), gated.size());
    EXPECT_EQ(std::vector<G>(reports.generators.begin(), reports.generators.begin() + 4), gated);
}

TEST_F(LogScanTest, HitLevelFiltersDropRecordsBeforeAnyVisitorIsMade) {
    doc.AddLog(Log("a.log", {NcsaLine("10.0.0.1", 0, "/shop/a.html"), NcsaLine("10.0.0.2", 5, "/blog/b.html"),
                             NcsaLine("10.0.0.3", 9, "/shop/c.html", "-", "", "x", "-", 404)}));
    GlobalFilter shop;
    shop.type = 10;
    shop.target_str1 = "/shop/";
    GlobalFilter notFound;
    notFound.type = 8;
    notFound.status = true;
    notFound.target_str1 = "404";
    doc.filters = {shop, notFound};
    Pass();
    ASSERT_EQ(reports.sessions.size(), 1u);
    EXPECT_EQ(reports.sessions[0].address, "10.0.0.1");
}

TEST_F(LogScanTest, VisitorLevelFiltersKeepSessionsOutOfTheReferrerAnalysis) {
    const std::vector<std::string> lines = {
        NcsaLine("10.0.0.1", 0, "/shop/a.html"),
        NcsaLine("10.0.0.2", 5, "/blog/b.html"),
        NcsaLine("10.0.0.3", 9, "/blog/c.html", "-", "", "curl/8.0"),
    };
    auto filter = [](int type, bool exclude, const char* t1) {
        GlobalFilter f;
        f.type = static_cast<std::int16_t>(type);
        f.status = exclude;
        f.target_str1 = t1;
        return f;
    };
    struct Case {
        GlobalFilterList filters;
        bool orLinking;
        int calls;
    } cases[] = {
        {{}, false, 3},
        {{filter(15, false, "/shop/")}, false, 1},
        {{filter(12, true, "curl")}, false, 2},
        {{filter(15, false, "/shop/"), filter(12, false, "curl")}, true, 2},
        {{filter(15, false, "/shop/"), filter(12, false, "curl")}, false, 0},
    };
    for (const Case& c : cases) {
        FakeScanDocument d;
        test::WriteLines(d.Folder() / "a.log", lines);
        d.AddLog(d.Folder() / "a.log");
        d.filters = c.filters;
        d.filterOr = c.orLinking;
        ASSERT_TRUE(d.OpenFirst());
        RecordingReports r;
        RecordingHost h;
        RunLogScan(d, h, r);
        EXPECT_EQ(r.referrerCalls, c.calls) << c.filters.size() << c.orLinking;
    }
}

TEST_F(LogScanTest, CancelAtTheFiveThousandthLineLeavesNothingHalfWritten) {
    std::vector<std::string> lines;
    for (int i = 0; i < 12000; ++i)
        lines.push_back(
            NcsaLine("10.0." + std::to_string(i / 250) + "." + std::to_string(i % 250), i, "/p.html"));
    lines[4999] = "not a log line"; // a skipped line still counts towards the checkpoint
    doc.AddLog(Log("big.log", lines));
    TheScanProgress().RequestCancel(); // before the first line: seen only at line 5,000
    Pass();
    EXPECT_EQ(TheScanValues().linesRead, 5000);
    EXPECT_TRUE(doc.aborted);
    EXPECT_TRUE(reports.generators.empty());
    EXPECT_FALSE(reports.closed);
    EXPECT_TRUE(doc.LogFiles().empty());
    EXPECT_EQ(doc.Reader(), nullptr);
    EXPECT_FALSE(std::filesystem::exists(doc.RunStorePath()));
    EXPECT_EQ(TheScanProgress().percentage, 0);
}

TEST_F(LogScanTest, ReportExclusionsDecideWhichSessionsReachTheReferrerAnalysis) {
    const std::string bot = "Googlebot/2.1 (+http://www.google.com/bot.html)";
    const std::vector<std::string> lines = {
        NcsaLine("10.0.0.1", 0, "/index.html"),
        NcsaLine("10.0.0.2", 5, "/index.html", "-", "", bot),
    };
    struct Case {
        bool spiders, humans;
        int calls;
    } cases[] = {{false, false, 2}, {true, false, 1}, {false, true, 1}, {true, true, 0}};
    for (const Case& c : cases) {
        FakeScanDocument d;
        test::WriteLines(d.Folder() / "a.log", lines);
        d.AddLog(d.Folder() / "a.log");
        d.definitions[18].excludeSpider = c.spiders;
        d.definitions[18].excludeHumans = c.humans;
        ASSERT_TRUE(d.OpenFirst());
        RecordingReports r;
        RecordingHost h;
        RunLogScan(d, h, r);
        EXPECT_EQ(r.referrerCalls, c.calls) << c.spiders << c.humans;
        EXPECT_EQ(TheScanValues().pageTotal, 1) << "the person counts in every case";
    }
}

// A session of resources only enters at the page that referred them, which the visitor pass
// numbers as it goes; the other sessions' pages are read meanwhile.
TEST_F(LogScanTest, ResourceOnlySessionsEnterAtTheirReferringPage) {
    std::vector<std::string> lines;
    constexpr int kSessions = 2000;
    for (int i = 0; i < kSessions; ++i) {
        const std::string address = "10.0." + std::to_string(i / 250) + "." + std::to_string(i % 250);
        if (i % 2 == 0)
            lines.push_back(NcsaLine(address, i, "/shop.html"));
        else
            lines.push_back(NcsaLine(address, i, "/logo.gif", "-", "", "Mozilla/5.0 (X11; Linux x86_64)",
                                     "http://example.com/entry" + std::to_string(i) + ".html"));
    }
    doc.AddLog(Log("a.log", lines));
    std::vector<std::string> entries;
    ASSERT_TRUE(doc.OpenFirst());
    reports.onSession = [&](ClickPathSession& s) {
        const auto text =
            s.pageHits.empty() ? std::nullopt : TheLookupCaches().pages.Text(s.pageHits[0].pageId);
        entries.emplace_back(text ? *text : "");
    };
    RunLogScan(doc, host, reports);
    ASSERT_EQ(entries.size(), static_cast<std::size_t>(kSessions));
    for (int i = 0; i < kSessions; ++i)
        EXPECT_EQ(entries[static_cast<std::size_t>(i)],
                  i % 2 == 0 ? "/shop.html" : "/entry" + std::to_string(i) + ".html")
            << i;
    EXPECT_EQ(reports.referrerCalls, kSessions);
}

TEST_F(LogScanTest, ACancelSeenInTheVisitorPassEndsTheScanWithoutReports) {
    doc.AddLog(
        Log("a.log", {NcsaLine("10.0.0.1", 0, "/index.html"), NcsaLine("10.0.0.2", 5, "/index.html")}));
    TheScanProgress().RequestCancel(); // no 5,000-line checkpoint in so short a log: the visitor pass sees it
    Pass();
    EXPECT_TRUE(doc.aborted);
    EXPECT_TRUE(reports.generators.empty());
    EXPECT_EQ(reports.referrerCalls, 0);
    EXPECT_EQ(doc.Reader(), nullptr);
    EXPECT_FALSE(TheScanProgress().cancelEvent); // the poll consumed it
}

TEST_F(LogScanTest, AMonthlyPassEndsAtTheFirstRecordOfALaterMonth) {
    std::string feb = NcsaLine("10.0.0.2", 0, "/feb.html");
    feb.replace(feb.find("/Oct/"), 5, "/Feb/");
    std::string nov = NcsaLine("10.0.0.3", 0, "/nov.html");
    nov.replace(nov.find("/Oct/"), 5, "/Nov/");
    doc.AddLog(Log("a.log",
                   {NcsaLine("10.0.0.1", 0, "/oct.html"), feb, nov, NcsaLine("10.0.0.4", 9, "/oct2.html")}));
    doc.mode = 1;
    doc.periodMonth = 9; // October, not the run's last month
    doc.lastPeriodMonth = 10;
    Pass();
    EXPECT_TRUE(TheScanPassState().periodEnded);
    ASSERT_EQ(reports.sessions.size(), 1u); // February is neither stored nor ends the pass
    EXPECT_EQ(reports.sessions[0].address, "10.0.0.1");
    ASSERT_NE(doc.Reader(), nullptr); // kept open for the next month, the November record pushed back
    bool complete = true;
    ASSERT_EQ(doc.Reader()->ParseNextRecord(complete), kParseRecord);
    EXPECT_EQ(doc.Reader()->Hit().url, "/nov.html");
}

// Records of many one-hit visitors; each record's address names it.
std::vector<std::string> Visitors(int from, int count) {
    std::vector<std::string> lines;
    for (int i = from; i < from + count; ++i)
        lines.push_back(
            NcsaLine("10.1." + std::to_string(i / 200) + "." + std::to_string(i % 200), i * 2, "/p.html"));
    return lines;
}

std::set<std::string> Addresses(const RecordingReports& r) {
    std::set<std::string> out;
    for (const auto& s : r.sessions)
        out.insert(s.address);
    return out;
}

TEST_F(LogScanTest, MemoryShortBeforeASecondFileStopsThePassThere) {
    doc.mode = 2; // yearly
    const auto first = Log("1.log", Visitors(0, 300));
    const auto second = Log("2.log", Visitors(300, 300));
    doc.AddLog(first);
    doc.AddLog(second);
    doc.memory = std::filesystem::file_size(first) * 2 + 100; // room for the first file only
    Pass();
    EXPECT_TRUE(TheScanPassState().moreFiles);
    EXPECT_EQ(doc.nextLogFile, second);
    ASSERT_EQ(doc.LogFiles().size(), 1u);
    const auto firstPass = Addresses(reports);
    EXPECT_EQ(firstPass.size(), 300u);

    doc.memory = std::uint64_t(1) << 40;
    Pass();
    EXPECT_FALSE(TheScanPassState().moreFiles);
    const auto secondPass = Addresses(reports);
    EXPECT_EQ(secondPass.size(), 300u);
    for (const auto& a : secondPass)
        EXPECT_EQ(firstPass.count(a), 0u) << a;
    EXPECT_TRUE(doc.LogFiles().empty());
}

class HalfReadTest : public LogScanTest, public ::testing::WithParamInterface<bool> {};

TEST_P(HalfReadTest, AHalfReadFileResumesWithNoRecordLostOrCountedTwice) {
    {
        const bool compressed = GetParam();
        doc.mode = 2;
        const auto path = doc.Folder() / (compressed ? "big.log.gz" : "big.log");
        const auto lines = Visitors(0, 1000);
        if (compressed)
            test::WriteGzipLines(path, lines);
        else
            test::WriteLines(path, lines);
        doc.AddLog(path);
        std::uint64_t content = 0;
        for (const auto& l : lines)
            content += l.size() + 1;
        // Less than twice the content, though far more than twice a compressed file: the size that
        // counts is the decompressed one, so the file is split in both forms.
        doc.memory = content * 3 / 2;
        Pass();
        EXPECT_TRUE(TheScanPassState().moreFiles);
        EXPECT_GT(TheScanPassState().stopOffset, 0u);
        EXPECT_EQ(doc.LogFiles().size(), 1u); // kept first for the next pass
        const auto firstPass = Addresses(reports);
        EXPECT_GT(firstPass.size(), 400u);
        EXPECT_LT(firstPass.size(), 600u);
        EXPECT_LE(host.maxPercentage, 100);

        Pass();
        const auto secondPass = Addresses(reports);
        EXPECT_EQ(firstPass.size() + secondPass.size(), 1000u);
        for (const auto& a : secondPass)
            EXPECT_EQ(firstPass.count(a), 0u) << a;
        EXPECT_FALSE(TheScanPassState().moreFiles);
        EXPECT_EQ(TheScanPassState().halfLimit, 0u);
        EXPECT_EQ(TheScanPassState().stopOffset, 0u);
        EXPECT_TRUE(doc.LogFiles().empty());
        EXPECT_LE(host.maxPercentage, 100);
    }
}

INSTANTIATE_TEST_SUITE_P(PlainAndGzip, HalfReadTest, ::testing::Bool());

TEST_F(LogScanTest, AnExceptionEndsTheScanWithAMessage) {
    test::ScriptedMessages messages;
    doc.AddLog(Log("a.log", {NcsaLine("10.0.0.1", 0, "/index.html")}));
    doc.AddLog(doc.Folder() / "missing.log"); // cannot be opened: left out with a message
    Pass();
    EXPECT_TRUE(messages.Saw("missing.log"));
    EXPECT_FALSE(doc.aborted);
    EXPECT_EQ(reports.sessions.size(), 1u);
}

TEST_F(LogScanTest, AFreshScanDeletesTheRunFilesACumulativeOneKeepsThem) {
    for (int mode : {0, 2}) {
        FakeScanDocument d;
        const auto results = d.ResultFolder();
        for (const char* name : {"ipv6", "err_404", "adwords_usrs", "clPathRefs", "shop.db", "shopclp.db"})
            std::ofstream(results / name) << "x";
        std::ofstream(d.Folder() / "ipv6") << "outside"; // beside the result folder: never touched
        test::WriteLines(d.Folder() / "a.log", {NcsaLine("10.0.0.1", 0, "/index.html")});
        d.AddLog(d.Folder() / "a.log");
        d.mode = mode;
        d.tracePath = d.Folder() / "trace.txt";
        ASSERT_TRUE(d.OpenFirst());
        RecordingReports r;
        RecordingHost h;
        RunLogScan(d, h, r);
        EXPECT_FALSE(std::filesystem::exists(results / "shop.db")) << mode;
        EXPECT_FALSE(std::filesystem::exists(results / "clPathRefs")) << mode;
        EXPECT_EQ(std::filesystem::exists(results / "ipv6"), mode != 0) << mode;
        EXPECT_EQ(std::filesystem::exists(results / "err_404"), mode != 0) << mode;
        EXPECT_EQ(std::filesystem::exists(results / "shopclp.db"), mode != 0) << mode;
        EXPECT_TRUE(TheScanValues().paidClickFlag) << mode; // "adwords_usrs" held data
        EXPECT_TRUE(std::filesystem::exists(d.Folder() / "ipv6"));
        std::ifstream trace(d.tracePath);
        std::string all((std::istreambuf_iterator<char>(trace)), {});
        EXPECT_EQ(all, "Last line processed with success is: 1\n") << mode;
    }
}

// The trace file is written through no symbolic link: a link in its place leaves its target alone.
TEST_F(LogScanTest, TheTraceFileFollowsNoSymbolicLink) {
    FakeScanDocument d;
    test::WriteLines(d.Folder() / "a.log",
                     {NcsaLine("10.0.0.1", 0, "/index.html"), NcsaLine("10.0.0.2", 5, "/a.html")});
    d.AddLog(d.Folder() / "a.log");
    std::ofstream(d.Folder() / "precious.txt") << "keep";
    std::filesystem::create_symlink(d.Folder() / "precious.txt", d.Folder() / "trace.txt");
    d.tracePath = d.Folder() / "trace.txt";
    ASSERT_TRUE(d.OpenFirst());
    RecordingReports r;
    RecordingHost h;
    RunLogScan(d, h, r);
    EXPECT_EQ(test::ReadFileBytes(d.Folder() / "precious.txt"), "keep");
}

TEST_F(LogScanTest, ATruncatedGzipLogKeepsWhatWasReadAndTellsTheUser) {
    test::ScriptedMessages messages;
    const auto path = doc.Folder() / "cut.log.gz";
    std::vector<std::string> lines = Visitors(0, 3000);
    test::WriteGzipLines(path, lines);
    std::filesystem::resize_file(path, std::filesystem::file_size(path) * 2 / 3);
    doc.AddLog(path);
    doc.AddLog(Log("next.log", {NcsaLine("10.9.9.9", 0, "/index.html")}));
    Pass();
    EXPECT_FALSE(doc.aborted);
    EXPECT_FALSE(messages.shown().empty());
    const auto seen = Addresses(reports);
    EXPECT_GT(seen.size(), 100u);
    EXPECT_LT(seen.size(), 3001u);
    EXPECT_EQ(seen.count("10.9.9.9"), 1u); // the next file is still read
}

TEST_F(LogScanTest, ANoToTheUnknownMonthQuestionStopsTheScan) {
    std::string odd = NcsaLine("10.0.0.2", 5, "/b.html");
    odd.replace(odd.find("/Oct/"), 5, "/Xyz/");
    for (MsgAnswer answer : {MsgAnswer::Yes, MsgAnswer::No}) {
        FakeScanDocument d;
        test::ScriptedMessages messages;
        messages.Answer(answer);
        test::WriteLines(d.Folder() / "a.log",
                         {NcsaLine("10.0.0.1", 0, "/a.html"), odd, NcsaLine("10.0.0.3", 9, "/c.html")});
        d.AddLog(d.Folder() / "a.log");
        ASSERT_TRUE(d.OpenFirst());
        RecordingReports r;
        RecordingHost h;
        RunLogScan(d, h, r);
        EXPECT_TRUE(messages.Saw("Unrecognized month")) << (answer == MsgAnswer::No);
        EXPECT_EQ(d.aborted, answer == MsgAnswer::No);
        EXPECT_EQ(r.sessions.size(), answer == MsgAnswer::No ? 0u : 2u);
        EXPECT_EQ(h.finished, 1);
    }
}

TEST_F(LogScanTest, AFailureInALaterStepEndsTheScanWithAMessageNotTheProgram) {
    struct Throwing : RecordingReports {
        void FinishScan(JobHost&) override { throw std::runtime_error("referrer store damaged"); }
    };
    test::ScriptedMessages messages;
    doc.AddLog(Log("a.log", {NcsaLine("10.0.0.1", 0, "/index.html")}));
    ASSERT_TRUE(doc.OpenFirst());
    Throwing throwing;
    RunLogScan(doc, host, throwing);
    EXPECT_EQ(host.finished, 1);
    EXPECT_TRUE(messages.Saw("referrer store damaged"));
    EXPECT_TRUE(doc.aborted);
}

// The referrer analysis fails, or the user cancels, while the threads of the visitor pass are at
// work: every one of them is waited for, and the scan ends without reports.
TEST_F(LogScanTest, AFailureOrACancelInTheMiddleOfTheVisitorPassEndsTheScan) {
    struct Stopping : RecordingReports {
        bool cancel = false;
        void AnalyseReferrer(const ReferrerCall&) override {
            if (++referrerCalls != 700) return;
            if (!cancel) throw std::runtime_error("referrer analysis failed");
            TheScanProgress().RequestCancel();
        }
    };
    std::vector<std::string> lines;
    for (int i = 0; i < 3000; ++i)
        lines.push_back(
            NcsaLine("10.1." + std::to_string(i / 250) + "." + std::to_string(i % 250), i, "/shop.html"));
    for (const bool cancel : {false, true}) {
        FakeScanDocument d;
        const auto path = d.Folder() / "a.log";
        test::WriteLines(path, lines);
        d.AddLog(path);
        test::ScriptedMessages messages;
        ASSERT_TRUE(d.OpenFirst());
        Stopping stopping;
        stopping.cancel = cancel;
        RecordingHost h;
        RunLogScan(d, h, stopping);
        EXPECT_EQ(h.finished, 1) << cancel;
        EXPECT_TRUE(d.aborted) << cancel;
        EXPECT_TRUE(stopping.generators.empty()) << cancel;
        EXPECT_EQ(messages.Saw("referrer analysis failed"), !cancel);
        if (cancel)
            EXPECT_LT(stopping.referrerCalls, 3000); // the next stretch saw it
        else
            EXPECT_EQ(stopping.referrerCalls, 700);
        TheScanProgress().Reset();
    }
}

} // namespace
} // namespace quarn
