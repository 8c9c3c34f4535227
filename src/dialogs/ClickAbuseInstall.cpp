#include "dialogs/ClickAbuseInstall.h"

#include <QApplication>
#include <QThread>

#include "app/CDaoViewDoc.h"
#include "app/ClickAbuseCommand.h"
#include "dialogs/CChooseConversionFieldDlg.h"
#include "dialogs/CClickFraudReportDlg.h"
#include "ui/CDaoListView.h"
#include "ui/CMainFrameSplitter.h"
#include "ui/QuarnApplication.h"

namespace quarn {

void InstallClickAbuseCommand(QuarnStartup& app) {
    if (!app.frame() || !app.document()) return;
    app.frame()->List().SetKeyHandler(KeyAction::ClickAbuseReport, [&app] {
        CDaoViewDoc& doc = *app.document();
        ClickAbuseCommandHooks hooks;
        // The engine asks for the conversion column from its worker: the dialog runs on the GUI
        // thread while the worker waits.
        auto chooser = ConversionFieldChooser(doc.run.goals, doc.currentReportId, {}, app.mainWindow());
        hooks.services.chooseColumn = [chooser](const std::vector<FieldReportsDefinition>& columns,
                                                int initial, ConversionFieldChoice& choice) {
            bool chosen = false;
            if (QThread::currentThread() == qApp->thread())
                chosen = chooser(columns, initial, choice);
            else
                QMetaObject::invokeMethod(
                    qApp, [&] { chosen = chooser(columns, initial, choice); }, Qt::BlockingQueuedConnection);
            return chosen;
        };
        hooks.keywordExclusion = [&doc] { doc.KeywordsExclusionReport(); };
        hooks.showReport = [&app](ClickAbuseReport& report) {
            CClickFraudReportDlg dlg(app.mainWindow());
            dlg.SetReport(std::move(report));
            dlg.exec();
        };
        RunClickAbuseCommand(doc, kAllRowsText, hooks);
    });
}

} // namespace quarn
