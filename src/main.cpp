#include <QMainWindow>
#include <memory>

#include "app/CDaoViewDoc.h"
#include "dialogs/CImportAuthUsers.h"
#include "dialogs/CNewProjectDlg.h"
#include "dialogs/CSelectProjectDlg.h"
#include "dialogs/FilterGoalCommands.h"
#include "dialogs/FtpDocumentAdapter.h"
#include "dialogs/KeychainSecretStore.h"
#include "ui/QuarnApplication.h"

int main(int argc, char** argv) {
    auto keyring = std::make_unique<quarn::KeychainSecretStore>();
    return quarn::RunQuarn(argc, argv, [&keyring](quarn::QuarnStartup& app) {
        app.document()->SetKeyring(keyring.get());
        app.SetFetchHandler([&app] { quarn::OnFetchFromServer(*app.document(), app.mainWindow()); });
        // The view commands whose dialogs exist; the others stay disabled until theirs do.
        app.OfferCommand(quarn::ViewCommand::NewProject, [&app](std::int32_t) {
            quarn::CNewProjectDlg dialog(*app.document(), app.mainWindow());
            dialog.exec();
        });
        app.OfferCommand(quarn::ViewCommand::SelectProject, [&app](std::int32_t) {
            quarn::CSelectProjectDlg dialog(*app.document(), app.mainWindow());
            dialog.exec();
        });
        app.OfferCommand(quarn::ViewCommand::ImportAuthUsers, [&app](std::int32_t) {
            quarn::CImportAuthUsers dialog(*app.document(), app.mainWindow());
            dialog.exec();
        });
        quarn::OfferFilterGoalCommands(app);
    });
}
