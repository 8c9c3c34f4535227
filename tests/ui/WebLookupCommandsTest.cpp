#include "ui/WebLookupCommands.h"

#include <QApplication>
#include <QEventLoop>
#include <QLabel>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "HttpTestServer.h"
#include "ReportStoreFixture.h"
#include "Screenshots.h"
#include "ScriptedMessages.h"
#include "TempDir.h"
#include "app/CDaoViewDoc.h"
#include "clickpath/SearchPosition.h"
#include "clickpath/WebServices.h"
#include "platform/Ansi.h"
#include "store/ReportFieldCode.h"
#include "ui/CDaoListView.h"
#include "ui/ReportListModel.h"
#include "ui/ReportRowActions.h"
#include "ui/WebLookupsInstall.h"

namespace quarn {
namespace {

using namespace std::chrono_literals;

TEST(WebLookupCommands, ProgressStaysUntilTheCancelledWorkReturns) {
    WebLookupProgress progress("Looking for the position on google.com");
    bool visibleAfterCancel = false;
    QTimer::singleShot(100, &progress, [&] {
        EXPECT_TRUE(test::SaveScreenshot(progress, "web-lookup-progress"));
        progress.CancelButton()->click();
        visibleAfterCancel = progress.isVisible();
    });
    std::atomic<bool> sawCancel{false};
    const bool completed = progress.Run([&](const std::atomic<bool>& cancel) {
        for (int i = 0; i < 3000 && !cancel; ++i)
            std::this_thread::sleep_for(10ms);
        sawCancel = cancel.load();
    });
    EXPECT_FALSE(completed);
    EXPECT_TRUE(sawCancel);
    EXPECT_TRUE(visibleAfterCancel);
    EXPECT_FALSE(progress.isVisible());

    // Work that ends on its own closes the dialog.
    int ran = 0;
    EXPECT_TRUE(progress.Run([&](const std::atomic<bool>&) { ++ran; }));
    EXPECT_EQ(ran, 1);
}

TEST(WebLookupCommands, SearchPositionTellsTheAnswer) {
    test::ScriptedMessages messages;
    test::TempDir root;
    test::HttpTestServer server(root.path());
    ASSERT_TRUE(server.ready());
    server.Route("/search?", "page.html",
                 std::string("<a ") + kDefaultGoogleLinkMarker + "a.com/\">a</a><a " +
                     kDefaultGoogleLinkMarker + "www.example.org/\">b</a>");
    WebServiceSettings s;
    s.enginePrefix = server.Url("/www.");
    SetWebServiceSettings(s);
    TheGoogleMarkerState().Reset();

    const SearchPositionQuery site{"", "example.org", {}, false};
    EXPECT_EQ(FetchSearchPosition(nullptr, u"blue shoes", 32836, site), 2);
    EXPECT_TRUE(messages.Saw("Your website position on google.de for the keywords:\"blue shoes\"  is 2"));
    messages.Clear();
    EXPECT_EQ(FetchSearchPosition(nullptr, u"\u0416", 32836, site), 0);
    ASSERT_EQ(messages.shown().size(), 1u);
    EXPECT_EQ(messages.shown()[0].text, kWesternCharactersOnly);
    EXPECT_EQ(server.Received().size(), 1u);

    SetWebServiceSettings(WebServiceSettings{});
    TheGoogleMarkerState().Reset();
}

TEST(WebLookupCommands, RowNamesArriveOnTheGuiThread) {
    test::ScriptedMessages messages;
    RowDnsController controller(nullptr, 10s, [](const std::string& a) { return "host-" + a; });
    std::vector<DnsCellChange> names;
    int report = 0;
    bool onGuiThread = false;
    QEventLoop loop;
    QObject::connect(&controller, &RowDnsController::NamesReady, &loop,
                     [&](int r, const std::vector<DnsCellChange>&, const std::vector<DnsCellChange>& n) {
                         report = r;
                         names = n;
                         onGuiThread = QThread::currentThread() == qApp->thread();
                         loop.quit();
                     });
    ASSERT_EQ(controller.FetchRowsDns(kHostsReport, {{{"10.0.0.1"}, 4}, {{"10.0.0.2"}, 9}}, {}), 1);
    EXPECT_EQ(controller.FetchRowsDns(kHostsReport, {{{"10.0.0.3"}, 5}}, {}), 0);
    EXPECT_TRUE(messages.Saw(kDnsBusyMessage));
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_EQ(report, kHostsReport);
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[1].primaryKey, 9u);
    EXPECT_EQ(names[1].text, "host-10.0.0.2");
    EXPECT_TRUE(onGuiThread);
    EXPECT_FALSE(controller.Busy());
}

std::vector<std::string> FirstColumn(const CDaoListView& list) {
    std::vector<std::string> texts;
    for (int r = 0; r < list.Model().rowCount(); ++r)
        texts.push_back(list.Model().index(r, 0).data().toString().toStdString());
    std::sort(texts.begin(), texts.end());
    return texts;
}

// Runs "Fetch the DNS" on every row of the list and waits for the names.
void FetchEveryRowsDns(CDaoListView& list, RowDnsController& dns,
                       const std::function<void()>& meanwhile = {}) {
    QEventLoop loop;
    const auto done = QObject::connect(&dns, &RowDnsController::NamesReady, &loop, &QEventLoop::quit);
    list.selectAll();
    list.RunMenuCommand(kCmdFetchDns);
    if (meanwhile) meanwhile();
    if (dns.Busy()) {
        QTimer::singleShot(30000, &loop, &QEventLoop::quit);
        loop.exec();
    }
    QObject::disconnect(done);
}

TEST(WebLookupCommands, FetchTheDnsNamesTheListRowsAndStoresThem) {
    test::TempDir data;
    test::ScriptedMessages messages;
    CDaoViewDoc doc{data.path()};
    doc.SetProjectPaths();
    ASSERT_TRUE(doc.LoadProjectDatabase());
    const auto& columns = doc.project.reportDefinitions.at(kHostsReport).columns;
    test::WriteReportRows(doc.resultStorePath, kHostsReport, columns,
                          {{{fieldcode::kSpiderName, "10.0.0.1"}},
                           {{fieldcode::kSpiderName, "Examplebot"}},
                           {{fieldcode::kSpiderName, "10.0.0.3"}}});
    CDaoListView list(doc);
    std::atomic<int> lookups{0};
    RowDnsController& dns = InstallRowDns(list, doc, 10s, [&lookups](const std::string& address) {
        ++lookups;
        return address == "10.0.0.3" ? std::string() : "host-" + address + ".example";
    });
    doc.currentReportId = kHostsReport;
    list.ShowReport(kHostsReport);
    ASSERT_EQ(list.Model().rowCount(), 3);

    FetchEveryRowsDns(list, dns);
    EXPECT_EQ(lookups.load(), 2);
    EXPECT_TRUE(messages.Saw("Cannot resolve Examplebot since it is not an IP number"));
    // No answer keeps the address; the names are in the list at once and in the store after.
    const std::vector<std::string> named{"10.0.0.3", "Examplebot", "host-10.0.0.1.example"};
    EXPECT_EQ(FirstColumn(list), named);
    list.ShowReport(kHostsReport);
    EXPECT_EQ(FirstColumn(list), named);

    // Names that come back once the list shows something else are stored, never put into it.
    test::WriteReportRows(doc.resultStorePath, kHostsReport, columns,
                          {{{fieldcode::kSpiderName, "10.0.0.4"}}});
    list.ShowReport(kHostsReport);
    FetchEveryRowsDns(list, dns, [&list] { list.Clear(); });
    EXPECT_EQ(list.Model().rowCount(), 0);
    list.ShowReport(kHostsReport);
    EXPECT_EQ(FirstColumn(list), (std::vector<std::string>{"host-10.0.0.4.example"}));
}

TEST(WebLookupCommands, LogLineSearchRunsBehindTheDialog) {
    test::ScriptedMessages messages;
    test::TempDir dir;
    const auto log = dir.Write(
        "access.log", "10.0.0.1 - - [10/Oct/2011:13:56:00 +0000] \"GET /b.html HTTP/1.1\" 200 10 \"-\" "
                      "\"AgentOne\"\n");
    std::multimap<std::int32_t, std::u16string> opened{{1, Utf8ToUtf16("1-" + log.string())}};
    LogSearchContext context;
    context.openedLogs = &opened;
    std::string line, agent;
    EXPECT_TRUE(FindVisitorLogLineInBackground(nullptr, context, "10.0.0.1", -1, line, false, true, &agent));
    EXPECT_NE(line.find("/b.html"), std::string::npos);
    EXPECT_EQ(agent, "AgentOne");
    UserAgentSearch search(context);
    EXPECT_EQ(FindUserAgentSegmentInBackground(nullptr, search, "10.0.0.1"), "AgentOne");
}

} // namespace
} // namespace quarn

namespace quarn {
namespace {

TEST(WebLookupsInstall, TheSearchPositionActionIsOfferedAndIgnoresAnEmptySelection) {
    test::TempDir data;
    CDaoViewDoc doc(data.path());
    CDaoListView list(doc);
    EXPECT_FALSE(list.Handlers().Installed(RowAction::SearchPosition));
    InstallWebLookups(list, doc);
    EXPECT_TRUE(list.Handlers().Installed(RowAction::SearchPosition));
    RowActionRequest request;
    request.choice = {RowAction::SearchPosition, 0, 0};
    EXPECT_TRUE(list.Handlers().Run(request)); // no row: nothing is asked, nothing waits
}

} // namespace
} // namespace quarn
