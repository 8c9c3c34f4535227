// The FTP settings dialog over a fake document, fetching from a local pyftpdlib server.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>

#include "FtpTestServer.h"
#include "ScriptedMessages.h"
#include "TempDir.h"
#include "dialogs/CFTPParamsDlg.h"
#include "dialogs/KeychainSecretStore.h"

namespace fs = std::filesystem;

namespace quarn {
namespace {

class FakeDocument final : public FtpDialogDocument {
  public:
    FtpSettings& FtpParams() override { return settings; }
    FtpFetchResult& FetchResult() override { return result; }
    bool SaveFtpParams() override {
        saved = settings;
        ++saves;
        return true;
    }
    void AskSiteDomainName() override { ++domainQuestions; }
    fs::path ProjectFolder() const override { return project; }
    fs::path DataFolder() const override { return data; }
    void AnalyseFetchedLogs(const std::vector<fs::path>& logs) override { analysed = logs; }

    FtpSettings settings;
    FtpSettings saved;
    FtpFetchResult result;
    int saves = 0;
    int domainQuestions = 0;
    fs::path project;
    fs::path data;
    std::vector<fs::path> analysed;
};

TEST(FtpParamsDialog, ShowsAndReadsTheSettings) {
    FakeDocument doc;
    doc.settings.remoteSite = u"ftp.example.org";
    doc.settings.userName = u"me@proxy";
    doc.settings.password = u"pw";
    doc.settings.port = 0;
    doc.settings.firewall = 1;
    doc.settings.remoteFile = u"ex*.gz";
    CFTPParamsDlg dlg(doc);
    EXPECT_EQ(dlg.port()->text(), "21");
    EXPECT_EQ(doc.settings.port, 21); // a port of 0 becomes 21 in the document too
    EXPECT_EQ(dlg.passive()->currentText(), "Yes");
    EXPECT_EQ(dlg.password()->echoMode(), QLineEdit::Password);

    dlg.port()->setText(" 2121x");
    dlg.passive()->setCurrentIndex(1);
    dlg.remoteDir()->setText(QString::fromUtf8("/journaux/été"));
    dlg.ReadFields();
    EXPECT_EQ(doc.settings.port, 2121);
    EXPECT_EQ(doc.settings.firewall, 0);
    EXPECT_EQ(doc.settings.remoteDir, u"/journaux/été");

    test::ScriptedMessages messages;
    dlg.OnSave();
    EXPECT_EQ(doc.saves, 1);
    EXPECT_EQ(doc.saved.remoteFile, u"ex*.gz");
    EXPECT_TRUE(messages.Saw("Parameters have been saved"));
}

class FtpParamsFetchTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const fs::path log = root_.Write("served/logs/access_log.1", "line\n");
        test::SetModificationTime(log, 1559347200);
        root_.Write("served/logs/other.txt", "no\n");
        doc_.project = root_ / "project";
        doc_.data = root_ / "data";
        fs::create_directories(doc_.project);
    }

    void Configure(CFTPParamsDlg& dlg, int port, const char* password) {
        dlg.site()->setText("127.0.0.1");
        dlg.port()->setText(QString::number(port));
        dlg.user()->setText("logs");
        dlg.password()->setText(password);
        dlg.remoteDir()->setText("/logs");
        dlg.remoteFile()->setText("access_log*.*");
        dlg.passive()->setCurrentIndex(0);
        FtpTimeouts t;
        t.connect = t.response = t.stall = std::chrono::milliseconds(3000);
        dlg.SetTimeouts(t);
    }

    test::TempDir root_;
    FakeDocument doc_;
};

TEST_F(FtpParamsFetchTest, FetchNowAnalysesTheNewLogsAndThenFindsNothingNew) {
    test::FtpTestServer server(root_ / "served", "logs", "s3cret");
    ASSERT_TRUE(server.ready());
    test::ScriptedMessages messages;
    {
        CFTPParamsDlg dlg(doc_);
        Configure(dlg, server.port(), "s3cret");
        dlg.OnFetchNow();
        EXPECT_TRUE(dlg.FetchRequested());
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
        EXPECT_EQ(doc_.domainQuestions, 1);
        EXPECT_EQ(doc_.saves, 0); // fetching does not save the settings
        ASSERT_EQ(doc_.analysed.size(), 1u);
        EXPECT_EQ(doc_.analysed[0], doc_.data / "logs" / "access_log.1");
        EXPECT_TRUE(fs::exists(doc_.analysed[0]));
        EXPECT_TRUE(messages.shown().empty());
    }
    doc_.analysed.clear();
    CFTPParamsDlg again(doc_);
    Configure(again, server.port(), "s3cret");
    again.OnFetchNow();
    EXPECT_NE(again.result(), QDialog::Accepted); // stays open with the message
    EXPECT_TRUE(doc_.analysed.empty());
    EXPECT_TRUE(doc_.result.messagePending);
    EXPECT_TRUE(messages.Saw("hasn't changed since the last time"));
}

TEST_F(FtpParamsFetchTest, AWrongPasswordKeepsTheDialogOpenWithTheLogOnMessage) {
    test::FtpTestServer server(root_ / "served", "logs", "s3cret");
    ASSERT_TRUE(server.ready());
    test::ScriptedMessages messages;
    CFTPParamsDlg dlg(doc_);
    Configure(dlg, server.port(), "wrong");
    dlg.OnFetchNow();
    EXPECT_NE(dlg.result(), QDialog::Accepted);
    EXPECT_TRUE(doc_.analysed.empty());
    EXPECT_TRUE(messages.Saw("unable to logon to server:127.0.0.1"));
    for (const auto& shown : messages.shown())
        EXPECT_EQ(shown.text.find("wrong"), std::string::npos);
}

TEST(KeychainSecretStore, AnswersWithinItsTimeOutWhereNoKeyringRuns) {
    // CI has no keyring: the store must fail or answer quickly, never hang or write a file.
    KeychainSecretStore store(std::chrono::milliseconds(2000));
    const auto start = std::chrono::steady_clock::now();
    const bool stored = store.Store("ftp/test-project", u"secret");
    if (stored) {
        EXPECT_EQ(store.Load("ftp/test-project"), std::optional<std::u16string>(u"secret"));
        EXPECT_TRUE(store.Remove("ftp/test-project"));
    } else {
        EXPECT_EQ(store.Load("ftp/test-project"), std::nullopt);
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(8));
}

} // namespace
} // namespace quarn
