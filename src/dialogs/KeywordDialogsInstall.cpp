#include "dialogs/KeywordDialogsInstall.h"

#include "dialogs/CImportKeywords.h"
#include "dialogs/CKeyWordPrice.h"
#include "ui/CDaoListView.h"
#include "ui/CMainFrameSplitter.h"
#include "ui/QuarnApplication.h"
#include "ui/ReportRowActions.h"

namespace quarn {

void OfferKeywordDialogs(QuarnStartup& app) {
    app.OfferCommand(ViewCommand::ImportKeywordPrices,
                     [&app](std::int32_t) { RunKeywordPriceImport(*app.document(), app.mainWindow()); });
    if (CMainFrameSplitter* frame = app.frame())
        frame->List().SetKeyHandler(KeyAction::EditPriceThenCycleGoal,
                                    [&app] { RunPriceEditor(*app.document(), app.mainWindow()); });
}

} // namespace quarn
