// The click-abuse report window driven through its view box, format box and buttons.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>

#include "HeadlessMainWindow.h"
#include "Screenshots.h"
#include "TempDir.h"
#include <QApplication>
#include <QTimer>

#include "ScriptedMessages.h"
#include "app/CDaoViewDoc.h"
#include "dialogs/CClickFraudReportDlg.h"
#include "dialogs/ClickAbuseInstall.h"
#include "ui/CDaoListView.h"
#include "ui/CMainFrameSplitter.h"
#include "ui/QuarnApplication.h"
#include "ui/RecentFiles.h"
#include "util/Calendar.h"

namespace quarn {
namespace {

ClickAbuseReport SampleReport() {
    PaidClickMaps maps;
    std::tm day{};
    day.tm_year = 2026 - 1900;
    day.tm_mon = 2;
    day.tm_mday = 14;
    maps.periodStart = DateToSeconds(day);
    maps.periodEnd = maps.periodStart + 86400 * 3;
    for (int i = 0; i < 4; ++i) {
        ClickAbuseRecord r;
        r.session = i;
        r.address = "10.1.2.3";
        r.cookie = "cookie-\xE9t\xE9";
        r.clickTime = maps.periodStart + i * 7200;
        r.country = "France";
        r.phrase = "<script>alert(1)</script>";
        r.referrer = "http://www.example.com/?q=<b>";
        maps.byAddress.emplace(r.address, r);
        maps.byCookie.emplace(r.cookie, r);
    }
    ClickAbuseFrameInput in;
    in.maps = &maps;
    in.rows.pageName = [](std::int32_t) { return std::string("/landing<i>.html"); };
    return BuildClickAbuseReport(in, {});
}

TEST(ClickAbuseReportWindow, ViewsShowTheirTablesAligned) {
    CClickFraudReportDlg dlg;
    dlg.SetReport(SampleReport());
    ASSERT_EQ(dlg.ViewBox()->count(), static_cast<int>(kClickAbuseViewCount));
    EXPECT_EQ(dlg.ViewBox()->itemText(3), "By Countries (top 10)");
    EXPECT_EQ(dlg.FormatBox()->itemText(1), "HTML format");
    for (int view : {0, 1, 2, 1, 0}) {
        dlg.ViewBox()->setCurrentIndex(view);
        const QString shown = dlg.TextView()->toPlainText();
        EXPECT_FALSE(shown.contains("BEGIN_TABLE_FORMAT")) << view;
        EXPECT_FALSE(shown.contains("END_TABLE_FORMAT")) << view;
        EXPECT_TRUE(shown.contains(view == 2 ? QString::fromUtf8("cookie-été") : QString("10.1.2.3")))
            << view;
    }
    // The "All" view shows the same aligned address table the address view does.
    dlg.ViewBox()->setCurrentIndex(1);
    const QString ips = dlg.TextView()->toPlainText();
    const QString table =
        ips.mid(ips.indexOf("ip address"), ips.indexOf("***End") - ips.indexOf("ip address"));
    ASSERT_FALSE(table.isEmpty());
    dlg.ViewBox()->setCurrentIndex(6);
    EXPECT_EQ(dlg.TextView()->toPlainText(), kReferrersOnlyDisplayText);
    dlg.ViewBox()->setCurrentIndex(0);
    EXPECT_TRUE(dlg.TextView()->toPlainText().contains(table));
    EXPECT_TRUE(dlg.TextView()->isReadOnly());
    dlg.ViewBox()->setCurrentIndex(1);
    EXPECT_TRUE(test::SaveScreenshot(dlg, "click-abuse-pattern"));
}

TEST(ClickAbuseReportWindow, UnclosedTablesAndWideRows) {
    ClickAbuseReport report;
    std::string wide;
    for (int i = 0; i < 22; ++i)
        wide += std::string(i < 20 ? "c" : "tail") + (i == 21 ? "\n" : "\t");
    // A complete block, then one without its end marker.
    report.View(ClickAbuseView::Proxies).text =
        "BEGIN_TABLE_FORMAT" + wide + wide + "END_TABLE_FORMAT\nBEGIN_TABLE_FORMATa\tb\n";
    CClickFraudReportDlg dlg;
    dlg.SetReport(report);
    dlg.ViewBox()->setCurrentIndex(static_cast<int>(ClickAbuseView::Proxies));
    const QString shown = dlg.TextView()->toPlainText();
    EXPECT_EQ(shown.count("BEGIN_TABLE_FORMAT"), 1);
    EXPECT_TRUE(shown.endsWith("BEGIN_TABLE_FORMATa\tb\n"));
    // Cells past the twentieth stay as written.
    EXPECT_EQ(shown.count("\ttail\ttail\n"), 2);
    EXPECT_TRUE(shown.startsWith("c")) << shown.toStdString();
}

TEST(ClickAbuseReportWindow, SavesTheChosenFormat) {
    test::TempDir dir;
    CClickFraudReportDlg dlg;
    dlg.SetReport(SampleReport());
    std::filesystem::path target;
    dlg.SetSaveFileChooser([&](bool) { return QString::fromStdString(target.string()); });
    struct Case {
        int view;
        int format;
        const char* file;
        std::vector<std::string> contains;
        std::vector<std::string> absent;
    } cases[] = {
        {1,
         0,
         "ips.csv",
         {"ip,time,cookie,", "from 2026/03/14  to 2026/03/17", "<script>alert(1)</script>",
          "cookie-\xC3\xA9t\xC3\xA9", "\"/landing<i>.html\""},
         {}},
        {1,
         1,
         "ips.html",
         {"<!DOCTYPE html>", "&lt;script&gt;", "Duplicated visitors by IP adresses", "landing&lt;i&gt;",
          "</html>"},
         {"<script>", "<b>", "landing<i>"}},
        // "All" has no HTML form: its text is escaped inside <pre>.
        {0, 1, "all.html", {"<pre>", "&lt;script&gt;", "Report - Click Abuse Pattern"}, {"<script>"}},
        // The images view has no CSV form: its text is saved.
        {5, 0, "images.csv", {}, {}},
    };
    for (const Case& c : cases) {
        target = dir.path() / c.file;
        dlg.ViewBox()->setCurrentIndex(c.view);
        dlg.FormatBox()->setCurrentIndex(c.format);
        dlg.SaveButton()->click();
        ASSERT_TRUE(std::filesystem::exists(target)) << c.file;
        const std::string saved = test::ReadFileBytes(target);
        for (const std::string& s : c.contains)
            EXPECT_NE(saved.find(s), std::string::npos) << c.file << ": " << s;
        for (const std::string& s : c.absent)
            EXPECT_EQ(saved.find(s), std::string::npos) << c.file << ": " << s;
    }
    // A cancelled file dialog writes nothing.
    dlg.SetSaveFileChooser([](bool) { return QString(); });
    std::filesystem::remove(dir.path() / "ips.csv");
    dlg.ViewBox()->setCurrentIndex(1);
    dlg.FormatBox()->setCurrentIndex(0);
    dlg.SaveButton()->click();
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "ips.csv"));
}

} // namespace
} // namespace quarn

namespace quarn {
namespace {

TEST(ClickAbuseReportWindow, F6RunsTheCommandOnTheDisplayNetworkReport) {
    test::TempDir dir;
    test::ScriptedMessages messages;
    test::HeadlessMainWindow window(dir.path());
    QuarnStartup& app = window.app();
    ASSERT_TRUE(app.ok());
    app.document()->currentReportId = kDisplayNetworkReportId;
    EXPECT_FALSE(app.frame()->List().HandleFunctionKey(6));
    InstallClickAbuseCommand(app);
    // Without an analysis the engine stops: the key is handled and no window opens.
    bool windowOpened = false;
    QTimer::singleShot(0, [&] {
        if (QWidget* w = QApplication::activeModalWidget()) {
            windowOpened = dynamic_cast<CClickFraudReportDlg*>(w) != nullptr;
            w->close();
        }
    });
    EXPECT_TRUE(app.frame()->List().HandleFunctionKey(6));
    EXPECT_FALSE(windowOpened);
}

} // namespace
} // namespace quarn
