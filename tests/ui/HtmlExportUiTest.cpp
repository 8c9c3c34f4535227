#include "ui/HtmlExportUi.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

#include "Screenshots.h"
#include "ui/CProgressDlg.h"

namespace quarn {
namespace {

TEST(HtmlExportUi, TheExportRunsBehindTheProgressDialogWithoutCancel) {
    JobRequest request; // no reader, no job text: the HTML export
    int ran = 0;
    bool cancelShown = true;
    QString status;
    RunJobInProgressDialog(nullptr, request, [&](JobHost& host) {
        ++ran;
        host.SetPercentage(100);
        QMetaObject::invokeMethod(
            qApp,
            [&] {
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (auto* dlg = dynamic_cast<CProgressDlg*>(w); dlg) {
                        cancelShown = dlg->CancelButton()->isEnabled();
                        status = dlg->StatusLabel()->text();
                        test::SaveScreenshot(*dlg, "html-export-progress");
                    }
            },
            Qt::BlockingQueuedConnection);
    });
    EXPECT_EQ(ran, 1);
    EXPECT_FALSE(cancelShown);
    EXPECT_EQ(status, "Generating HTML Files");
}

} // namespace
} // namespace quarn
