// The FTP log fetch against a local pyftpdlib server: template, history, modes, failures.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>

#include "FtpTestServer.h"
#include "TempDir.h"
#include "scan/ftp/FtpFetch.h"
#include "scan/ftp/FtpFetchHistory.h"
#include "scan/ftp/FtpFileTemplate.h"
#include "scan/ftp/FtpLogon.h"
#include "util/Calendar.h"

namespace fs = std::filesystem;

namespace quarn {
namespace {

using test::FtpTestServer;
using test::ReadFileBytes;
using test::SetModificationTime;
using test::TempDir;

constexpr std::int64_t kJune2019 = 1559347200; // 2019-06-01 00:00:00 UTC

std::int32_t Calendar(int year, int month, int day) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    return DateToSeconds(tm);
}

TEST(FtpFileTemplateTest, MatchesTheTemplateForms) {
    struct Case {
        const char16_t* name;
        const char16_t* tmpl;
        bool match;
    } cases[] = {
        {u"access_log.1", u"access_log*.*", true},
        {u"access_log.txt", u"access_log*.*", true},
        {u"Access_log.1", u"access_log*.*", false}, // case counts
        {u"ex110101.log.gz", u"ex*.gz", true},
        {u"ex110101.log", u"ex*.gz", false},
        {u"ex110101", u"ex*.gz", false},
        {u"a.log", u"*.log", true},
        {u"b.old.log", u"*.log", true},
        {u"a.log.1", u"*.log", false},
        {u"ex1234", u"ex*", true},
        {u"fx1234", u"ex*", false},
        {u"anything", u"*", true},
        {u"log.1", u"log.*", true},
        {u"log1.txt", u"log.*", false},
        {u"noext", u"*.", true},
        {u"a.b", u"*.", false},
        {u"a?c", u"a?c", true}, // '?' is no wildcard
        {u"abc", u"a?c", false},
        {u"exact.log", u"exact.log", true},
        {u"exact.lo", u"exact.log", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MatchFileTemplate(c.name, c.tmpl), c.match)
            << std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name));
}

TEST(FtpLogonTest, BuildsDirectAndFirewallLogons) {
    FtpSettings s;
    s.remoteSite = u"ftp.example.com";
    s.userName = u"bob@example.com";
    s.password = u"pw";
    s.port = 0;
    s.remoteDir = u"/logs";
    FtpLogon direct = BuildFtpLogon(s);
    EXPECT_EQ(direct.port, 21);
    EXPECT_EQ(direct.user, "bob@example.com");
    EXPECT_EQ(direct.firewallType, 0);
    EXPECT_FALSE(direct.passive);

    s.firewall = 1;
    s.port = 2121;
    FtpLogon viaFirewall = BuildFtpLogon(s);
    EXPECT_EQ(viaFirewall.user, "bob");
    EXPECT_EQ(viaFirewall.firewallType, 1);
    EXPECT_EQ(viaFirewall.firewall.host, "ftp.example.com");
    EXPECT_EQ(viaFirewall.firewall.user, "bob@example.com");
    EXPECT_EQ(viaFirewall.firewall.password, "pw");
    EXPECT_EQ(viaFirewall.firewall.port, 2121);
    EXPECT_TRUE(viaFirewall.passive);
}

TEST(FtpLogonTest, RemotePathsAndDestination) {
    EXPECT_EQ(FtpRemotePath("/logs", "a.log"), "/logs/a.log");
    EXPECT_EQ(FtpRemotePath("/logs/", "a.log"), "/logs/a.log");
    EXPECT_EQ(FtpRemotePath("c:\\logs\\", "a.log"), "c:\\logs\\a.log");
    EXPECT_EQ(FtpRemotePath("", "a.log"), "/a.log");
    FtpSettings s;
    EXPECT_EQ(FtpDestinationFolder(s, "/data"), fs::path("/data/logs"));
    s.localDir = u"NULL";
    EXPECT_EQ(FtpDestinationFolder(s, "/data"), fs::path("/data/logs"));
    s.localDir = u"/elsewhere";
    EXPECT_EQ(FtpDestinationFolder(s, "/data"), fs::path("/elsewhere"));
    for (const char* bad : {"../x.log", "a/b", "a\\b", "..", ".", "", "a\nb"})
        EXPECT_FALSE(IsSafeRemoteFileName(bad)) << bad;
    EXPECT_TRUE(IsSafeRemoteFileName("access..log"));
}

TEST(FtpFetchHistoryTest, ReadsWritesAndAges) {
    TempDir dir;
    const fs::path file = dir.Write("histoLogs", "h\t/l/a.log\t100\t200\t/d/a.log\r\n"
                                                 "broken line\twith\tthree tabs\r\n"
                                                 "h\t/l/b.log\t300\t-1\t/d/b.log\textra\r\n"
                                                 "h\t/l/c.log\tx5\t201\t/d/c.log\n");
    auto records = ReadFetchHistory(file);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0], (FetchHistoryRecord{"h", "/l/a.log", 100, 200, "/d/a.log"}));
    EXPECT_EQ(records[1].localPath, "/d/b.log"); // field 5 ends at a fifth tab
    EXPECT_EQ(records[1].firstFetchTime, -1);
    EXPECT_EQ(records[2].remoteTime, 0);

    const std::int32_t now = 200 + kFetchHistoryKeepSeconds;
    AgeFetchHistory(records, now); // a.log: exactly 14 days old -> dropped
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].remotePath, "/l/b.log");
    EXPECT_EQ(records[0].firstFetchTime, now);
    EXPECT_EQ(records[1].firstFetchTime, 201); // one second short of 14 days: kept
    ASSERT_TRUE(WriteFetchHistory(file, records));
    EXPECT_EQ(ReadFileBytes(file),
              "h\t/l/b.log\t300\t" + std::to_string(now) + "\t/d/b.log\r\nh\t/l/c.log\t0\t201\t/d/c.log\r\n");
    EXPECT_TRUE(ReadFetchHistory(dir / "missing").empty());
}

// A project folder, a served folder of logs and a running server.
class FtpFetchTest : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::create_directories(served_ / "logs");
        AddRemote("access_log.1", "line one\n", kJune2019);
        AddRemote("access_log.txt", "line two\n", kJune2019 + 60);
        AddRemote("Access_log.1", "wrong case\n", kJune2019);
        AddRemote("other.txt", "not a log\n", kJune2019);
        fs::create_directories(project_);
    }

    void AddRemote(const std::string& name, const std::string& bytes, std::int64_t mtime) {
        const fs::path p = root_.Write("served/logs/" + name, bytes);
        SetModificationTime(p, mtime);
    }

    FtpFetchRequest Request(int port) const {
        FtpFetchRequest r;
        r.settings.remoteSite = u"127.0.0.1";
        r.settings.port = port;
        r.settings.userName = u"logs";
        r.settings.password = u"s3cret";
        r.settings.remoteDir = u"/logs";
        r.settings.remoteFile = u"access_log*.*";
        r.settings.localDir = u"";
        r.projectFolder = project_;
        r.dataFolder = data_;
        r.timeouts.connect = std::chrono::milliseconds(3000);
        r.timeouts.response = std::chrono::milliseconds(3000);
        r.timeouts.stall = std::chrono::milliseconds(3000);
        r.now = Calendar(2019, 7, 1);
        return r;
    }

    std::vector<std::string> Downloaded(const FtpFetchOutcome& o) const {
        std::vector<std::string> names;
        for (const auto& p : o.downloaded)
            names.push_back(p.filename().string());
        return names;
    }

    std::vector<std::string> FilesIn(const fs::path& folder) const {
        std::vector<std::string> names;
        if (!fs::exists(folder)) return names;
        for (const auto& e : fs::directory_iterator(folder))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    TempDir root_;
    fs::path served_ = root_ / "served";
    fs::path project_ = root_ / "project";
    fs::path data_ = root_ / "data";
    fs::path logs_ = data_ / "logs";
};

class FtpFetchModeTest : public FtpFetchTest, public ::testing::WithParamInterface<int> {};

TEST_P(FtpFetchModeTest, FetchesMatchingFilesOnceAndAgainWhenTouched) {
    FtpTestServer server(served_, "logs", "s3cret");
    ASSERT_TRUE(server.ready());
    FtpFetchRequest request = Request(server.port());
    request.settings.firewall = GetParam(); // 1 passive, 0 active data connections

    FtpFetchOutcome first = FetchRemoteLogs(request, nullptr, nullptr);
    ASSERT_EQ(first.status, FtpFetchStatus::kDownloaded) << first.message << first.reason;
    EXPECT_EQ(Downloaded(first), (std::vector<std::string>{"access_log.1", "access_log.txt"}));
    EXPECT_EQ(ReadFileBytes(logs_ / "access_log.1"), "line one\n");
    EXPECT_EQ(FilesIn(logs_), (std::vector<std::string>{"access_log.1", "access_log.txt"}));
    const auto history = ReadFetchHistory(project_ / "histoLogs");
    ASSERT_EQ(history.size(), 2u);
    const std::int32_t june = Calendar(2019, 6, 1);
    EXPECT_EQ(history[0], (FetchHistoryRecord{"127.0.0.1", "/logs/access_log.1", june, request.now,
                                              (logs_ / "access_log.1").string()}));
    EXPECT_EQ(history[1].remoteTime, june + 60);
    EXPECT_EQ(ReadFileBytes(project_ / "histoLogs").find("s3cret"), std::string::npos);

    FtpFetchOutcome second = FetchRemoteLogs(request, nullptr, nullptr);
    EXPECT_EQ(second.status, FtpFetchStatus::kMessage);
    EXPECT_EQ(second.message,
              "The remote file hasn't changed since the last time that you fetched it. Nothing was done");

    AddRemote("access_log.txt", "line two, more\n", kJune2019 + 3600);
    FtpFetchOutcome third = FetchRemoteLogs(request, nullptr, nullptr);
    ASSERT_EQ(third.status, FtpFetchStatus::kDownloaded);
    EXPECT_EQ(Downloaded(third), (std::vector<std::string>{"access_log.txt"}));
    EXPECT_EQ(ReadFileBytes(logs_ / "access_log.txt"), "line two, more\n");
    EXPECT_EQ(ReadFetchHistory(project_ / "histoLogs")[1].remoteTime, june + 3600);
}

INSTANTIATE_TEST_SUITE_P(PassiveAndActive, FtpFetchModeTest, ::testing::Values(1, 0));

TEST_F(FtpFetchTest, NewDestinationAndAgedHistoryFetchAgain) {
    FtpTestServer server(served_, "logs", "s3cret");
    ASSERT_TRUE(server.ready());
    FtpFetchRequest request = Request(server.port());
    ASSERT_EQ(FetchRemoteLogs(request, nullptr, nullptr).status, FtpFetchStatus::kDownloaded);

    request.settings.localDir = (root_ / "other").u16string();
    FtpFetchOutcome moved = FetchRemoteLogs(request, nullptr, nullptr);
    ASSERT_EQ(moved.status, FtpFetchStatus::kDownloaded);
    EXPECT_EQ(Downloaded(moved).size(), 2u);
    EXPECT_EQ(ReadFileBytes(root_ / "other" / "access_log.1"), "line one\n");

    // 13 days later the records stay; 14 days after their first fetch they are dropped and
    // the files come again.
    request.now += 13 * 86400;
    EXPECT_EQ(FetchRemoteLogs(request, nullptr, nullptr).status, FtpFetchStatus::kMessage);
    EXPECT_EQ(ReadFetchHistory(project_ / "histoLogs").size(), 2u);
    request.now += 86400;
    EXPECT_EQ(FetchRemoteLogs(request, nullptr, nullptr).status, FtpFetchStatus::kMessage);
    EXPECT_TRUE(ReadFetchHistory(project_ / "histoLogs").empty());
    EXPECT_EQ(FetchRemoteLogs(request, nullptr, nullptr).status, FtpFetchStatus::kDownloaded);
}

TEST_F(FtpFetchTest, LogOnListingAndTemplateFailuresGiveTheirMessages) {
    FtpTestServer server(served_, "logs", "s3cret");
    ASSERT_TRUE(server.ready());
    FtpFetchRequest request = Request(server.port());

    request.settings.password = u"wrong-pass";
    FtpFetchOutcome denied = FetchRemoteLogs(request, nullptr, nullptr);
    EXPECT_EQ(denied.status, FtpFetchStatus::kMessage);
    EXPECT_EQ(denied.message, "Quarn was unable to logon to server:127.0.0.1");
    EXPECT_EQ(denied.reason.find("wrong-pass"), std::string::npos);
    EXPECT_FALSE(fs::exists(project_ / "histoLogs"));

    request.settings.password = u"s3cret";
    request.settings.remoteDir = u"/nowhere";
    FtpFetchOutcome unlisted = FetchRemoteLogs(request, nullptr, nullptr);
    EXPECT_EQ(unlisted.status, FtpFetchStatus::kMessage);
    EXPECT_EQ(unlisted.message,
              "Quarn could not retieve any file from remote directory:/nowhere. Please verify if the "
              "directory exists or that some files respect the template that you defined.");

    request.settings.remoteDir = u"/logs/";
    request.settings.remoteFile = u"ex*.gz";
    FtpFetchOutcome none = FetchRemoteLogs(request, nullptr, nullptr);
    EXPECT_EQ(none.status, FtpFetchStatus::kMessage);
    EXPECT_EQ(none.message, "No file on the server did match the criterias that you defined with "
                            "the template or either your directory is wrongly defined.");

    request.settings.remoteSite = u"127.0.0.1/../evil";
    EXPECT_EQ(FetchRemoteLogs(request, nullptr, nullptr).message,
              "Quarn was unable to logon to server:127.0.0.1/../evil");
}

TEST_F(FtpFetchTest, NoServerGivesTheLogOnMessage) {
    int port = 0;
    {
        FtpTestServer server(served_, "logs", "s3cret");
        ASSERT_TRUE(server.ready());
        port = server.port();
    } // stopped: nothing listens on the port any more
    FtpFetchOutcome o = FetchRemoteLogs(Request(port), nullptr, nullptr);
    EXPECT_EQ(o.status, FtpFetchStatus::kMessage);
    EXPECT_EQ(o.message, "Quarn was unable to logon to server:127.0.0.1");
}

TEST_F(FtpFetchTest, DestinationThatCannotBeCreated) {
    root_.Write("blocker", "a file, not a folder");
    FtpFetchRequest request = Request(1);
    request.settings.localDir = (root_ / "blocker" / "sub").u16string();
    FtpFetchOutcome o = FetchRemoteLogs(request, nullptr, nullptr);
    EXPECT_EQ(o.status, FtpFetchStatus::kMessage);
    EXPECT_EQ(o.message,
              "Error 245:Cannot create directory \"" + (root_ / "blocker" / "sub").string() + "\"");
}

TEST_F(FtpFetchTest, NamesThatLeaveTheFolderAreSkipped) {
    FtpTestServer server(served_, "logs", "s3cret", {"--inject-names"});
    ASSERT_TRUE(server.ready());
    FtpFetchRequest request = Request(server.port());
    request.settings.remoteFile = u"*";
    FtpFetchOutcome o = FetchRemoteLogs(request, nullptr, nullptr);
    ASSERT_EQ(o.status, FtpFetchStatus::kDownloaded);
    EXPECT_EQ(FilesIn(logs_),
              (std::vector<std::string>{"Access_log.1", "access_log.1", "access_log.txt", "other.txt"}));
    EXPECT_EQ(FilesIn(data_), (std::vector<std::string>{"logs"}));
}

struct Progress final : FtpProgressObserver {
    void OnTransferStart(const std::string& path, std::int64_t) override { started.push_back(path); }
    void OnTransferProgress(std::int64_t received, std::int64_t) override { last = received; }
    void OnTransferEnd(bool ok) override { ended.push_back(ok); }
    std::vector<std::string> started;
    std::vector<bool> ended;
    std::int64_t last = 0;
};

TEST_F(FtpFetchTest, ProgressIsReportedAndCancelStopsWithoutHistory) {
    FtpTestServer server(served_, "logs", "s3cret");
    ASSERT_TRUE(server.ready());
    Progress progress;
    FtpFetchRequest request = Request(server.port());
    ASSERT_EQ(FetchRemoteLogs(request, &progress, nullptr).status, FtpFetchStatus::kDownloaded);
    EXPECT_EQ(progress.started, (std::vector<std::string>{"/logs/access_log.1", "/logs/access_log.txt"}));
    EXPECT_EQ(progress.ended, (std::vector<bool>{true, true}));

    fs::remove(project_ / "histoLogs");
    std::atomic<bool> cancel{true};
    FtpFetchOutcome o = FetchRemoteLogs(request, &progress, &cancel);
    EXPECT_EQ(o.status, FtpFetchStatus::kCancelled);
    EXPECT_TRUE(o.message.empty());
    EXPECT_FALSE(fs::exists(project_ / "histoLogs"));
}

TEST_F(FtpFetchTest, BrokenTransferLeavesNoFileAndNoHistory) {
    AddRemote("access_log.cut", std::string(20000, 'x'), kJune2019);
    fs::rename(served_ / "logs" / "access_log.cut", served_ / "logs" / "cut_access_log.1");
    FtpTestServer server(served_, "logs", "s3cret");
    ASSERT_TRUE(server.ready());
    FtpFetchRequest request = Request(server.port());
    request.settings.remoteFile = u"cut*.*";
    FtpFetchOutcome o = FetchRemoteLogs(request, nullptr, nullptr);
    EXPECT_EQ(o.status, FtpFetchStatus::kSocketError);
    EXPECT_EQ(o.message, kFtpSocketErrorMessage);
    EXPECT_TRUE(FilesIn(logs_).empty());
    EXPECT_FALSE(fs::exists(project_ / "histoLogs"));
}

TEST_F(FtpFetchTest, StalledServerHitsTheTimeOut) {
    AddRemote("stall.log", std::string(20000, 'x'), kJune2019);
    FtpTestServer server(served_, "logs", "s3cret");
    ASSERT_TRUE(server.ready());
    FtpFetchRequest request = Request(server.port());
    request.settings.remoteFile = u"stall.log";
    request.timeouts.stall = std::chrono::milliseconds(800);
    const auto start = std::chrono::steady_clock::now();
    FtpFetchOutcome o = FetchRemoteLogs(request, nullptr, nullptr);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(o.status, FtpFetchStatus::kSocketError);
    EXPECT_LT(took, std::chrono::seconds(8));
    EXPECT_TRUE(FilesIn(logs_).empty());
}

} // namespace
} // namespace quarn
