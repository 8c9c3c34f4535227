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
