#include "dialogs/FilterGoalCommands.h"

#include <QMainWindow>

#include "app/CDaoViewDoc.h"
#include "dialogs/CGlobalActionsDlg.h"
#include "dialogs/CInternalSEngine.h"
#include "dialogs/GlobalFiltersDlg.h"
#include "ui/CDaoListView.h"
#include "ui/CMainFrameSplitter.h"
#include "ui/QuarnApplication.h"

namespace quarn {

void RunGlobalFilters(CDaoViewDoc& doc, QWidget* parent) {
    GlobalFiltersDlg dialog(doc, parent);
    doc.OnGlobalFilters(dialog);
}

void RunGlobalActions(CDaoViewDoc& doc, std::int32_t preset, QWidget* parent) {
    CGlobalActionsDlg dialog(doc, parent);
    dialog.SetSelectedActionId(preset);
    doc.OnGlobalActions(dialog, preset);
}

void OfferFilterGoalCommands(QuarnStartup& app) {
    app.OfferCommand(ViewCommand::GlobalFilters,
                     [&app](std::int32_t) { RunGlobalFilters(*app.document(), app.mainWindow()); });
    app.OfferCommand(ViewCommand::GlobalActions,
                     [&app](std::int32_t preset) { RunGlobalActions(*app.document(), preset, app.mainWindow()); });
    if (CMainFrameSplitter* frame = app.frame())
        frame->List().SetKeyHandler(KeyAction::InternalSearchEngine,
                                    [&app] { RunInternalSearchEngine(*app.document(), app.mainWindow()); });
}

} // namespace quarn
