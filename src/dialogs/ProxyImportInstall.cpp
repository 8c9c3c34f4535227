#include "dialogs/ProxyImportInstall.h"

#include <QDir>
#include <QFileDialog>
#include <QMainWindow>

#include "app/CDaoViewDoc.h"
#include "app/ProxyImportCommand.h"
#include "ui/QuarnApplication.h"

namespace quarn {

void InstallProxyImportCommand(QuarnStartup& app, ProxyFileChooser choose) {
    if (!app.document()) return;
    if (!choose)
        choose = [](QWidget* parent) {
            const QString file =
                QFileDialog::getOpenFileName(parent, "Open File", QDir::homePath(), "All files (*)");
            return std::filesystem::path(file.toStdU16String());
        };
    app.OfferCommand(ViewCommand::ImportAnonymousProxies, [&app, choose](std::int32_t) {
        const std::filesystem::path file = choose(app.mainWindow());
        if (!file.empty()) RunProxyImport(*app.document(), file);
    });
}

} // namespace quarn
