#include "dialogs/ClickAbuseInstall.h"

#include "app/CDaoViewDoc.h"
#include "app/ClickAbuseCommand.h"
#include "dialogs/CClickFraudReportDlg.h"
#include "ui/CDaoListView.h"
#include "ui/CMainFrameSplitter.h"
#include "ui/QuarnApplication.h"

namespace quarn {

void InstallClickAbuseCommand(QuarnStartup& app)
{
    if (!app.frame() || !app.document()) return;
    app.frame()->List().SetKeyHandler(KeyAction::ClickAbuseReport, [&app] {
        ClickAbuseCommandHooks hooks;
        hooks.showReport = [&app](ClickAbuseReport& report) {
            CClickFraudReportDlg dlg(app.mainWindow());
            dlg.SetReport(std::move(report));
            dlg.exec();
        };
        RunClickAbuseCommand(*app.document(), kAllRowsText, hooks);
    });
}

} // namespace quarn
