#include "ui/CProgressDlg.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "../scan/ScanFixture.h"
#include "../scan/ScanWorkerFixture.h"
#include "ScriptedMessages.h"

namespace quarn {
namespace {

using namespace std::chrono_literals;

TEST(ProgressDialog, RunsTheSelectedJobShowsItsProgressAndClosesWhenItEnds) {
    JobRequest request;
    request.hasReader = true;
    request.hasCustomReport = true; // a reader wins: the log scan runs
    request.filePath = "/logs/access.log";
    std::atomic<JobKind> ran{JobKind::CumulativeMerge};
    CProgressDlg dlg(request, [&](JobKind kind, JobHost& host) {
        ran = kind;
        host.SetPercentage(42);
        host.SetProgressText("Updating Referrers");
        std::this_thread::sleep_for(1300ms); // past one timer tick
        host.DisableCancelButton();
    });
    EXPECT_EQ(dlg.windowTitle(), "Processing Request");
    EXPECT_EQ(dlg.Run(), QDialog::Accepted);
    EXPECT_EQ(ran.load(), JobKind::LogScan);
    EXPECT_EQ(dlg.StatusLabel()->text(), "Updating Referrers");
    EXPECT_EQ(dlg.ProgressBar()->value(), 42);
    EXPECT_FALSE(dlg.CancelButton()->isEnabled());
}

TEST(ProgressDialog, CancelOnlyAsksTheJobAndAThrowingJobStillClosesTheDialog) {
    test::ScriptedMessages messages;
    JobRequest request;
    request.jobText = "Merging";
    CProgressDlg dlg(request, [](JobKind, JobHost& host) {
        for (int i = 0; i < 500 && !host.CancelRequested(); ++i)
            std::this_thread::sleep_for(10ms);
        if (host.CancelRequested()) throw std::runtime_error("cancelled on purpose");
    });
    QTimer::singleShot(100, &dlg, [&] {
        dlg.CancelButton()->click();
        EXPECT_TRUE(dlg.isVisible()); // Cancel does not close the dialog
    });
    EXPECT_EQ(dlg.Run(), QDialog::Accepted);
    EXPECT_TRUE(messages.Saw("cancelled on purpose"));
    EXPECT_TRUE(TheScanProgress().cancelFlag);
}

TEST(ProgressDialog, HtmlExportStartsWithCancelDisabled) {
    CProgressDlg dlg(JobRequest{}, [](JobKind, JobHost&) {});
    EXPECT_EQ(dlg.Run(), QDialog::Accepted);
    EXPECT_EQ(dlg.Kind(), JobKind::HtmlExport);
    EXPECT_EQ(dlg.StatusLabel()->text(), "Generating HTML Files");
    EXPECT_FALSE(dlg.CancelButton()->isEnabled());
}

} // namespace
} // namespace quarn

namespace quarn {
namespace {

TEST(ProgressDialog, RunsALogScanOnItsWorkerAndClosesAtItsEnd) {
    TheScanPassState() = ScanPassState{};
    TheScanProgress().Reset();
    test::FakeScanDocument doc;
    std::vector<std::string> lines;
    for (int i = 0; i < 12000; ++i)
        lines.push_back(
            test::NcsaLine("10.2." + std::to_string(i / 200) + "." + std::to_string(i % 200), i, "/p.html"));
    test::WriteLines(doc.Folder() / "a.log", lines);
    doc.AddLog(doc.Folder() / "a.log");
    ASSERT_TRUE(doc.OpenFirst());
    test::RecordingReports reports;
    JobRequest request;
    request.hasReader = true;
    request.filePath = (doc.Folder() / "a.log").string();
    CProgressDlg dlg(request, [&](JobKind kind, JobHost& host) {
        if (kind == JobKind::LogScan) LogScanThread(doc, host, reports);
    });
    EXPECT_EQ(dlg.Run(), QDialog::Accepted);
    EXPECT_FALSE(doc.aborted);
    EXPECT_EQ(reports.sessions.size(), 12000u);
    EXPECT_TRUE(reports.closed);
    EXPECT_FALSE(dlg.CancelButton()->isEnabled()); // disabled from the report run on
    EXPECT_EQ(dlg.StatusLabel()->text(), "Updating Referrers");
}

} // namespace
} // namespace quarn
