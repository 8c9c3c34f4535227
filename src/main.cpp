#include <QMainWindow>
#include <memory>

#include "app/CDaoViewDoc.h"
#include "dialogs/CCustomUsersDlg.h"
#include "dialogs/CGlobalConfigDlg.h"
#include "dialogs/CLocalConfigDlg.h"
#include "dialogs/ChartVisitorWindows.h"
#include "dialogs/ClickAbuseInstall.h"
#include "dialogs/ClickPathWindowsInstall.h"
#include "dialogs/CustomReports.h"
#include "dialogs/FilterGoalCommands.h"
#include "dialogs/FtpDocumentAdapter.h"
#include "dialogs/KeychainSecretStore.h"
#include "dialogs/KeywordDialogsInstall.h"
#include "dialogs/ProjectDialogsInstall.h"
#include "dialogs/ProxyImportInstall.h"
#include "ui/CMainFrameSplitter.h"
#include "ui/ChartWindowsInstall.h"
#include "ui/QuarnApplication.h"
#include "ui/WebLookupsInstall.h"

int main(int argc, char** argv) {
    auto keyring = std::make_unique<quarn::KeychainSecretStore>();
    return quarn::RunQuarn(argc, argv, quarn::ProjectDocumentDialogs(), [&keyring](quarn::QuarnStartup& app) {
        app.document()->SetKeyring(keyring.get());
        app.SetFetchHandler([&app] { quarn::OnFetchFromServer(*app.document(), app.mainWindow()); });
        // The view commands whose dialogs exist; the others stay disabled until theirs do.
        quarn::OfferProjectDialogs(app);
        quarn::InstallGlobalConfigCommand(app);
        quarn::InstallReportConfigCommand(app);
        quarn::InstallClickAbuseCommand(app);
        quarn::InstallProxyImportCommand(app);
        if (app.frame())
            quarn::InstallChartWindows(app.frame()->List(), *app.document(), quarn::ChartVisitorWindows(app));
        quarn::OfferKeywordDialogs(app);
        quarn::OfferFilterGoalCommands(app);
        quarn::InstallClickPathWindows(app);
        if (app.frame()) quarn::InstallWebLookups(app.frame()->List(), *app.document());
        quarn::InstallCustomUsersCommand(app);
        quarn::InstallCustomReportCommand(app);
    });
}
